/* uint16_t ExecProgram(const char* path, const void* parameters), regparm
   (EAX = path, EDX = parameters): DOS runs the program and comes back with
   only CS:IP known, so the stack and the segment registers are put back
   from CS (tiny model). Returns the exit code (int 21h AH=4Dh), or 0x100
   plus the DOS error. */
    .code16
    .text
    .globl ExecProgram
ExecProgram:
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    pushl   %ebp
    mov     %dx, %bx                /* ES:BX: the parameter block (ES = DS) */
    mov     %ax, %dx                /* DS:DX: the program's path */
    movl    %esp, %cs:savedStack
    mov     $0x4B00, %ax
    int     $0x21
    mov     %cs, %cx
    cli
    mov     %cx, %ss
    movl    %cs:savedStack, %esp
    sti
    mov     %cx, %ds
    mov     %cx, %es
    jc      1f
    mov     $0x4D00, %ax
    int     $0x21
    movzbl  %al, %eax
    jmp     2f
1:  movzwl  %ax, %eax
    or      $0x100, %eax
2:  popl    %ebp
    popl    %edi
    popl    %esi
    popl    %ebx
    retl

    .data
savedStack:
    .long   0

    .section .note.GNU-stack, "", @progbits
