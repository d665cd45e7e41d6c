/* One tiny-model image: code, constants and data from offset 0, then .bss
   and the stack, all in one segment: CS = DS = ES = SS. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The deepest call chain of our programs (the mixer tool saving its settings)
   takes about 1.3 KB; the rest is for DOS and the interrupts that arrive
   while the program runs. */
STACK_SIZE = 4096;

SECTIONS
{
    . = 0;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __image_end = .;
    .bss (NOLOAD) : ALIGN(2) { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(2); __bss_end = .; }
    /* The stack, last: where the memory the program asks DOS for ends. */
    .stack (NOLOAD) : ALIGN(4) { . += STACK_SIZE; __stack_top = .; }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}

/* Nothing runs before main: a global with a constructor would be silently
   left unbuilt. */
ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run in the DOS build")
ASSERT(__stack_top <= 0xFFFC, "program, data and stack do not fit their 64 KB segment")
