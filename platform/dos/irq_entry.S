/* Entry stubs of the hardware interrupt handlers written in C++ (HandlerVector).
   The processor enters with interrupts disabled, on whatever stack the
   interrupted code had (possibly DOS's own). The stub saves every register,
   puts DS and ES on our segment, moves to a stack of its own inside it and
   calls the routine of its slot; the routine sends its own end of interrupt.
   Interrupts stay disabled throughout, so the one stack serves both slots.
   Assembled as plain .code16: iret is the 16-bit form. The C++ routines are
   .code16gcc code, entered with calll and left with retl. */
    .code16
    .text

    .globl IrqEntry0
IrqEntry0:
    pushal
    xor     %bx, %bx                /* slot 0 */
    jmp     IrqCommon

    .globl IrqEntry1
IrqEntry1:
    pushal
    mov     $4, %bx                 /* slot 1: the second pointer */

IrqCommon:
    push    %ds
    push    %es
    push    %fs
    push    %gs
    mov     %cs, %ax                /* tiny model: CS is our data segment */
    mov     %ax, %ds
    mov     %ax, %es
    movl    %esp, irqSavedStack     /* ESP, then SS: the form lss loads */
    mov     %ss, irqSavedStack+4
    mov     %ax, %ss
    movl    $irqStackTop, %esp      /* the upper half must be zero in real mode */
    cld
    calll   *irqServices(%bx)
    lssl    irqSavedStack, %esp
    pop     %gs
    pop     %fs
    pop     %es
    pop     %ds
    popal
    iret

    .bss
    .balign 4
irqSavedStack:
    .space  8
/* The card's routine and all it calls take under 64 bytes, and with
   interrupts off nothing nests on top: 256 bytes leave a wide margin. */
irqStack:
    .space  256
irqStackTop:

    .section .note.GNU-stack, "", @progbits
