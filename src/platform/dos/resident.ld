/* The image of VLOCK.COM, the lock of the running PC: the resident part
   first, the start-up part after it. DOS enters at offset 100h, at the
   start-up code of crt0.S (the first 72 bytes of the resident part), which
   clears the start-up part's variables and calls comMain in the start-up
   part; when the program stays resident (INT 21h 31h) it keeps the memory
   up to __residentEnd and gives the start-up part back.

   The resident part holds the code, data and zeroed variables of every
   file but the start-up ones (its variables are part of the image, so that
   the start-up part can follow them); the start-up part holds the entry's
   file (vlock_dos.cpp), the one that hooks, unloads and stays
   (resident_setup_dos.cpp) and the help and command-tail code only they
   use (help.cpp, program_dos.cpp). tools/check_resident.py checks after
   the link that nothing in the resident part refers to the start-up part. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        EXCLUDE_FILE(*vlock_dos.cpp.obj *resident_setup_dos.cpp.obj *help.cpp.obj *program_dos.cpp.obj)
            *(.text .text.*)
        . = ALIGN(2);
        __residentCodeEnd = .;
    }
    .rodata : {
        EXCLUDE_FILE(*vlock_dos.cpp.obj *resident_setup_dos.cpp.obj *help.cpp.obj *program_dos.cpp.obj)
            *(.rodata .rodata.*)
    }
    .data : {
        EXCLUDE_FILE(*vlock_dos.cpp.obj *resident_setup_dos.cpp.obj *help.cpp.obj *program_dos.cpp.obj)
            *(.data .data.*)
    }
    .init_array : { *(.init_array .init_array.*) }
    .ctors : { *(.ctors .ctors.*) }
    /* Zeroed in the image itself: the start-up part lies behind it (the
   linker says it made this section PROGBITS: that is the intent). */
    .residentBss : {
        EXCLUDE_FILE(*vlock_dos.cpp.obj *resident_setup_dos.cpp.obj *help.cpp.obj *program_dos.cpp.obj)
            *(.bss .bss.*)
        EXCLUDE_FILE(*vlock_dos.cpp.obj *resident_setup_dos.cpp.obj *help.cpp.obj *program_dos.cpp.obj)
            *(COMMON)
        BYTE(0)
        . = ALIGN(16);
        __residentEnd = .;
    }

    /* The start-up part, given back to DOS when the program stays. */
    .startText : { *(.text .text.*) }
    .startRodata : { *(.rodata .rodata.*) }
    .startData : { *(.data .data.*) }
    __image_end = .;
    .startBss (NOLOAD) : {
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

