// The start-up part of the lock of the running PC: finding one that is
// loaded already, unloading it, and staying resident. The linker script
// (resident.ld) puts this file after the resident part, so that its bytes
// go back to DOS when the program stays.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/dos/resident.h"

extern "C" {
// resident_hooks.S
extern uint8_t residentMultiplexId, residentHotkeyScan;
extern uint32_t residentIdleLimit;
extern uint16_t residentInDos[2];
extern uint16_t residentOld08[2], residentOld09[2], residentOld10[2], residentOld13[2], residentOld28[2],
    residentOld2F[2];
void residentInt08();
void residentInt09();
void residentInt10();
void residentInt13();
void residentInt28();
void residentInt2F();
// resident.ld: where the resident part's code ends, and where all of it.
extern char __residentCodeEnd[];
extern char __residentEnd[];
}
extern ResidentLockCalls residentCalls;

namespace {
struct Hook {
    uint8_t vector;
    void (*handler)();
    uint16_t* old;  // offset, segment
};
const Hook hooks[] = {
    {0x08, residentInt08, residentOld08}, {0x09, residentInt09, residentOld09}, {0x10, residentInt10, residentOld10},
    {0x13, residentInt13, residentOld13}, {0x28, residentInt28, residentOld28}, {0x2F, residentInt2F, residentOld2F},
};

uint16_t offsetOf(const void* p) { return nearAddress(p); }
uint16_t offsetOf(void (*f)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(f)); }

// Memory control blocks: 'M' or 'Z' (the last), the owner's PSP (0 free),
// the size in paragraphs after the block's own.
constexpr uint8_t lastBlock = 'Z';
uint16_t firstMemoryBlock() {
    Registers r{};
    r.ax = 0x5200;  // ES:BX the list of lists; the first block's segment before it
    uint16_t segment = dosCallReturningSegment(r);
    return farRead16(segment, static_cast<uint16_t>(r.bx - 2));
}
}  // namespace

uint16_t findResidentLock(bool& same) {
    same = false;
    Registers r{};
    r.ax = static_cast<uint16_t>(residentMultiplexId << 8);
    multiplexCall(r);
    if (r.al() != 0xFF || r.bx != 0x564C) return 0;
    uint16_t segment = r.dx;
    // The same build holds the same resident code, byte for byte.
    same = true;
    for (uint16_t at = 0x100; at < offsetOf(__residentCodeEnd) && same; ++at)
        same = farRead8(segment, at) == farRead8(programSegment(), at);
    return segment;
}

UnloadRefusal unloadResidentLock(uint16_t segment, uint8_t& vector) {
    for (const Hook& hook : hooks) {
        uint16_t atSegment, atOffset;
        interruptVector(hook.vector, atSegment, atOffset);
        if (atSegment != segment || atOffset != offsetOf(hook.handler)) {
            vector = hook.vector;
            return UnloadRefusal::vectorTaken;
        }
    }
    // Above the resident only free memory, this program's and its shell's.
    uint16_t own = programSegment();
    uint16_t shell = farRead16(own, 0x16);
    uint16_t block = firstMemoryBlock();
    for (int guard = 0; guard < 4096; ++guard) {
        uint8_t kind = farRead8(block, 0);
        uint16_t owner = farRead16(block, 1);
        if (block >= segment && owner != 0 && owner != own && owner != shell && owner != segment)
            return UnloadRefusal::programAbove;
        if (kind == lastBlock) break;
        block = static_cast<uint16_t>(block + farRead16(block, 3) + 1);
    }
    // The vectors as the resident found them, then its memory back to DOS.
    for (const Hook& hook : hooks) {
        uint16_t oldOffset = farRead16(segment, offsetOf(hook.old));
        uint16_t oldSegment = farRead16(segment, static_cast<uint16_t>(offsetOf(hook.old) + 2));
        setInterruptVector(hook.vector, oldSegment, oldOffset);
    }
    Registers r{};
    r.ax = 0x4900;
    dosCallWithExtraSegment(r, segment);
    return r.carry ? UnloadRefusal::notFreed : UnloadRefusal::none;
}

void stayResident(const ResidentSettings& settings) {
    residentHotkeyScan = settings.hotkeyScan;
    residentIdleLimit = settings.idleTicks;
    residentCalls = settings.calls;
    Registers r{};
    r.ax = 0x3400;  // ES:BX the InDOS flag
    residentInDos[1] = dosCallReturningSegment(r);
    residentInDos[0] = r.bx;

    for (const Hook& hook : hooks) {
        interruptVector(hook.vector, hook.old[1], hook.old[0]);
        setInterruptVector(hook.vector, programSegment(), offsetOf(hook.handler));
    }

    // The environment is not needed any more.
    uint16_t environment = farRead16(programSegment(), 0x2C);
    if (environment != 0) {
        r = Registers{};
        r.ax = 0x4900;
        dosCallWithExtraSegment(r, environment);
        farWrite16(programSegment(), 0x2C, 0);
    }

    r = Registers{};
    r.ax = 0x3100;
    r.dx = static_cast<uint16_t>((offsetOf(__residentEnd) + 15) / 16);  // the resident part's paragraphs
    intcall(0x21, r);
    for (;;) {
    }
}
