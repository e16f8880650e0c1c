/* The test image as GRUB loads it: one ELF at 1 MiB, the multiboot header first. */
ENTRY(_start)
SECTIONS
{
  . = 0x100000;
  .text : { KEEP(*(.multiboot)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame*) }
}
