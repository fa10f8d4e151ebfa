// The host's clock, delay and the end of a run. The clock is the system's
// real-time clock in local time, read through the C library (so that tools
// which fake the time for a program work on it too).
#include <errno.h>
#include <stdlib.h>
#include <time.h>

#include "src/platform/console.h"
#include "src/platform/host/terminal.h"
#include "src/platform/system.h"

namespace {

constexpr long nanosPerMilli = 1000 * 1000;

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
    return static_cast<int64_t>(now.tv_sec) * 1000 * nanosPerMilli + now.tv_nsec;
}

void sleepNanos(int64_t nanos) {
    struct timespec pause = {static_cast<time_t>(nanos / (1000 * nanosPerMilli)),
                             static_cast<long>(nanos % (1000 * nanosPerMilli))};
    nanosleep(&pause, nullptr);
}

// The countdown polls the clock in a loop until the second changes. A
// reading less than a millisecond after the previous one waits a
// millisecond first: the poll then costs next to no processor time, and a
// new second is still seen within about a millisecond.
int64_t previousReading = -1;

void paceClockReading() {
    int64_t now = monotonicNanos();
    if (previousReading >= 0 && now - previousReading < nanosPerMilli) {
        sleepNanos(nanosPerMilli);
        now = monotonicNanos();
    }
    previousReading = now;
}

}  // namespace

void readDate(TimeStamp& t) {
    long nanoseconds;
    struct tm local = localNow(nanoseconds);
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
}

void readTime(TimeStamp& t) {
    presentScreen();
    terminalCheck();
    paceClockReading();
    long nanoseconds;
    struct tm local = localNow(nanoseconds);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second (60) is shown as the 59th.
    t.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.hundredths = static_cast<uint16_t>(nanoseconds / (10 * nanosPerMilli));
}

void delay(uint16_t ms) {
    presentScreen();
    terminalCheck();
    if (ms == 0) return;
    // Keys typed meanwhile stay in the terminal's input queue.
    int64_t end = monotonicNanos() + static_cast<int64_t>(ms) * nanosPerMilli;
    for (;;) {
        int64_t left = end - monotonicNanos();
        if (left <= 0) return;
        sleepNanos(left);
        terminalCheck();  // a resize meanwhile
    }
}

void exitProgram(uint8_t code) {
    terminalFinish(code);
    exit(code);
}

// The host has no machine to restart: the run ends with exit status 250,
// which no run-time error uses.
void coldRestart() {
    terminalFinish(250);
    exit(250);
}
