/* Start-up code of a DOS .COM program. DOS enters at offset 100h with
   CS = DS = ES = SS = the program segment prefix and the stack at the top of
   the segment. The compiled code expects a 32-bit stack pointer whose upper
   half is zero, the direction flag clear and a zeroed .bss. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movzwl  %sp, %esp
    /* The segment must hold the image, its data and the stack. */
    cmpl    $__stack_limit, %esp
    jb      .Lno_room
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    shrw    $1, %cx
    xorw    %ax, %ax
    rep stosw
    calll   comMain
    /* comMain does not return; should it ever, end with 0. */
    movw    $0x4c00, %ax
    int     $0x21

.Lno_room:
    movb    $0x09, %ah
    movw    $.Lno_room_text, %dx
    int     $0x21
    movw    $0x4c08, %ax
    int     $0x21

.Lno_room_text:
    .ascii  "Zu wenig Speicher.\r\n$"
