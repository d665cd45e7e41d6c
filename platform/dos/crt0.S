/* Start-up of a tiny-model DOS program. DOS enters with DS = ES = the PSP;
   the header's CS:IP points here and SS:SP to the top of our stack. What the
   program needs of the PSP is taken while DS still points there: the
   environment's segment and the command tail. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    mov     %cs, %ax
    mov     %ax, %es
    cld
    mov     $__bss_start, %di       /* clear .bss */
    mov     $__bss_end, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    mov     0x2C, %ax               /* PSP:2Ch, the environment's segment */
    mov     %ax, %es:environmentSegment
    mov     $0x80, %si              /* PSP:80h, the command tail: its length, */
    mov     $commandTail, %di       /* its text and a carriage return */
    mov     $128, %cx
    rep movsb
    mov     %cs, %ax
    mov     %ax, %ds
    cli
    mov     %ax, %ss
    movl    $__stack_top, %esp      /* DOS leaves the upper halves undefined */
    sti
    xorl    %ebp, %ebp
    calll   DosStart
    /* DosStart does not return */

    .section .note.GNU-stack, "", @progbits
