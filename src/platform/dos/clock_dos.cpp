// Date, time and delays on a PC: the DOS clock for date and time; the BIOS
// tick counter and the interval timer for delays; the processor halted
// until the next interrupt for the wait on the clock.
#include "src/platform/dos/machine.h"
#include "src/platform/system_port.h"

namespace {
constexpr uint16_t biosDataSegment = 0x0040;
constexpr uint16_t tickCountOffset = 0x006C;
constexpr uint32_t ticksPerDay = 0x1800B0;  // the counter starts again at midnight
// The timer's input clock is 1193182 Hz; one BIOS tick is 65536 of its
// periods (about 54.9 ms).
constexpr uint32_t timerClocksPerTick = 65536;

uint32_t biosTicks() { return farRead32(biosDataSegment, tickCountOffset); }

uint32_t ticksSince(uint32_t start) {
    uint32_t now = biosTicks();
    return now >= start ? now - start : now + ticksPerDay - start;
}
}  // namespace

void portReadDate(TimeStamp& t) {
    Registers r{};
    r.ax = 0x2A00;  // CX year, DH month, DL day, AL day of week
    intcall(0x21, r);
    t.year = r.cx;
    t.month = r.dh();
    t.day = r.dl();
    t.dayOfWeek = r.al();
}

void portReadTime(TimeStamp& t) {
    Registers r{};
    r.ax = 0x2C00;  // CH hour, CL minute, DH second, DL hundredths
    intcall(0x21, r);
    t.hour = r.ch();
    t.minute = r.cl();
    t.second = r.dh();
    t.hundredths = r.dl();
}

// Counts the periods of the timer's input clock on counter 0, which counts
// down and starts again from 65536: by 1 per period in mode 2, by 2 in mode
// 3 (the BIOS's usual square wave, two passes per tick). The counter is
// read far more often than it passes once, so each step down between two
// readings is time gone by. The BIOS tick count (midnight wrap included) is
// the backstop should the loop ever be held up for a whole pass.
void portDelay(uint16_t ms) {
    uint32_t clocks = static_cast<uint32_t>(ms) * 1193u + static_cast<uint32_t>(ms) * 182u / 1000u;
    uint32_t stepsPerClock = timerMode0() == 3 ? 2 : 1;
    uint32_t target = clocks * stepsPerClock;
    uint32_t tickLimit = clocks / timerClocksPerTick + 2;
    uint32_t startTicks = biosTicks();
    uint16_t previous = timerCounter0();
    uint32_t counted = 0;
    while (counted < target) {
        uint16_t now = timerCounter0();
        counted += static_cast<uint16_t>(previous - now);
        previous = now;
        if (ticksSince(startTicks) >= tickLimit) break;
    }
}

// The DOS clock moves on only when the timer interrupt counts a BIOS tick:
// until the next interrupt the processor rests, and a new second is seen
// within the first tick of it.
void portAwaitClockChange(const TimeStamp&) { waitForInterrupt(); }
