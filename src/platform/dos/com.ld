/* A DOS .COM image: one 64 KiB segment shared by code, data and stack,
   loaded at offset 100h behind the program segment prefix. The start-up
   code comes first, since DOS enters the image at its first byte.

   The linker writes an ELF file (the linker's garbage collection of unused
   sections works only for ELF output); objcopy -O binary then makes the
   flat image from it, from the start-up code to the end of .data. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room the stack must have above the program's data: 8 KiB, unless the
   program's link names its own (--defsym=comStackSize=N, cmake/dos.cmake). */
STACK_SIZE = DEFINED(comStackSize) ? comStackSize : 0x2000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
    }
    /* Global constructors would need a run-time to call them; the system has
       none, so these must stay empty (checked below). */
    .init_array : { *(.init_array .init_array.*) }
    .ctors : { *(.ctors .ctors.*) }
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    __stack_limit = __bss_end + STACK_SIZE;

    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr .gcc_except_table)
        *(.fini_array .fini_array.* .dtors .dtors.*)
        *(.interp .dynamic .dynsym .dynstr .hash .gnu.hash .rel.* .got .got.plt .plt .iplt .igot.plt)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "global constructors found: the DOS build has no run-time to call them")
ASSERT(SIZEOF(.ctors) == 0, "global constructors found: the DOS build has no run-time to call them")
ASSERT(__stack_limit <= 0xFFF0, "image, data and stack do not fit in one 64 KiB segment")
