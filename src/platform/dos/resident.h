// The resident lock of the running PC (VLOCK.COM) on DOS: what its resident
// part (resident_dos.cpp, resident_hooks.S) and its start-up part
// (resident_setup_dos.cpp, dropped once the program stays resident) share.
//
// The start-up part hooks the interrupts, gives DOS back all but the
// resident part and stays; from then on the hooks watch the keyboard and the
// timer, and when the lock was asked for and DOS may be called they run the
// lock (residentRun) on the resident's own stack: the program's DOS state
// and screen saved, the lock's own set, the calls the program gave
// (ResidentLockCalls) run, everything put back.
#pragma once
#include <stdint.h>

// The lock the program runs (the control layer's, handed down by the
// entry): `begin` once a lock, then `lock` until it returns; after a
// run-time error stop `lock` is called again.
struct ResidentLockCalls {
    void (*begin)();
    void (*lock)();
};

// What the start-up part sets before the program stays resident.
struct ResidentSettings {
    uint8_t hotkeyScan;  // the scan code of the key pressed with Ctrl+Alt
    uint32_t idleTicks;  // timer ticks without a key before the lock; 0 none
    ResidentLockCalls calls;
};

// --- the start-up part (resident_setup_dos.cpp) --------------------------------------------
// How the resident of the same program is found: the segment of the one
// that answers the installation check, 0 when none does; `same` is false
// when the one that answers is another build.
uint16_t findResidentLock(bool& same);

// Why an unload was refused.
enum class UnloadRefusal : uint8_t { none, vectorTaken, programAbove, notFreed };
// Unloads the resident at `segment` when it is the last resident program:
// every vector it hooked still leads to it (else `vector` names the first
// that does not), and no memory above it belongs to a program other than
// this one and the shell that started it.
UnloadRefusal unloadResidentLock(uint16_t segment, uint8_t& vector);

// Hooks the interrupts with `settings`, gives back the environment and all
// memory past the resident part, and ends the program so that the
// resident part stays (INT 21h 31h). Does not return.
[[noreturn]] void stayResident(const ResidentSettings& settings);
