// The simulated machine for the tests (see sim.h).
#include "src/platform/sim/sim.h"

#include <deque>

#include "src/platform/console_port.h"
#include "src/platform/system_port.h"

namespace sim {
namespace {

// The state shared by the test's controls and the port functions. The time now is baseDays and
// baseMsOfDay plus elapsed; readings and delays move only elapsed.
struct Machine {
    std::deque<uint8_t> keys;
    std::function<void(Event, uint32_t)> observer;
    uint16_t initialCells[80 * 25];
    int initialColumn0 = 0;
    int initialRow0 = 0;
    // Virtual clock: days since 1970-01-01 (day 0) plus milliseconds into
    // the day.
    int64_t baseDays = 0;
    uint64_t baseMsOfDay = 0;
    uint64_t elapsed = 0;
    int beeps = 0;
    uint64_t delays = 0;
};

// Outlives each run, so what one test leaves stays for the next until resetMachine.
Machine machine;

void notify(Event e, uint32_t arg) {
    // Runs inside the port call that raised the event, so a ProgramEnded thrown by the observer
    // ends the run there.
    if (machine.observer) machine.observer(e, arg);
}

// Years are counted from March, which puts the leap day last: 1970-01-01 becomes year 1969, day
// 306, in era 4, and 4 * 146097 + 135080 - 719468 gives 0.
int64_t daysFromCivil(int y, int m, int d) {
    // Howard Hinnant's days-from-civil algorithm.
    y -= m <= 2;
    // Division truncates toward zero; taking off 399 first rounds negative years down, so yoe
    // stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based year.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days, so that the last day of a leap year does not count
    // as the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp 0 is March; 10 and 11 are January and February, which belong to the next calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

void now(int64_t& days, uint64_t& msOfDay) {
    uint64_t total = machine.baseMsOfDay + machine.elapsed;
    // Time past midnight carries into the date: 86399990 ms plus 10 gives the next day at 0 ms.
    days = machine.baseDays + static_cast<int64_t>(total / 86400000u);
    msOfDay = total % 86400000u;
}

}  // namespace

void resetMachine() {
    machine.keys.clear();
    machine.observer = nullptr;
    for (auto& c : machine.initialCells) c = static_cast<uint16_t>(' ' | (7 << 8));
    machine.initialColumn0 = 0;
    machine.initialRow0 = 0;
    machine.beeps = 0;
    machine.delays = 0;
    setClock(1996, 6, 5, 8, 5, 0, 0);
}

void setClock(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    machine.baseDays = daysFromCivil(year, month, day);
    machine.baseMsOfDay = ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000u +
                          static_cast<uint64_t>(hundredths) * 10u;
    // Only the elapsed time starts again; the sum of delays and the count of beeps run on.
    machine.elapsed = 0;
}

uint64_t elapsedMs() { return machine.elapsed; }

void pushKeys(const std::string& bytes) {
    // A string built from a plain literal ends at its first 0, so an extended key needs a string
    // of explicit length, or pushKey.
    for (char c : bytes) machine.keys.push_back(static_cast<uint8_t>(c));
}
void pushKey(uint8_t key) { machine.keys.push_back(key); }
size_t keysLeft() { return machine.keys.size(); }

void setObserver(std::function<void(Event, uint32_t)> observer) { machine.observer = std::move(observer); }

void setInitialScreen(const uint16_t* cells, int column0, int row0) {
    for (int i = 0; i < 80 * 25; ++i) machine.initialCells[i] = cells[i];
    machine.initialColumn0 = column0;
    machine.initialRow0 = row0;
}

int beeps() { return machine.beeps; }
uint64_t totalDelayMs() { return machine.delays; }

bool runUntilEnd(const std::function<void()>& body, ProgramEnded& ended) {
    try {
        body();
        return true;
    } catch (const ProgramEnded& e) {
        ended = e;
        return false;
    }
}

}  // namespace sim

// --- the platform operations -------------------------------------------------------

void portConsoleStart(uint16_t* cells, int* column0, int* row0) {
    for (int i = 0; i < 80 * 25; ++i) cells[i] = sim::machine.initialCells[i];
    *column0 = sim::machine.initialColumn0;
    *row0 = sim::machine.initialRow0;
}

void portPresent(const uint16_t*, int, int, bool, bool) {}

void portBeep() {
    ++sim::machine.beeps;
    sim::notify(sim::Event::Beep, 0);
}

KeyRead portReadKey(uint8_t& key) {
    // The code -1 lies outside the 0 to 255 an exit can give. Throwing here ends a run that would
    // otherwise wait for a key forever.
    if (sim::machine.keys.empty()) throw sim::ProgramEnded{sim::Ending::KeysExhausted, -1};
    key = sim::machine.keys.front();
    // Removed before the observer is told, so keysLeft no longer counts this key and the observer
    // may push further ones.
    sim::machine.keys.pop_front();
    sim::notify(sim::Event::KeyRead, key);
    return KeyRead::Key;
}

void portDisableBreak() {}

// Unlike portReadTime, takes no virtual time and raises no event.
void portReadDate(TimeStamp& t) {
    int64_t days;
    uint64_t ms;
    sim::now(days, ms);
    int y, m, d;
    sim::civilFromDays(days, y, m, d);
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(m);
    t.day = static_cast<uint16_t>(d);
    // 1970-01-01 (day 0) was a Thursday.
    t.dayOfWeek = static_cast<uint16_t>(((days % 7) + 7 + 4) % 7);
}

void portReadTime(TimeStamp& t) {
    // Every reading takes 10 ms of virtual time, so a poll of the clock
    // always comes to an end.
    sim::machine.elapsed += 10;
    int64_t days;
    uint64_t ms;
    sim::now(days, ms);
    t.hour = static_cast<uint16_t>(ms / 3600000u);
    t.minute = static_cast<uint16_t>(ms / 60000u % 60);
    t.second = static_cast<uint16_t>(ms / 1000u % 60);
    t.hundredths = static_cast<uint16_t>(ms / 10u % 100);
    sim::notify(sim::Event::ClockRead, 0);
}

// Returns at once; only the virtual clock moves on.
void portDelay(uint16_t ms) {
    sim::machine.elapsed += ms;
    sim::machine.delays += ms;
    sim::notify(sim::Event::Delay, ms);
}

// The virtual clock moves on with every reading: nothing to wait for.
void portAwaitClockChange(const TimeStamp&) {}

void portExitProgram(uint8_t code, RunEnd end, TextView) {
    throw sim::ProgramEnded{sim::Ending::Exit, code, end == RunEnd::granted};
}

void portColdRestart() { throw sim::ProgramEnded{sim::Ending::ColdRestart, 250}; }
