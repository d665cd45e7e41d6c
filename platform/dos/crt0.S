/* Start-up of a tiny-model DOS program. DOS enters with DS = ES = the PSP;
   the header's CS:IP points here and SS:SP to the top of our stack. What the
   program needs of the PSP is taken while DS still points there: the
   environment's segment and the command tail.

   The compiled code is 386 code, so the processor comes first, in 8086
   instructions only: an 8086 (or 186) keeps FLAGS bits 12 to 15 set, a 286
   in real mode keeps them clear, and only a 386 or later lets bits 12 to 14
   be set. On an older one the program says so and ends with exit code 1.
   So it does under a DOS older than 3.30 (asked in 8086 instructions too;
   DOS 1 answers the version call with AL = 0, and ends the program through
   the PSP),
   before any file is touched: DOS 2 takes a critical error's Fail for
   Ignore, and a call that failed would look made.

   Then every program answers a critical error itself (int 24h,
   CriticalHandler): the call fails without DOS's Abort, Retry, Fail prompt,
   and the handler's record tells the call's result. */
#include "dosdefs/dos_calls.h"
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    pushf
    pop     %ax
    mov     %ax, %cx                /* the flags as DOS gave them */
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      1f                      /* bits 12 to 15 stayed set: an 8086 */
    mov     %cx, %ax
    or      $0x7000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    push    %cx
    popf
    test    $0x7000, %ax
    jnz     2f                      /* bits 12 to 14 could be set: a 386 */
1:  mov     $needs386, %dx
3:  push    %cs
    pop     %ds
    mov     $DOS_FN_PRINT_STRING, %ah
    int     $DOS_CALL_VECTOR
    mov     $(DOS_FN_EXIT << 8 | 1), %ax
    int     $DOS_CALL_VECTOR
    push    %es                     /* DOS 1 has no such exit: the PSP's */
    xor     %ax, %ax                /* first bytes are its int 20h, which */
    push    %ax                     /* ends a program whose CS is the PSP */
    lret
2:  mov     $(DOS_FN_VERSION << 8), %ax
    int     $DOS_CALL_VECTOR        /* AL the major version, AH the minor */
    xchg    %al, %ah
    mov     $needsDos, %dx
    cmp     $(3 << 8 | 30), %ax     /* 3.30 */
    jb      3b
    mov     %cs, %ax
    mov     %ax, %es
    cld
    mov     $__bss_start, %di       /* clear .bss */
    mov     $__bss_end, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    mov     PSP_ENVIRONMENT, %ax    /* the environment's segment */
    mov     %ax, %es:environmentSegment
    mov     $PSP_COMMAND_TAIL, %si  /* the command tail: its length, */
    mov     $commandTail, %di       /* its text and a carriage return */
    mov     $128, %cx
    rep movsb
    mov     %cs, %ax
    mov     %ax, %ds
    cli
    mov     %ax, %ss
    movl    $__stack_top, %esp      /* DOS leaves the upper halves undefined */
    sti
    mov     $(DOS_FN_SET_VECTOR << 8 | DOS_CRITICAL_VECTOR), %ax
    mov     $CriticalHandler, %dx   /* DS:DX */
    int     $DOS_CALL_VECTOR
    xorl    %ebp, %ebp
    calll   DosStart
    /* DosStart does not return */

    .section .rodata.needs386, "a"
needs386:
    .ascii  "This program needs a 386 or later.\r\n$"
needsDos:
    .ascii  "This program needs DOS 3.30 or later.\r\n$"

    .section .note.GNU-stack, "", @progbits
