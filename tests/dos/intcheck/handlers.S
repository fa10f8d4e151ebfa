/* INTCHECK.COM's stand-in service: an interrupt handler that behaves as
   careless BIOS and DOS services do, chosen by AH:

     01h  returns at once: the flags come back as they were at the INT
     02h  also sets the upper half of ESP (some BIOSes leave it changed)
     03h  fails: carry set in the returned flags, AX = 0042h
     04h  succeeds: carry clear, AX..DI = 6666h, 1111h, 2222h, 3333h, 4444h,
          5555h

   Every call first notes the flags it was entered with, as the INT pushed
   them, in intcheckEntryFlags. */
    .code16

    .section .bss.intcheck, "aw", @nobits
    .globl intcheckEntryFlags
intcheckEntryFlags: .skip 2

    .section .text.intcheck, "ax"
    .globl intcheckHandler, intcheckStackPointerHigh

intcheckHandler:
    /* On the stack: IP, CS, FLAGS. */
    pushw   %bp
    movw    %sp, %bp
    pushw   %ax
    movw    6(%bp), %ax
    movw    %ax, %cs:intcheckEntryFlags
    popw    %ax
    cmpb    $0x02, %ah
    je      .Ldirty
    cmpb    $0x03, %ah
    je      .Lfail
    cmpb    $0x04, %ah
    je      .Lsucceed
    popw    %bp
    iretw
.Ldirty:
    popw    %bp
    orl     $0x5A5A0000, %esp
    iretw
.Lfail:
    orw     $0x0001, 6(%bp)
    movw    $0x0042, %ax
    popw    %bp
    iretw
.Lsucceed:
    andw    $0xFFFE, 6(%bp)
    movw    $0x6666, %ax
    movw    $0x1111, %bx
    movw    $0x2222, %cx
    movw    $0x3333, %dx
    movw    $0x4444, %si
    movw    $0x5555, %di
    popw    %bp
    iretw

/* The upper half of ESP as the caller has it. */
intcheckStackPointerHigh:
    movl    %esp, %eax
    shrl    $16, %eax
    retl
