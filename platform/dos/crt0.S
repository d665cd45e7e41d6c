/* Start-up of a tiny-model DOS program. DOS enters with DS = ES = the PSP;
   the header's CS:IP points here and SS:SP into our own segment. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    mov     %ds, %bx                /* the PSP segment, kept in BX */
    mov     %cs, %ax
    mov     %ax, %ds
    mov     %ax, %es
    cli
    mov     %ax, %ss
    movl    $0xFFFC, %esp           /* DOS leaves the upper halves undefined */
    sti
    xorl    %ebp, %ebp
    cld
    mov     $__bss_start, %di       /* clear .bss */
    mov     $__bss_end, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    movzwl  %bx, %eax               /* DosStart(pspSegment), regparm: EAX */
    calll   DosStart
    /* DosStart does not return */

    .section .note.GNU-stack, "", @progbits
