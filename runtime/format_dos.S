/* The formatter's loop for the DOS build, written in 16-bit instructions:
   the C++ FormatTo in format.cpp is the reference, and this routine writes
   the same bytes for every format it takes (%d %i %u %x %X %c %s %%, the
   flags "-" and "0", a width and, for %s, a precision). Widths and
   precisions are taken as 16-bit numbers: our formats are constants.

   void FormatTo(TextModeOutput* output, const char* format, va_list args)
   regparm: EAX = output, EDX = format, ECX = args (int-sized slots of 4
   bytes). Each character goes to PutTextMode (EAX = output, EDX = char),
   which may change EAX, ECX and EDX only. Assembled as plain .code16; the
   C++ code is .code16gcc, entered with calll and left with retl. */
    .code16
    .section .text.FormatTo, "ax"
    .globl FormatTo
FormatTo:
    pushl   %ebp
    pushl   %esi
    pushl   %edi
    pushl   %ebx
    movl    %eax, %ebp              /* BP: the output */
    movl    %edx, %esi              /* SI: the format */
    movl    %ecx, %edi              /* DI: the next argument */
.Lnext:
    lodsb
    test    %al, %al
    jz      .Ldone
    cmp     $'%', %al
    je      .Lconversion
.Lplain:
    call    Put
    jmp     .Lnext
.Ldone:
    popl    %ebx
    popl    %edi
    popl    %esi
    popl    %ebp
    retl

.Lconversion:
    movb    $0, left
    movb    $' ', pad
.Lflag:
    lodsb
    cmp     $'-', %al
    jne     1f
    movb    $1, left
    jmp     .Lflag
1:  cmp     $'0', %al
    jne     2f
    movb    $'0', pad
    jmp     .Lflag
2:  dec     %si
    call    Number
    mov     %cx, width
    mov     $-1, %cx                /* no precision */
    cmpb    $'.', (%si)
    jne     3f
    inc     %si
    call    Number
3:  mov     %cx, precision
    lodsb                           /* the conversion */
    mov     $fieldEnd, %bx
    movl    (%di), %edx             /* its argument, if it takes one */
    movb    $'0'+10-'a', letters    /* SUB from a digit above 9: lower case */
    mov     $16, %cl
    cmp     $'x', %al
    je      .Lunsigned
    cmp     $'X', %al
    jne     4f
    movb    $'0'+10-'A', letters
    jmp     .Lunsigned
4:  mov     $10, %cl
    cmp     $'u', %al
    je      .Lunsigned
    cmp     $'d', %al
    je      .Lsigned
    cmp     $'i', %al
    je      .Lsigned
    cmp     $'c', %al
    je      .Lcharacter
    cmp     $'s', %al
    je      .Lstring
    cmp     $'%', %al
    je      .Lone
    mov     %al, %dl                /* not a conversion: shown as written */
    mov     $'%', %al
    call    Put
    mov     %dl, %al
    test    %al, %al
    jz      .Ldone
    jmp     .Lplain

.Lcharacter:
    mov     %dl, %al
    add     $4, %di
.Lone:
    dec     %bx
    mov     %al, (%bx)
    jmp     .Lfield

.Lsigned:
    testl   %edx, %edx
    jns     .Lunsigned
    negl    %edx
    call    Digits
    dec     %bx
    movb    $'-', (%bx)
    jmp     .Lfield
.Lunsigned:
    call    Digits
.Lfield:
    mov     $fieldEnd, %cx
    sub     %bx, %cx
    call    Field
    jmp     .Lnext

.Lstring:
    add     $4, %di
    mov     %dx, %bx                /* the string; CX: its length */
    xor     %cx, %cx
5:  cmpb    $0, (%bx)
    je      6f
    inc     %bx
    inc     %cx
    jmp     5b
6:  mov     %dx, %bx
    cmp     %cx, precision          /* none (0xFFFF) is never below */
    jae     7f
    mov     precision, %cx
7:  movb    $' ', pad
    call    Field
    jmp     .Lnext

/* The digits of EDX in base CL, written backwards to end at BX; BX ends
   where they start. Takes the argument's slot. */
Digits:
    add     $4, %di
    movl    %edx, %eax
    movzbl  %cl, %ecx
1:  xorl    %edx, %edx
    divl    %ecx
    add     $'0', %dl
    cmp     $'9', %dl
    jbe     2f
    sub     letters, %dl
2:  dec     %bx
    mov     %dl, (%bx)
    testl   %eax, %eax
    jnz     1b
    ret

/* A width or precision: the digits at SI, none giving 0, into CX. */
Number:
    xor     %cx, %cx
1:  mov     (%si), %al
    sub     $'0', %al
    cmp     $9, %al
    ja      2f
    inc     %si
    imul    $10, %cx, %cx
    cbw
    add     %ax, %cx
    jmp     1b
2:  ret

/* One field: CX characters at BX, padded to width on the left (with pad)
   or, after "-", on the right (with blanks). A zero pad goes after the
   sign. */
Field:
    mov     width, %dx
    sub     %cx, %dx                /* DX: the padding */
    cmpb    $0, left
    jne     2f
    cmpb    $'0', pad
    jne     1f
    jcxz    1f
    cmpb    $'-', (%bx)
    jne     1f
    call    PutText                 /* the sign: one less of width and text */
1:  mov     pad, %al
    call    Pad
2:  jcxz    3f
    call    PutText
    jmp     2b
3:  cmpb    $0, left
    je      4f
    mov     $' ', %al
    jmp     Pad
4:  ret

/* The next character of the field (BX, CX one less). */
PutText:
    mov     (%bx), %al
    inc     %bx
    dec     %cx
    jmp     Put

/* AL, DX times (none when DX is not above 0). */
Pad:
    test    %dx, %dx
    jle     1f
    call    Put
    dec     %dx
    jmp     Pad
1:  ret

/* AL to the output; every register but FLAGS kept (PutTextMode's own
   changes to their upper halves are of no matter here). */
Put:
    push    %ax
    push    %cx
    push    %dx
    movsbl  %al, %edx
    movl    %ebp, %eax
    calll   PutTextMode
    pop     %dx
    pop     %cx
    pop     %ax
    ret

    .bss
width:      .space 2
precision:  .space 2
left:       .space 1
pad:        .space 1
letters:    .space 1
            .space 11                /* a 32-bit number's digits and sign */
fieldEnd:

    .section .note.GNU-stack, "", @progbits
