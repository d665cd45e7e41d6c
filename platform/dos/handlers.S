/* The DOS call used by the backend, and the installer's Ctrl-Break and
   critical-error handlers (int 23h, int 24h). */
    .code16
    .section .text.DosCall, "ax"

/* bool DosCall(Registers* r), regparm (EAX = r): loads AX, BX, CX, DX, SI
   and DI from *r, calls int 21h, stores them back and returns the carry
   flag. ES is DS throughout (tiny model). */
    .globl DosCall
DosCall:
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    pushl   %ebp
    mov     %ax, %bp
    mov     2(%bp), %bx
    mov     4(%bp), %cx
    mov     6(%bp), %dx
    mov     8(%bp), %si
    mov     10(%bp), %di
    mov     0(%bp), %ax
    push    %bp
    int     $0x21
    pop     %bp
    mov     %ax, 0(%bp)
    mov     %bx, 2(%bp)
    mov     %cx, 4(%bp)
    mov     %dx, 6(%bp)
    mov     %si, 8(%bp)
    mov     %di, 10(%bp)
    setc    %al
    movzbl  %al, %eax
    popl    %ebp
    popl    %edi
    popl    %esi
    popl    %ebx
    retl

/* Ctrl-Break or Ctrl-C: end the run with exit code 255, without a report. */
    .section .text.BreakHandler, "ax"   /* a section each: only the installer links them */
    .globl BreakHandler
BreakHandler:
    mov     $0x4CFF, %ax
    int     $0x21

/* Ctrl-Break or Ctrl-C while held: noted; IRET makes DOS go on with the
   call it was in. CS is our data segment. */
    .section .text.HoldingBreakHandler, "ax"
    .globl HoldingBreakHandler
HoldingBreakHandler:
    movb    $1, %cs:breakHeld
    iret

/* Critical error: no Abort, Retry, Fail prompt. Keep the critical-error code
   (low byte of DI) and make the DOS call fail. CS is our data segment. */
    .section .text.CriticalHandler, "ax"
    .globl CriticalHandler
CriticalHandler:
    mov     %di, %cs:criticalErrorCode
    movb    $1, %cs:criticalErrorCode+1
    mov     $3, %al
    iret

    .section .note.GNU-stack, "", @progbits
