/* One tiny-model image: code, constants and data from offset 0, then .bss;
   CS = DS = ES = SS and the stack at the top of the same 64 KB segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __image_end = .;
    .bss (NOLOAD) : ALIGN(2) { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(2); __bss_end = .; }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}

/* Nothing runs before main: a global with a constructor would be silently
   left unbuilt. */
ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run in the DOS build")
/* Leave at least 8 KB of the segment for the stack. */
ASSERT(__bss_end <= 0xE000, "program and data do not fit their 64 KB segment")
