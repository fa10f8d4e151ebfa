// Runs cut off at a file operation: the cut points (defined in
// configuration_change_test.cpp, where the test binary's wrapped C library
// calls count the operations that change the disk and end the process just
// before the one the test names) and what the tests that cut runs share:
// the scratch folder's files read and laid out, and a run in a child cut
// off before its operation `limit`.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/unit/fixture.h"

namespace cut {
extern int limit;          // operations allowed before the cut; -1: never cut
extern int done;           // operations made so far
extern bool dosRename;     // a rename over a file as DOS does it: delete, then rename
extern bool tearWrite;     // a write that is cut off has written half of its bytes
extern int failingRename;  // this rename (from 0) fails with EACCES
extern int renames;
constexpr int cutStatus = 77;
}  // namespace cut

namespace cutoff {

using Files = std::map<std::string, std::string>;

// The files of the current folder, by name.
inline Files onDisk() {
    Files f;
    for (const auto& e : std::filesystem::directory_iterator("."))
        f[e.path().filename().string()] = fixture::readFile(e.path().filename().string());
    return f;
}

// The current folder holding exactly these files.
inline void layOut(const Files& files) {
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    for (const auto& f : files) fixture::writeFile(f.first, f.second);
}

// Runs `work` in a child cut off before its operation `limit`; true when it
// was cut off there, false when it got through first (`status` its result).
inline bool runCutOff(const std::function<int()>& work, int limit, int& status) {
    pid_t child = fork();
    if (child == 0) {
        cut::limit = limit;
        cut::done = 0;
        cut::renames = 0;
        _exit(work());
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return status == cut::cutStatus;
}

}  // namespace cutoff
