// The journal review after a correct password, with a journal of 10,000
// entries, on the simulated machine over the real host files:
//   BM_ReviewUntilHeader  from the start of the granted path (right after
//                         the correct Enter) to the header on screen, that
//                         is, to the wait for Enter;
//   BM_ReviewWithEmptying the same plus Enter and emptying the journal.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/config/config.h"
#include "src/control/main_flow.h"
#include "src/platform/console.h"
#include "tests/sim_runner/simulated_run.h"
#include "bench/scratch.h"
#include "src/records/records.h"
#include "src/platform/system.h"

namespace {

constexpr int entries = 10000;

std::string journalText() {
    std::string j;
    char line[64];
    for (int n = 0; n < entries; ++n) {
        std::snprintf(line, sizeof line, " Montag der 4.3.1996 um %2d:%02d Uhr     \r\n", n / 60 % 24, n % 60);
        j += line;
    }
    return j;
}

void writeJournal(const std::string& text) {
    std::ofstream out("Vestrik.004", std::ios::binary | std::ios::trunc);
    out << text;
}

void freshRun(const char* keys) {
    sim::reset();
    consoleStart(stopForWantOfKeys);
    clearProgramState();
    settings.journalReview.assign(TEXT("1"));
    sim::pushKeys(keys);
}

void BM_ReviewUntilHeader(benchmark::State& state) {
    Scratch scratch;
    writeJournal(journalText());
    for (auto _ : state) {
        state.PauseTiming();
        freshRun("");
        std::remove("Logbuch.log");
        state.ResumeTiming();
        sim::ProgramEnded ended{};
        bool returned = sim::runUntilEnd([] { GrantAccess(); }, ended);
        if (returned || ended.ending != sim::Ending::KeysExhausted) state.SkipWithError("did not wait for Enter");
        benchmark::DoNotOptimize(ended);
    }
    state.counters["lines"] = entries;
}
BENCHMARK(BM_ReviewUntilHeader)->Unit(benchmark::kMillisecond);

void BM_ReviewWithEmptying(benchmark::State& state) {
    Scratch scratch;
    const std::string text = journalText();
    for (auto _ : state) {
        state.PauseTiming();
        writeJournal(text);
        freshRun("\r");
        std::remove("Logbuch.log");
        state.ResumeTiming();
        sim::ProgramEnded ended{};
        sim::runUntilEnd([] { GrantAccess(); }, ended);
        if (ended.ending != sim::Ending::Exit || ended.code != 0) state.SkipWithError("did not end with 0");
    }
}
BENCHMARK(BM_ReviewWithEmptying)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
