// A whole run of the lock (vestrikMain) over data files with any content
// and any keys typed.
//
// Input: five files, each as a 2-byte length (low byte first; FFFF: the
// file is absent) and that many bytes, in the order Vestrik.001,
// Vestrik.002, Vestrik.003, Vestrik.004, Logbuch.log; whatever follows is
// typed on the keyboard. A length past the end of the input takes the rest.
//
// The rules checked: the run ends only in one of the lock's ways (exit code
// 0 after a granted access, 2 after a failed installation check, the run-time
// error stop 100 for a record file cut short, the cold restart after a
// denial, or waiting for a key when the typed ones have run out); the
// password and settings files are never changed; whenever the run got past
// the start-up lockout check, the lockout file holds two records with "00"
// pending; and the audit log begins with its old content, cut at an
// end-of-file mark of its last 128 bytes (a character 26 that no line end
// follows), followed by the program-start entry.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "src/control/main_flow.h"
#include "src/platform/system.h"
#include "tests/fuzz/harness.h"

namespace {

const char* const names[5] = {"Vestrik.001", "Vestrik.002", "Vestrik.003", "Vestrik.004", "Logbuch.log"};

struct File {
    bool present;
    std::string bytes;
};

std::string programStartEntry() {
    std::string top = std::string(4, ' ') + "\xDA" + std::string(27, '\xC4') + " Programmstart " +
                      std::string(26, '\xC4') + "\xBF ";
    std::string time = std::string(24, ' ') + "Mittwoch der 5.6.1996 um 8:05 Uhr";
    return "\r\n" + top + "\r\n" + time + "\r\n";
}

// Countdowns poll the clock a few times a second instead of a hundred.
void hurryClock(sim::Event e, uint32_t) {
    if (e == sim::Event::ClockRead) delay(990);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch inScratch;
    fuzz::emptyScratchDirectory();

    File files[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        size_t length = 0;
        if (at + 2 <= size) length = data[at] | (data[at + 1] << 8);
        at = at + 2 <= size ? at + 2 : size;
        files[i].present = length != 0xFFFF;
        if (!files[i].present) continue;
        if (length > size - at) length = size - at;
        files[i].bytes.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        fuzz::writeFile(names[i], files[i].bytes);
    }
    std::string keys(reinterpret_cast<const char*>(data + at), size - at);

    fuzz::Outcome o = fuzz::run(
        [] {
            sim::setObserver(hurryClock);
            vestrikMain();
        },
        keys);

    // VESTRIK_FUZZ_VERBOSE=1 tells how each run ended (for looking at seeds).
    static const bool verbose = getenv("VESTRIK_FUZZ_VERBOSE") != nullptr;
    if (verbose) fprintf(stderr, "run ended: %s, %zu key(s) left\n", fuzz::describe(o).c_str(), sim::keysLeft());

    bool installed = files[0].present && files[1].present && files[2].present;
    if (o.returned) fuzz::fail("vestrikMain returned");
    const sim::ProgramEnded& e = o.ended;
    bool stopped100 = e.ending == sim::Ending::Exit && e.code == 100;
    if (!installed) {
        if (e.ending != sim::Ending::Exit || e.code != 2)
            fuzz::fail("an installation without all three files ended with %s", fuzz::describe(o).c_str());
        return 0;
    }
    if (e.ending == sim::Ending::Exit && e.code != 0 && e.code != 100)
        fuzz::fail("the run ended with %s", fuzz::describe(o).c_str());

    for (int i = 0; i < 2; ++i) {
        std::string after;
        if (!fuzz::readFile(names[i], after) || after != files[i].bytes) fuzz::fail("%s was changed", names[i]);
    }

    std::string lockout;
    bool lockoutThere = fuzz::readFile("Vestrik.003", lockout);
    bool lockoutReadable = files[2].bytes.size() % 6 == 0;
    if (!stopped100 || lockoutReadable) {
        // Past the start-up check: two records, nothing pending. (A stop 100
        // from the password or settings file also comes after that check.)
        if (!lockoutThere || lockout.size() != 6 || lockout.compare(3, 3, "\x02" "00") != 0)
            fuzz::fail("after the run (%s) the lockout file is %s, not two records with \"00\" pending",
                       fuzz::describe(o).c_str(), fuzz::printable(lockout).c_str());
    } else if (!lockoutThere || lockout != files[2].bytes) {
        fuzz::fail("a lockout file cut short was changed before the stop");
    }

    std::string log;
    std::string start = fuzz::keptForAppend(files[4].present ? files[4].bytes : std::string()) + programStartEntry();
    if (!fuzz::readFile("Logbuch.log", log) || log.compare(0, start.size(), start) != 0)
        fuzz::fail("the audit log does not begin with its old content and the program-start entry: %s",
                   fuzz::printable(log.substr(0, 200)).c_str());
    return 0;
}
