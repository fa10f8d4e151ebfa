/* The compression function of SHA-256 (src/platform/sha256_port.h) in 386
   machine code: the same steps as the portable reference,
   src/platform/host/sha256_compress.cpp, arranged so that a step is few
   instructions (on a 386 and in an emulator that counts instructions, the
   time of a step is about its count of them):

   - one array of 72 words on the stack, X, holds the message schedule
     and the working variables: the 64 words of the schedule are computed
     first, W[t] into X[t + 8], by a loop of one word a pass; the state's
     h g f e d c b a go into X[0..7];
   - the working variables lie in a window that slides up X by one word a
     step: at step t, h .. a are X[t .. t+7], so no variable is ever
     copied to the next one's place: a step writes its new e over d and
     its new a just above the window, over W[t], which it has used, and
     the window moves on;
   - a and e also stay in registers from step to step, and so does a xor b,
     which is the next step's b xor c: Maj(a, b, c) = b xor ((a xor b) and
     (b xor c));
   - a rotation sum is three rotates and two exclusive ors of one register:
     Sigma1(e) = ror6(ror5(ror14(e) ^ e) ^ e), Sigma0(a) = ror2(ror11(ror9(a) ^
     a) ^ a), sigma0(x) = ror7(ror11(x) ^ x) ^ (x >> 3), sigma1(x) =
     ror17(ror2(x) ^ x) ^ (x >> 10);
   - two steps a pass, the registers of the second named so that the pass
     ends as it began.

   One index register, ECX, counts the steps (from -64 up to 0) and reaches
   the schedule, the round constants and the window alike through scaled
   addressing, from EBP at X[64], so that every offset into X is a single
   byte of the instruction. The frame is cleared before the return (it
   held the message and the state). Called as the compiler calls:
   arguments on the stack, a 32-bit return address, EBX, ESI, EDI, EBP
   kept; DS = ES = SS, the direction flag clear. */
    .code16

/* The frame: X[0..71]. */
#define FRAME 288
/* The arguments above the frame, the four saved registers and the return
   address. */
#define STATE (FRAME + 20)
#define WORDS (FRAME + 24)
#define RESULT (FRAME + 28)

/* From EBP (X[64]) at ECX's scale, for step t = ECX + 64: the window's h
   (X[t]) .. a (X[t+7]), and W[t] (X[t+8]), where the new a goes. */
#define H 0
#define G 4
#define F 8
#define D 16
#define C 20
#define B 24
#define WT 32

    .section .rodata.sha256RoundConstants, "a"
    .p2align 2
/* The first 32 bits of the fractional parts of the cube roots of the first
   64 primes. */
roundConstants:
    .long 0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5
    .long 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174
    .long 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da
    .long 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967
    .long 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85
    .long 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070
    .long 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3
    .long 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
/* The constant of step t = ECX + 64, at ECX's scale. */
#define K (roundConstants + 256)

/* void portSha256Compress(const uint32_t* state, const uint32_t* words,
   uint32_t* result), by its C++ name. */
    .section .text.portSha256Compress, "ax"
    .globl _Z18portSha256CompressPKjS0_Pj
_Z18portSha256CompressPKjS0_Pj:
    pushl   %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    subl    $FRAME, %esp

    /* W[0..15]: the block's words, into X[8..23]. */
    movl    WORDS(%esp), %esi
    movw    %sp, %di
    addw    $32, %di
    movw    $16, %cx
    rep movsl

    /* W[16..63]: W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. */
    leal    256(%esp), %ebp
    movl    $-48, %ecx
1:
    movl    WT-60(%ebp,%ecx,4), %eax
    movl    %eax, %edx
    rorl    $11, %edx
    xorl    %eax, %edx
    rorl    $7, %edx
    shrl    $3, %eax
    xorl    %edx, %eax
    movl    WT-8(%ebp,%ecx,4), %edx
    movl    %edx, %edi
    rorl    $2, %edi
    xorl    %edx, %edi
    rorl    $17, %edi
    shrl    $10, %edx
    xorl    %edi, %edx
    addl    %edx, %eax
    addl    WT-28(%ebp,%ecx,4), %eax
    addl    WT-64(%ebp,%ecx,4), %eax
    movl    %eax, WT(%ebp,%ecx,4)
    incl    %ecx
    jnz     1b

    /* X[0..7] from the state, h lowest; EAX = a, EBX = e, ESI = b ^ c. */
    movl    STATE(%esp), %edi
    movl    (%edi), %eax
    movl    %eax, 28(%esp)
    movl    4(%edi), %esi
    movl    %esi, 24(%esp)
    movl    8(%edi), %edx
    movl    %edx, 20(%esp)
    xorl    %edx, %esi
    movl    12(%edi), %edx
    movl    %edx, 16(%esp)
    movl    16(%edi), %ebx
    movl    %ebx, 12(%esp)
    movl    20(%edi), %edx
    movl    %edx, 8(%esp)
    movl    24(%edi), %edx
    movl    %edx, 4(%esp)
    movl    28(%edi), %edx
    movl    %edx, (%esp)

    movl    $-64, %ecx
2:
    /* Step t: a in EAX, b ^ c in ESI; T1 gathers in EDX, which ends as the
       new a, and EDI ends as a ^ b. */
    movl    %ebx, %edx
    rorl    $14, %edx
    xorl    %ebx, %edx
    rorl    $5, %edx
    xorl    %ebx, %edx
    rorl    $6, %edx
    movl    F(%ebp,%ecx,4), %edi
    xorl    G(%ebp,%ecx,4), %edi
    andl    %ebx, %edi
    xorl    G(%ebp,%ecx,4), %edi
    addl    %edi, %edx
    addl    H(%ebp,%ecx,4), %edx
    addl    K(,%ecx,4), %edx
    addl    WT(%ebp,%ecx,4), %edx
    movl    D(%ebp,%ecx,4), %ebx
    addl    %edx, %ebx
    movl    %ebx, D(%ebp,%ecx,4)
    movl    %eax, %edi
    rorl    $9, %edi
    xorl    %eax, %edi
    rorl    $11, %edi
    xorl    %eax, %edi
    rorl    $2, %edi
    addl    %edi, %edx
    movl    %eax, %edi
    xorl    B(%ebp,%ecx,4), %edi
    andl    %edi, %esi
    xorl    B(%ebp,%ecx,4), %esi
    addl    %esi, %edx
    movl    %edx, WT(%ebp,%ecx,4)

    /* Step t + 1: a in EDX, b ^ c in EDI; T1 gathers in EAX, which ends as
       the new a, and ESI ends as a ^ b, as the pass began. */
    movl    %ebx, %eax
    rorl    $14, %eax
    xorl    %ebx, %eax
    rorl    $5, %eax
    xorl    %ebx, %eax
    rorl    $6, %eax
    movl    F+4(%ebp,%ecx,4), %esi
    xorl    G+4(%ebp,%ecx,4), %esi
    andl    %ebx, %esi
    xorl    G+4(%ebp,%ecx,4), %esi
    addl    %esi, %eax
    addl    H+4(%ebp,%ecx,4), %eax
    addl    K+4(,%ecx,4), %eax
    addl    WT+4(%ebp,%ecx,4), %eax
    movl    D+4(%ebp,%ecx,4), %ebx
    addl    %eax, %ebx
    movl    %ebx, D+4(%ebp,%ecx,4)
    movl    %edx, %esi
    rorl    $9, %esi
    xorl    %edx, %esi
    rorl    $11, %esi
    xorl    %edx, %esi
    rorl    $2, %esi
    addl    %esi, %eax
    movl    %edx, %esi
    xorl    B+4(%ebp,%ecx,4), %esi
    andl    %esi, %edi
    xorl    B+4(%ebp,%ecx,4), %edi
    addl    %edi, %eax
    movl    %eax, WT+4(%ebp,%ecx,4)

    addl    $2, %ecx
    jnz     2b

    /* result = state + the window, which now holds h .. a in X[64..71]
       from EBP on (a is also in EAX, e in EBX); each word of the state is
       read before the same word of the result is written. */
    movl    STATE(%esp), %esi
    movl    RESULT(%esp), %edi
    addl    (%esi), %eax
    movl    %eax, (%edi)
    movl    B(%ebp), %eax
    addl    4(%esi), %eax
    movl    %eax, 4(%edi)
    movl    C(%ebp), %eax
    addl    8(%esi), %eax
    movl    %eax, 8(%edi)
    movl    D(%ebp), %eax
    addl    12(%esi), %eax
    movl    %eax, 12(%edi)
    addl    16(%esi), %ebx
    movl    %ebx, 16(%edi)
    movl    F(%ebp), %eax
    addl    20(%esi), %eax
    movl    %eax, 20(%edi)
    movl    G(%ebp), %eax
    addl    24(%esi), %eax
    movl    %eax, 24(%edi)
    movl    H(%ebp), %eax
    addl    28(%esi), %eax
    movl    %eax, 28(%edi)

    /* The frame held the message and the state. */
    xorl    %eax, %eax
    movw    %sp, %di
    movw    $FRAME / 4, %cx
    rep stosl

    addl    $FRAME, %esp
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl
