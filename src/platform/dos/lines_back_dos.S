/* The lines before a place in the block (portLinesBeforeInBlock of
   file_block_dos.cpp, file_port.h) in machine code: the lines a listing
   draws last are found backwards from the end of a group, one line end
   after the other, and copied out; each line costs two REPNE SCASB (the
   likely kind of line end from the line's end back, then the other after
   the one found, or from just before it) and one copy, with few
   instructions around them (in an emulator that counts instructions the
   time of a line is about its count of them and of its bytes).

   uint16_t linesBackInSegment(uint16_t segment, uint16_t at, uint16_t* end,
                               uint8_t* slots, uint8_t* lengths,
                               uint16_t width, uint16_t most, uint8_t* likely)

   Looks at the block in `segment` below *end, down to `at`: gives at most
   `most` lines, the last one first, each into the slot below `slots` (then
   the one below that, `width` bytes a slot) cut to `width` bytes, its
   length into the byte below `lengths` (and so on down), as long as the
   line end before a line lies after `at`; *end is then where the text of
   the line before the last one given ends. A line end is CR LF, LF or CR;
   *likely (CR or LF) is the kind looked for first, and becomes the kind
   met last. Returns how many lines it gave.

   Called as the compiler calls: arguments on the stack, a 32-bit return
   address, EBX, ESI, EDI, EBP, DS and ES kept; DS = ES = SS, the direction
   flag clear. Inside, DS and ES are the block's, our own memory is reached
   through SS. */
    .code16

#define SEGMENT 8
#define AT 12
#define END 16
#define SLOTS 20
#define LENGTHS 24
#define WIDTH 28
#define MOST 32
#define LIKELY 36
#define CR 13
#define LF 10

    .section .text.linesBackInSegment, "ax"
    .globl linesBackInSegment
linesBackInSegment:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    pushw   %ds
    pushw   %es
    pushw   MOST(%bp)               /* the count asked for */
    movw    LIKELY(%bp), %si
    movb    (%si), %ah              /* AH: the kind looked for first */
    movw    END(%bp), %si
    movw    (%si), %bx              /* BX: where the next line's text ends */
    movw    AT(%bp), %dx            /* DX: the lowest line end not taken */
    movw    SEGMENT(%bp), %cx
    movw    %cx, %ds
    movw    %cx, %es

/* The last line end below BX: SI its place, DI where the text before it
   ends (SI, or SI - 1 for a CR LF). */
line:
    cmpw    $0, MOST(%bp)
    je      done
    movw    %bx, %cx
    subw    %dx, %cx
    jbe     done
    movw    %bx, %di
    decw    %di
    std
    cmpb    $CR, %ah
    jne     lfFirst

    movb    $CR, %al
    repne scasb
    jne     lfOnly
    leaw    1(%di), %si             /* the last CR */
    movw    %bx, %cx
    subw    %si, %cx
    decw    %cx                     /* the bytes after it */
    jz      single
    movw    %bx, %di
    decw    %di
    movb    $LF, %al
    repne scasb
    jne     single
    incw    %di                     /* an LF after the CR */
    leaw    1(%si), %cx
    cmpw    %cx, %di
    je      crLf
    movb    $LF, %ah                /* a lone LF */
    movw    %di, %si
    jmp     single
crLf:
    xchgw   %si, %di
    jmp     give

lfFirst:
    movb    $LF, %al
    repne scasb
    jne     crOnly
    leaw    1(%di), %si             /* the last LF */
    movw    %si, %cx                /* a CR from just before it on */
    cmpw    %dx, %cx
    jbe     1f
    decw    %cx
1:  negw    %cx
    addw    %bx, %cx
    movw    %bx, %di
    decw    %di
    movb    $CR, %al
    repne scasb
    jne     single
    incw    %di
    movb    $CR, %ah
    leaw    1(%di), %cx
    cmpw    %cx, %si
    je      give                    /* CR LF: DI is already before it */
    movw    %di, %si                /* a lone CR after the LF */
    jmp     single

/* No line end of the kind looked for first: the last of the other kind. */
lfOnly:
    movb    $LF, %ah
    jmp     other
crOnly:
    movb    $CR, %ah
other:
    movw    %bx, %cx
    subw    %dx, %cx
    movw    %bx, %di
    decw    %di
    movb    %ah, %al
    repne scasb
    jne     done
    leaw    1(%di), %si

single:
    movw    %si, %di
/* The line from SI + 1 to BX, unless its line end is not above `at`. */
give:
    cld
    cmpw    %dx, %si
    jbe     done
    movw    %bx, %cx
    subw    %si, %cx
    decw    %cx
    cmpw    WIDTH(%bp), %cx
    jbe     2f
    movw    WIDTH(%bp), %cx
2:  movw    %di, %bx
    decw    LENGTHS(%bp)
    movw    LENGTHS(%bp), %di
    movb    %cl, %ss:(%di)
    movw    SLOTS(%bp), %di
    subw    WIDTH(%bp), %di
    movw    %di, SLOTS(%bp)
    incw    %si
    pushw   %ss
    popw    %es
    shrw    %cx
    rep movsw
    adcw    %cx, %cx
    rep movsb
    pushw   %ds
    popw    %es
    decw    MOST(%bp)
    jmp     line

done:
    cld
    movw    %ss:LIKELY(%bp), %si
    movb    %ah, %ss:(%si)
    movw    %ss:END(%bp), %si
    movw    %bx, %ss:(%si)
    popw    %ax
    subw    MOST(%bp), %ax
    popw    %es
    popw    %ds
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl
