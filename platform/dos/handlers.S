/* The DOS call used by the backend, the environment lookup, the
   critical-error handler of every program (int 24h) and the Ctrl-Break
   handlers (int 23h). */
#include "dosdefs/dos_calls.h"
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
    int     $DOS_CALL_VECTOR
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

/* int EnvGet(const char* name, char* value, uint16_t size), regparm (EAX =
   name, EDX = value, ECX = size): the first string NAME=... of the
   environment, matched exactly; at most size - 1 bytes of its value and a
   zero into value (when size is not 0). Returns the value's full length,
   or -1. The strings are scanned with ES on the environment; the value is
   copied from there through FS, which the compiled code never uses. */
    .section .text.EnvGet, "ax"
    .globl EnvGet
EnvGet:
    pushl   %ebp
    pushl   %esi
    pushl   %edi
    pushl   %ebx
    push    %es
    mov     %cx, %bp                /* BP: size */
    mov     %ax, %bx                /* BX: name */
    mov     environmentSegment, %ax
    mov     %ax, %es
    mov     %ax, %fs
    xor     %di, %di                /* ES:DI: a string of the environment */
.Lentry:
    cmpb    $0, %es:(%di)           /* the empty string ends the environment */
    je      .Lnone
    mov     %bx, %si
1:  lodsb                           /* the name, as far as it matches */
    test    %al, %al
    jz      2f
    scasb
    je      1b
    dec     %di                     /* back to the first that differs */
    jmp     .Lskip
2:  cmpb    $'=', %es:(%di)
    je      .Lfound
.Lskip:
    xor     %al, %al                /* past the string's zero */
    mov     $-1, %cx
    repne scasb
    jmp     .Lentry
.Lfound:
    inc     %di
    mov     %di, %si                /* FS:SI: the value */
    xor     %al, %al
    mov     $-1, %cx
    repne scasb
    not     %cx
    dec     %cx                     /* CX: its length */
    mov     %cx, %ax
    push    %ds
    pop     %es
    mov     %dx, %di
    test    %bp, %bp
    jz      4f
    dec     %bp
    cmp     %bp, %cx
    jbe     3f
    mov     %bp, %cx
3:  rep movsb %fs:(%si), %es:(%di)
    movb    $0, (%di)
4:  movzwl  %ax, %eax
    jmp     5f
.Lnone:
    orl     $-1, %eax
5:  pop     %es
    popl    %ebx
    popl    %edi
    popl    %esi
    popl    %ebp
    retl

/* Ctrl-Break or Ctrl-C: end the run with exit code 255, without a report. */
    .section .text.BreakHandler, "ax"   /* a section each: only the installer links them */
    .globl BreakHandler
BreakHandler:
    mov     $(DOS_FN_EXIT << 8 | 0xFF), %ax
    int     $DOS_CALL_VECTOR

/* Ctrl-Break or Ctrl-C while held: noted; IRET makes DOS go on with the
   call it was in. CS is our data segment. */
    .section .text.HoldingBreakHandler, "ax"
    .globl HoldingBreakHandler
HoldingBreakHandler:
    movb    $1, %cs:breakHeld
    iret

/* Critical error: no Abort, Retry, Fail prompt. Keep the critical-error code
   (low byte of DI) and make the DOS call fail; the call's result comes from
   that record, whatever DOS puts into AX. CS is our data segment. */
    .section .text.CriticalHandler, "ax"
    .globl CriticalHandler
CriticalHandler:
    mov     %di, %cs:criticalErrorCode
    movb    $1, %cs:criticalErrorCode+1
    mov     $CRITICAL_FAIL, %al
    iret

    .section .note.GNU-stack, "", @progbits
