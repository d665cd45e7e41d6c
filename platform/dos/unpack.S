/* The decoder at the front of a packed program (the format: buildtools/lz.h). The file
   holds the packed stream from the program's segment S, and this stub on the
   paragraph after it; mkexe fills in the words below (lz::StubWord). The stub

     1. checks that DOS gave the block the program needs (PSP:2, the first
        paragraph past it), or says so and ends with exit code 8;
     2. moves itself above where the image and the packed stream will lie;
     3. moves the packed stream up so that it ends at packedEnd;
     4. decodes it to S:0, upward, in place;
     5. starts the program as DOS would have: DS = ES = the PSP, SS:SP the
        top of the program's stack (as the header set it), at S:0.

   8086 instructions only: on an older processor the program's own start
   must get the chance to say that it needs a 386. */
#include "dosdefs/dos_calls.h"
    .code16
    .arch i8086
    .section .text.start, "ax"
    .globl _start

/* CF = the next control bit. DL keeps the bits left above a marker bit. */
.macro BIT
    add     %dl, %dl
    jnz     9f
    mov     (%si), %dl
    inc     %si
    adc     %dl, %dl
9:
.endm

needParas:      .word 0     /* the block must reach this far above our CS */
climbParas:     .word 0     /* where we move to, in paragraphs above our CS */
baseParas:      .word 0     /* ... and above S */
packedBytes:    .word 0
packedEnd:      .word 0
imageBytes:     .word 0

_start:
    cli                     /* SS:SP may lie past a block that is too short */
    mov     %cs, %ax
    add     %cs:needParas, %ax
    cmp     %ax, PSP_MEMORY_TOP /* DS = the PSP */
    jb      short
    sti
    push    %ds             /* the PSP, for the start */
    push    %cs
    pop     %ds
    mov     %cs, %ax
    add     climbParas, %ax
    mov     %ax, %es
    xor     %si, %si
    xor     %di, %di
    mov     $stubEnd, %cx   /* all of the stub */
    cld
    rep movsb
    push    %es
    mov     $climbed, %ax
    push    %ax
    lret

/* Still reading the words of the copy we left: nothing has moved over it yet. */
climbed:
    mov     packedBytes, %cx
    mov     packedEnd, %di
    mov     imageBytes, %bp
    mov     %cs, %ax
    sub     baseParas, %ax
    mov     %ax, %ds
    mov     %ax, %es
    mov     %cx, %si        /* the stream from S:0 to just below packedEnd, */
    dec     %si             /* from the top down: the two may overlap */
    dec     %di
    std
    rep movsb
    cld
    lea     1(%di), %si
    xor     %di, %di
    mov     $0x80, %dl      /* no control bits left: the first bit reads a byte */
    jmp     next

literal:
    movsb
next:
    cmp     %bp, %di
    jae     done
    BIT
    jnc     literal
    call    gamma           /* match: the distance's high byte, plus one */
    dec     %cx
    mov     %cl, %bh
    lodsb
    mov     %al, %bl
    not     %bx             /* BX = -distance */
    call    gamma           /* the length, less one */
    inc     %cx
    push    %si
    lea     (%bx,%di), %si
    rep movsb               /* byte by byte: a distance of 1 repeats a byte */
    pop     %si
    jmp     next

/* CX = G(v) from the bits. */
gamma:
    mov     $1, %cx
1:  BIT
    jnc     2f
    BIT
    adc     %cx, %cx
    jmp     1b
2:  ret

done:
    pop     %ax             /* the PSP; SS:SP is now as the header set it */
    mov     %ax, %ds
    mov     %ax, %es
    push    %ss             /* S */
    xor     %ax, %ax
    push    %ax
    lret

/* The PSP's command tail (unused now) makes a stack inside the block. */
short:
    mov     %ds, %ax
    mov     %ax, %ss
    mov     $PSP_BYTES, %sp
    sti
    push    %cs
    pop     %ds
    mov     $message, %dx
    mov     $DOS_FN_PRINT_STRING, %ah
    int     $DOS_CALL_VECTOR
    mov     $(DOS_FN_EXIT << 8 | 8), %ax
    int     $DOS_CALL_VECTOR

message:
    .ascii  "Not enough memory to run this program.\r\n$"
stubEnd:

    .section .note.GNU-stack, "", @progbits
