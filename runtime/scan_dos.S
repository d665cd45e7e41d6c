/* The scanner for the DOS build, in 16-bit instructions: the C++
   ScanString in scan.cpp is the reference, and this routine reads the same
   (%d, %i, %x into 32-bit integers, never wrapping; white space in the
   format skips any in the text; other characters must match).

   int ScanString(const char* text, const char* format, ...)
   A variadic call: every argument on the stack, the caller pops them.
   Assembled as plain .code16; the callers are .code16gcc code (calll). */
    .code16
    .section .text.ScanString, "ax"
    .globl ScanString
ScanString:
    pushl   %ebp
    pushl   %esi
    pushl   %edi
    pushl   %ebx
    mov     %sp, %bp
    mov     20(%bp), %si            /* SI: the text */
    mov     24(%bp), %di            /* DI: the format */
    add     $28, %bp                /* BP: the next pointer (SS = DS) */
    xor     %bx, %bx                /* BX: how many were assigned */
.Lnext:
    mov     (%di), %al
    test    %al, %al
    jz      .Ldone
    call    IsSpace
    jnc     1f
    xchg    %si, %di
    call    SkipSpace
    xchg    %si, %di
    call    SkipSpace
    jmp     .Lnext
1:  cmp     $'%', %al
    je      .Lconversion
    cmp     (%si), %al
    jne     .Ldone
    inc     %si
    inc     %di
    jmp     .Lnext
.Lconversion:
    mov     1(%di), %al
    mov     $10, %cl
    cmp     $'d', %al
    je      2f
    mov     $16, %cl
    cmp     $'x', %al
    je      2f
    mov     $0, %cl                 /* %i: the prefix decides */
    cmp     $'i', %al
    jne     .Ldone
2:  call    ScanInteger
    jc      .Ldone
    push    %di
    mov     (%bp), %di
    movl    %eax, (%di)
    pop     %di
    add     $4, %bp
    inc     %bx
    add     $2, %di
    jmp     .Lnext
.Ldone:
    movzwl  %bx, %eax
    popl    %ebx
    popl    %edi
    popl    %esi
    popl    %ebp
    retl

/* CF set when AL is white space: a blank, or TAB, LF, VT, FF, CR. */
IsSpace:
    cmp     $' ', %al
    stc
    je      1f
    push    %ax
    sub     $9, %al
    cmp     $5, %al
    pop     %ax
1:  ret

/* SI past white space; AL the character there. */
SkipSpace:
    mov     (%si), %al
    call    IsSpace
    jnc     1f
    inc     %si
    jmp     SkipSpace
1:  ret

/* One integer at SI, in base CL (0: "0x" makes it 16, a leading 0 8, else
   10), after white space and one sign; "0x" or "0X" is taken in base 16 as
   well. Every digit is read: a magnitude beyond 32 bits stays at
   0xFFFFFFFF, and unless the directive at DI is %x the value is kept
   within a signed 32-bit number. EAX its value and SI past it, or CF set
   when no digit follows. */
ScanInteger:
    push    %bx
    call    SkipSpace
    push    %ax                     /* the sign, if AL is one */
    cmp     $'+', %al
    je      1f
    cmp     $'-', %al
    jne     2f
1:  inc     %si
2:  cmp     $10, %cl
    je      4f
    cmpb    $'0', (%si)
    jne     3f
    mov     1(%si), %al
    or      $0x20, %al              /* "x" or "X" */
    cmp     $'x', %al
    jne     3f
    add     $2, %si
    mov     $16, %cl
3:  test    %cl, %cl
    jnz     4f
    mov     $10, %cl
    cmpb    $'0', (%si)
    jne     4f
    mov     $8, %cl
4:  movzbl  %cl, %ecx
    xorl    %eax, %eax
    xorl    %ebx, %ebx              /* EBX: the digit, in BL */
    push    %si                     /* where the digits start */
5:  mov     (%si), %bl
    sub     $'0', %bl
    cmp     $10, %bl
    jb      6f
    mov     (%si), %bl
    or      $0x20, %bl              /* "A" to "F" as "a" to "f" */
    sub     $'a'-10, %bl
    cmp     $10, %bl
    jb      7f                      /* not a digit */
6:  cmp     %cl, %bl
    jae     7f
    mull    %ecx                    /* CF set when the product needs EDX */
    jc      1f
    addl    %ebx, %eax
    jnc     2f
1:  sbbl    %eax, %eax              /* CF set: 0xFFFFFFFF, and so it stays */
2:  inc     %si
    jmp     5b
7:  pop     %dx
    cmp     %si, %dx
    pop     %dx                     /* the sign */
    stc
    je      8f
    movl    $0x7FFFFFFF, %ecx       /* the largest magnitude of a signed value */
    cmp     $'-', %dl
    jne     1f
    incl    %ecx                    /* one more below zero */
1:  cmpb    $'x', 1(%di)
    je      2f
    cmpl    %ecx, %eax
    jbe     2f
    movl    %ecx, %eax
2:  cmp     $'-', %dl
    clc
    jne     8f
    negl    %eax                    /* sets CF: the caller needs it clear */
    clc
8:  pop     %bx
    ret

    .section .note.GNU-stack, "", @progbits
