// What every fuzz target of the file readers shares: a scratch directory
// for the process, the bytes of one input written into a file there, a run
// of system code on the simulated machine, and the checks' way to fail.
//
// A run that ends with the run-time error stop leaves its files open (the
// real program ends there and the operating system closes them); the
// harness closes what a run left open in the scratch directory, and tells
// how many that were, so that a target can demand none after a run that
// ended normally.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "src/base/types.h"
#include "tests/sim_runner/simulated_run.h"

namespace fuzz {

// From LLVMFuzzerInitialize: makes the process's scratch directory (removed
// at exit) and, unless the command line names one, puts the fuzzer's
// artifacts into the directory it was started in rather than the scratch
// directory, where a crash would leave them.
void initialize(int* argc, char*** argv);

// The scratch directory is the current one for the lifetime of an InScratch,
// which every test input opens first; the fuzzer's own file accesses
// between inputs see the directory it was started in.
struct InScratch {
    InScratch();
    ~InScratch();
};

// Removes every entry of the scratch directory.
void emptyScratchDirectory();

void writeFile(const char* name, const uint8_t* data, size_t size);
void writeFile(const char* name, const std::string& bytes);
// False when the file does not exist.
bool readFile(const char* name, std::string& bytes);

// How a run of system code went.
struct Outcome {
    bool returned;           // the body came back
    sim::ProgramEnded ended; // otherwise: how the program ended
    int filesLeftOpen;       // descriptors into the scratch directory after the run
};

// A fresh simulated machine (console started, program state cleared),
// `keys` queued, then `body` until it returns or the program ends.
Outcome run(const std::function<void()>& body, const std::string& keys = std::string());

// Reports a broken rule with the input's size and aborts, which makes the
// fuzzer keep the input.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "returned", "exit 100", "cold restart", "keys exhausted".
std::string describe(const Outcome& o);

// The text of a ShortString-like field, and a byte string for messages.
std::string textOf(TextView v);
std::string printable(const std::string& bytes, size_t limit = 96);

// What an append keeps of a file's old content: all of it, unless a
// character 26 among the last 128 bytes has no line end (CR or LF) after
// it; then everything before the first such character.
std::string keptForAppend(const std::string& old);

// Demands a normal end: returned, nothing left open.
void expectReturned(const Outcome& o, const char* what);
// Demands the run-time error stop with this number.
void expectRuntimeError(const Outcome& o, int code, const char* what);

}  // namespace fuzz
