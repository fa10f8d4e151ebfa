/* The interrupt handlers of the resident lock (VLOCK.COM): the only machine
   code of its resident part that the compiler does not write itself.

   Each handler is entered on the stack of whatever ran, with its registers,
   and DS pointing anywhere: every variable here is reached through CS (the
   resident's segment). All of them chain to the handler they replaced, so
   that other resident programs keep working:

     INT 09h  keyboard: any key is activity; Ctrl+Alt and the hotkey's key
              ask for the lock; from then on the keyboard is held (the
              vector taken back from programs that hooked it later, and
              INT 1Bh, Ctrl-Break, ignored), and until the lock shows the
              keys typed are taken back out of the BIOS's buffer.
     INT 08h  timer: after the tick (the BIOS ends the interrupt) counts the
              time without a key, asks for the lock when it ran out, and
              locks when DOS may be called: InDOS and the critical-error
              flag clear, no BIOS disk or video call under way, no other
              interrupt in service.
     INT 28h  DOS idle (the DOS prompt waiting for keys): locks when the
              critical-error flag is clear and InDOS is DOS's own 1.
     INT 13h, INT 10h  count the BIOS disk and video calls under way.
     INT 2Fh  multiplex: answers the installation check of another VLOCK.

   The lock itself runs in C++ (residentRun) on the resident's own stack,
   with interrupts enabled, DS = ES = SS = CS. */
    .code16

    .section .data.residentHooks, "aw"
    .globl residentMultiplexId, residentState, residentHotkeyScan
    .globl residentIdleLimit, residentIdleTicks, residentInDos
    .globl residentOld08, residentOld09, residentOld10, residentOld13, residentOld28, residentOld2F
    .globl residentHeld09, residentHeld1B
/* The multiplex number of INT 2Fh that VLOCK answers (AL 0: AL FFh, BX
   'VL', DX its segment). */
residentMultiplexId:    .byte 0xD6
/* 0 watching, 1 the lock asked for, 2 locked (the lock runs). */
residentState:          .byte 0
/* The scan code of the hotkey's key (with Ctrl+Alt); 26h is L. */
residentHotkeyScan:     .byte 0x26
residentDiskBusy:       .byte 0
residentVideoBusy:      .byte 0
    .balign 4
/* Timer ticks without a key before the lock (0: no idle lock), and so far. */
residentIdleLimit:      .long 0
residentIdleTicks:      .long 0
/* The far address (offset, segment) of DOS's InDOS flag; the critical-error
   flag is the byte before it. */
residentInDos:          .word 0, 0
/* The handlers replaced (offset, segment), and while the keyboard is held
   the INT 09h and INT 1Bh vectors as they were when the hold began. */
residentOld08:          .word 0, 0
residentOld09:          .word 0, 0
residentOld10:          .word 0, 0
residentOld13:          .word 0, 0
residentOld28:          .word 0, 0
residentOld2F:          .word 0, 0
residentHeld09:         .word 0, 0
residentHeld1B:         .word 0, 0
/* The stack of what ran when the lock began (ESP, SS). */
residentCallerStack:    .long 0
                        .word 0
/* What residentMark kept for residentResume. */
residentMarkReturn:     .long 0
residentMarkStack:      .long 0
residentMarkEbx:        .long 0
residentMarkEsi:        .long 0
residentMarkEdi:        .long 0
residentMarkEbp:        .long 0

    .section .bss.residentStack, "aw", @nobits
    .balign 4
    .globl residentStackBottom
residentStackBottom:
    .skip 3072
residentStackTop:

    .section .text.residentHooks, "ax"
    .globl residentInt08, residentInt09, residentInt10, residentInt13, residentInt28, residentInt2F
    .globl residentIgnoreBreak, residentMark, residentResume

/* --- INT 09h: the keyboard ------------------------------------------------------------ */
residentInt09:
    pushw   %ax
    pushw   %bx
    pushw   %cx
    pushw   %ds
    movl    $0, %cs:residentIdleTicks
    movw    $0x40, %ax
    movw    %ax, %ds
    cmpb    $0, %cs:residentState
    je      .Lk_watch
    cmpb    $2, %cs:residentState
    je      .Lk_pass                /* locked: the lock's prompt reads the keys */
    jmp     .Lk_swallow             /* asked for: held back from the program */
.Lk_watch:
    inb     $0x60, %al
    cmpb    %cs:residentHotkeyScan, %al
    jne     .Lk_pass
    movb    0x17, %ah               /* the BIOS's shift state: 08h Alt, 04h Ctrl */
    andb    $0x0C, %ah
    cmpb    $0x0C, %ah
    jne     .Lk_pass
    movb    $1, %cs:residentState
    call    residentHold
.Lk_swallow:
    /* The BIOS takes the key (and keeps its shift state); what it put into
       its buffer is taken back out. */
    movw    0x1A, %bx
    movw    0x1C, %cx
    pushfw
    lcallw  *%cs:residentOld09
    movw    $0x40, %ax
    movw    %ax, %ds
    cli
    movw    %bx, 0x1A
    movw    %cx, 0x1C
    popw    %ds
    popw    %cx
    popw    %bx
    popw    %ax
    iretw
.Lk_pass:
    popw    %ds
    popw    %cx
    popw    %bx
    popw    %ax
    ljmpw   *%cs:residentOld09

/* The keyboard held from the moment the lock is asked for: INT 09h straight
   to this handler (programs that hooked it later see no key), INT 1Bh
   (Ctrl-Break) to one that ignores it. Interrupts are off; AX and DS free. */
residentHold:
    pushw   %ds
    pushw   %ax
    xorw    %ax, %ax
    movw    %ax, %ds
    movw    0x24, %ax
    movw    %ax, %cs:residentHeld09
    movw    0x26, %ax
    movw    %ax, %cs:residentHeld09+2
    movw    $residentInt09, 0x24
    movw    %cs, 0x26
    movw    0x6C, %ax
    movw    %ax, %cs:residentHeld1B
    movw    0x6E, %ax
    movw    %ax, %cs:residentHeld1B+2
    movw    $residentIgnoreBreak, 0x6C
    movw    %cs, 0x6E
    popw    %ax
    popw    %ds
    ret

residentIgnoreBreak:
    iretw

/* --- INT 08h: the timer --------------------------------------------------------------- */
residentInt08:
    pushfw
    lcallw  *%cs:residentOld08
    cmpb    $2, %cs:residentState
    je      .Lt_return
    pushw   %ax
    pushw   %bx
    pushw   %es
    cmpl    $0, %cs:residentIdleLimit
    je      .Lt_asked
    incl    %cs:residentIdleTicks
    movl    %cs:residentIdleTicks, %eax
    cmpl    %cs:residentIdleLimit, %eax
    jb      .Lt_asked
    cmpb    $0, %cs:residentState
    jne     .Lt_asked
    movb    $1, %cs:residentState
    call    residentHold
.Lt_asked:
    cmpb    $1, %cs:residentState
    jne     .Lt_out
    lesw    %cs:residentInDos, %bx
    cmpb    $0, %es:(%bx)
    jne     .Lt_out
    cmpb    $0, %es:-1(%bx)
    jne     .Lt_out
    call    residentBiosIdle
    jne     .Lt_out
    /* The tick is over (the BIOS ended it; should a handler of the chain
       not have, it is ended here); any other interrupt still in service
       is one this tick came into the middle of. */
    movb    $0x0B, %al
    outb    %al, $0x20
    inb     $0x20, %al
    testb   $0x01, %al
    jz      1f
    movb    $0x60, %al              /* the specific end of IRQ 0 */
    outb    %al, $0x20
    movb    $0x0B, %al
    outb    %al, $0x20
    inb     $0x20, %al
1:  testb   %al, %al
    jnz     .Lt_out
    movb    $0x0B, %al
    outb    %al, $0xA0
    inb     $0xA0, %al
    testb   %al, %al
    jnz     .Lt_out
    call    residentActivate
.Lt_out:
    popw    %es
    popw    %bx
    popw    %ax
.Lt_return:
    iretw

/* ZF set when no BIOS disk or video call is under way. */
residentBiosIdle:
    cmpb    $0, %cs:residentDiskBusy
    jne     1f
    cmpb    $0, %cs:residentVideoBusy
1:  ret

/* --- INT 28h: DOS waits for a key ------------------------------------------------------- */
residentInt28:
    cmpb    $1, %cs:residentState
    jne     .Li_chain
    pushw   %ax
    pushw   %bx
    pushw   %es
    lesw    %cs:residentInDos, %bx
    cmpb    $0, %es:-1(%bx)
    jne     .Li_out
    cmpb    $1, %es:(%bx)
    ja      .Li_out
    call    residentBiosIdle
    jne     .Li_out
    call    residentActivate
.Li_out:
    popw    %es
    popw    %bx
    popw    %ax
.Li_chain:
    ljmpw   *%cs:residentOld28

/* --- INT 13h and INT 10h: BIOS calls under way ------------------------------------------ */
.macro COUNTED name, old, busy
\name:
    incb    %cs:\busy
    pushfw
    lcallw  *%cs:\old
    pushfw
    decb    %cs:\busy
    popfw
    lretw   $2                      /* the flags the BIOS returned */
.endm
    COUNTED residentInt13, residentOld13, residentDiskBusy
    COUNTED residentInt10, residentOld10, residentVideoBusy

/* --- INT 2Fh: the installation check ----------------------------------------------------- */
residentInt2F:
    cmpb    %cs:residentMultiplexId, %ah
    jne     1f
    cmpb    $0, %al
    jne     1f
    movb    $0xFF, %al
    movw    $0x564C, %bx
    movw    %cs, %dx
    iretw
1:  ljmpw   *%cs:residentOld2F

/* --- the lock ----------------------------------------------------------------------------- */
/* From a handler, interrupts off: the lock on the resident's own stack,
   every register of what ran kept. */
residentActivate:
    movb    $2, %cs:residentState
    movl    %esp, %cs:residentCallerStack
    movw    %ss, %cs:residentCallerStack+4
    movw    %cs, %ax
    movw    %ax, %ss
    movl    $residentStackTop, %esp
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    pushw   %cs
    popw    %ds
    pushw   %cs
    popw    %es
    cld
    sti
    calll   residentRun
    cli
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    lssl    %cs:residentCallerStack, %esp
    movl    $0, %cs:residentIdleTicks
    movb    $0, %cs:residentState
    ret

/* int residentMark(): 0, and once residentResume was called, 1 again from
   the same place, with the registers the compiled code keeps (EBX, ESI,
   EDI, EBP) and the stack as they were. */
residentMark:
    movl    (%esp), %eax
    movl    %eax, %cs:residentMarkReturn
    leal    4(%esp), %eax
    movl    %eax, %cs:residentMarkStack
    movl    %ebx, %cs:residentMarkEbx
    movl    %esi, %cs:residentMarkEsi
    movl    %edi, %cs:residentMarkEdi
    movl    %ebp, %cs:residentMarkEbp
    xorl    %eax, %eax
    retl

residentResume:
    movl    %cs:residentMarkStack, %esp
    movl    %cs:residentMarkEbx, %ebx
    movl    %cs:residentMarkEsi, %esi
    movl    %cs:residentMarkEdi, %edi
    movl    %cs:residentMarkEbp, %ebp
    movl    $1, %eax
    cld
    jmpl    *%cs:residentMarkReturn
