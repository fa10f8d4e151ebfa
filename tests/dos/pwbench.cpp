// PWBENCH.COM, a benchmark helper. PWBENCH COUNT times the lock's
// comparison of one 21-key entry with a hashed password of COUNT rounds
// and writes PWBENCH.TXT: the BIOS ticks and timer clocks before and after,
// whether the entry opened, then what VSETUP would pick as its count on
// this PC. PWBENCH 0 N times N bare compressions of SHA-256 instead (the
// platform's, sha256_port.h) and writes the ticks and clocks before and
// after alone.
#include "src/config/password_form.h"
#include "src/entry/entry.h"
#include "src/platform/dos/machine.h"
#include "src/platform/sha256_port.h"
#include "src/platform/system.h"
#include "tests/shared/number_report.h"
#include "tools/setup/password_store.h"

namespace {

PasswordCode entered;
PasswordCode stored;
uint32_t state[8];
uint32_t words[16];

void reportTimer() {
    uint32_t ticks;
    uint16_t clocks;
    timerReading(ticks, clocks);
    reportNumber(ticks);
    reportNumber(clocks);
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint32_t count = commandNumber(0);
    if (count == 0) {
        uint32_t compressions = commandNumber(1);
        for (int i = 0; i < 16; ++i) words[i] = 0x01010101u * static_cast<uint32_t>(i);
        reportTimer();
        // Each compression's result is the next one's state, so none can be
        // left out.
        for (uint32_t i = 0; i < compressions; ++i) portSha256Compress(state, words, state);
        reportTimer();
        writeReportAndExit("PWBENCH.TXT");
    }
    uint8_t salt[passwordSaltBytes] = {};
    for (int k = 0; k < 21; ++k) appendKeyCode(entered, 'b');  // 84 digits, the longest entry
    hashPasswordCode(TEXT("1"), count, salt, stored);
    reportTimer();
    bool opened = passwordAccepted(entered, stored);
    reportTimer();
    reportNumber(opened ? 1 : 0);
    reportNumber(defaultPasswordIterations());
    writeReportAndExit("PWBENCH.TXT");
}
