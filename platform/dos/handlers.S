/* The installer's Ctrl-Break and critical-error handlers (int 23h, int 24h). */
    .code16
    .text

/* Ctrl-Break or Ctrl-C: end the run with exit code 255, without a report. */
    .globl BreakHandler
BreakHandler:
    mov     $0x4CFF, %ax
    int     $0x21

/* Critical error: no Abort, Retry, Fail prompt. Keep the critical-error code
   (low byte of DI) and make the DOS call fail. CS is our data segment. */
    .globl CriticalHandler
CriticalHandler:
    mov     %di, %cs:criticalErrorCode
    movb    $1, %cs:criticalErrorCode+1
    mov     $3, %al
    iret

    .section .note.GNU-stack, "", @progbits
