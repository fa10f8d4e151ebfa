/* The screen recorder's interrupt hooks: the only machine code of SCREC.COM
   that the compiler does not write itself.

   Each hook is entered by an INT instruction of the program under test, on
   that program's stack, with its registers. It saves all of them (32-bit
   general registers, segment registers, flags), switches to the recorder's
   own stack in the recorder's segment, calls the recorder's C++ procedure
   with the interesting registers as arguments, puts everything back and
   then jumps on to the handler it replaced, which sees the call exactly as
   the program made it.

   While the recorder itself is busy (its own file writes go through INT 21h
   again), both hooks pass every call straight on. */
    .code16

    .section .bss.recorderHooks, "aw", @nobits
    .globl recorderBusy, recorderOld21, recorderOld10, recorderOwnStack
recorderBusy:       .skip 2
recorderOld21:      .skip 4     /* offset, segment */
recorderOld10:      .skip 4
recorderOwnStack:   .skip 6     /* 32-bit offset, segment: set before hooking */
recorderChildStack: .skip 6

    .section .text.recorderHooks, "ax"
    .globl recorderInt21, recorderInt10, recorderInDosAddress

/* HOOK name, procedure, second register, old vector, filter:
   procedure(AX, second register) runs on the recorder's stack. */
.macro HOOK name, procedure, second, old, filter
\name:
    pushfw
    cmpb    $0, %cs:recorderBusy
    jne     1f
    \filter
    movb    $1, %cs:recorderBusy
    movl    %esp, %cs:recorderChildStack
    movw    %ss, %cs:recorderChildStack+4
    lssl    %cs:recorderOwnStack, %esp
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movzwl  \second, %edx
    movzwl  %ax, %eax
    pushw   %cs
    popw    %ds
    pushw   %cs
    popw    %es
    cld
    pushl   %edx
    pushl   %eax
    calll   \procedure
    addl    $8, %esp
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    lssl    %cs:recorderChildStack, %esp
    movb    $0, %cs:recorderBusy
1:
    popfw
    ljmpw   *%cs:\old
.endm

/* Every DOS call is looked at. */
.macro ANY_CALL
.endm
/* Of the video BIOS only "set cursor" (AH = 02h), which follows every update
   of the screen. */
.macro SET_CURSOR_ONLY
    cmpb    $0x02, %ah
    jne     1f
.endm

    HOOK recorderInt21, recorderOnDos, %bx, recorderOld21, ANY_CALL
    HOOK recorderInt10, recorderOnVideo, %dx, recorderOld10, SET_CURSOR_ONLY

/* The far address of DOS's InDOS flag (INT 21h AH = 34h gives it in ES:BX),
   as segment << 16 | offset. */
recorderInDosAddress:
    pushl   %ebx
    pushw   %es
    movb    $0x34, %ah
    int     $0x21
    movw    %es, %ax
    shll    $16, %eax
    movw    %bx, %ax
    popw    %es
    popl    %ebx
    retl
