/* ENDRUN: the last line of a run under QEMU. It flushes DOS's buffers, so
   that the disk images hold every file the run wrote, writes its command
   tail (the exit code the batch file found), a line feed and the text screen
   (80 x 25 cells of character and attribute at B800:0000) to QEMU's debug
   console on port E9h, and leaves QEMU through its exit port F4h.

   It has a start of its own, without the programs' checks of processor and
   DOS version: it must end a run under whatever version CONFIG.SYS makes
   DOS tell. DOS enters with DS = the PSP. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    mov     $0x0D, %ah              /* flush DOS's buffers */
    int     $0x21
    cld
    mov     $0xE9, %dx
    mov     $0x80, %si              /* the command tail: its length, its text */
    lodsb
    xor     %cx, %cx
    mov     %al, %cl
    rep outsb
    mov     $'\n', %al
    out     %al, %dx
    mov     $0xB800, %ax
    mov     %ax, %ds
    xor     %si, %si
    mov     $(80 * 25 * 2), %cx
    rep outsb
    mov     $0xF4, %dx
    xor     %al, %al
    out     %al, %dx
1:  hlt
    jmp     1b

    .section .note.GNU-stack, "", @progbits
