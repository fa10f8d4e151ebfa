// The host's clock, delay and the end of a run. The clock is the system's
// real-time clock in local time, read through the C library (so that tools
// which fake the time for a program work on it too).
#include <stdlib.h>
#include <time.h>

#include "src/platform/host/terminal.h"
#include "src/platform/system_port.h"

namespace {

constexpr long nanosPerMilli = 1000 * 1000;
constexpr long nanosPerSecond = 1000 * nanosPerMilli;

struct tm localNow(long& nanoseconds) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    nanoseconds = now.tv_nsec;
    return local;
}

int64_t monotonicNanos() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * nanosPerSecond + now.tv_nsec;
}

// Cut short by a signal (a resize) it returns early.
void sleepNanos(int64_t nanos) {
    struct timespec pause = {static_cast<time_t>(nanos / nanosPerSecond), static_cast<long>(nanos % nanosPerSecond)};
    nanosleep(&pause, nullptr);
}

}  // namespace

void portReadDate(TimeStamp& t) {
    long nanoseconds;
    struct tm local = localNow(nanoseconds);
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
}

void portReadTime(TimeStamp& t) {
    long nanoseconds;
    struct tm local = localNow(nanoseconds);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second (60) is shown as the 59th.
    t.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.hundredths = static_cast<uint16_t>(nanoseconds / (10 * nanosPerMilli));
}

void portDelay(uint16_t ms) {
    // Keys typed meanwhile stay in the terminal's input queue.
    int64_t end = monotonicNanos() + static_cast<int64_t>(ms) * nanosPerMilli;
    for (;;) {
        terminalCheck();  // a resize before or during the wait
        int64_t left = end - monotonicNanos();
        if (left <= 0) return;
        sleepNanos(left);
    }
}

// One sleep up to the next full second of the clock: a step of the
// countdown wakes the program once. A local time differs from the system
// clock by whole minutes, so its seconds change at the same instants.
void portAwaitClockChange(const TimeStamp&) {
    terminalCheck();
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    sleepNanos(nanosPerSecond - now.tv_nsec);
}

void portExitProgram(uint8_t code, RunEnd, TextView report) {
    terminalFinish(report);
    exit(code);
}

// The host has no machine to restart: the run ends with exit status 250,
// which no run-time error uses.
void portColdRestart() {
    terminalFinish(TextView{nullptr, 0});
    exit(250);
}
