// The drawing cost of the lockout pieces on the simulated machine, where
// waits cost nothing: what a step adds to the time the countdown and the
// wipe would take on a machine of this speed. The clock is moved on by one
// second at every reading, so that each step polls only once.
//   BM_BoxMinute         a "01" countdown: the lockout screen and 60 steps
//                        in the box (time per step);
//   BM_RandomPlaceMinutes a "03" countdown: the box minute and 120 steps on
//                        a cleared screen at random places (time per step);
//   BM_WipeScreen        one wipe (12 row pairs); its 970 ms of waiting are
//                        virtual here, and the counter `waited_ms` shows them;
//   BM_LockoutFileWrite  one write of the lockout file over the old pair
//                        (open, one 6-byte write, truncate, flush, close).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "tests/sim_runner/simulated_run.h"
#include "bench/scratch.h"
#include "src/screen/screen.h"
#include "src/platform/system.h"

namespace {

ShortString<2> value(const char* text) {
    ShortString<2> s;
    s.assign(TextView{reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(std::char_traits<char>::length(text))});
    return s;
}

void freshScreen() {
    sim::reset();
    consoleStart(stopForWantOfKeys);
    setForeground(0);
    setBackground(0);
    clearScreen();
}

void countdown(const char* pending) {
    RunCountdown(value(pending), TEXT("       Der Computer wird nach Ablauf der Zeit selbstständig neu gestartet."),
                 TEXT("       Eine erneute Paßworteingabe ist erst nach Ablauf der Zeit möglich."));
}

// Every clock reading sees the next second.
void tickEveryReading() {
    static int tick;
    tick = 0;
    sim::setObserver([](sim::Event e, uint32_t) {
        if (e != sim::Event::ClockRead) return;
        ++tick;
        sim::setClock(1996, 6, 5, 8 + tick / 3600 % 12, tick / 60 % 60, tick % 60);
    });
}

void BM_BoxMinute(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        freshScreen();
        tickEveryReading();
        state.ResumeTiming();
        countdown("01");
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_BoxMinute)->Unit(benchmark::kMicrosecond);

void BM_RandomPlaceMinutes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        freshScreen();
        tickEveryReading();
        state.ResumeTiming();
        countdown("03");
    }
    state.SetItemsProcessed(state.iterations() * 180);
}
BENCHMARK(BM_RandomPlaceMinutes)->Unit(benchmark::kMicrosecond);

void BM_WipeScreen(benchmark::State& state) {
    freshScreen();
    uint64_t before = sim::totalDelayMs();
    for (auto _ : state) WipeScreen();
    state.counters["waited_ms"] = static_cast<double>(sim::totalDelayMs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WipeScreen)->Unit(benchmark::kMicrosecond);

void BM_LockoutFileWrite(benchmark::State& state) {
    Scratch scratch;
    freshScreen();
    {
        std::ofstream out("Vestrik.003", std::ios::binary);
        out << std::string("\x02" "05" "\x02" "00", 6);
    }
    LockoutState s;
    s.lockoutDuration = value("05");
    s.pendingLockout = value("05");
    for (auto _ : state) WriteLockoutState(s);
}
BENCHMARK(BM_LockoutFileWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
