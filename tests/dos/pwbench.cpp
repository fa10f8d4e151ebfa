// PWBENCH.COM, a benchmark helper: PWBENCH COUNT times the lock's comparison
// of one 21-key entry with a hashed password of COUNT rounds and writes
// PWBENCH.TXT: the BIOS ticks and timer clocks before and after, then what
// VSETUP would pick as its count on this PC.
#include "src/config/password_form.h"
#include "src/entry/entry.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/number_report.h"
#include "tools/setup/password_store.h"

namespace {

PasswordCode entered;
PasswordCode stored;

}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint32_t count = commandNumber(0);
    uint8_t salt[passwordSaltBytes] = {};
    for (int k = 0; k < 21; ++k) appendKeyCode(entered, 'b');  // 84 digits, the longest entry
    hashPasswordCode(TEXT("1"), count, salt, stored);
    uint32_t ticks;
    uint16_t clocks;
    timerReading(ticks, clocks);
    reportNumber(ticks);
    reportNumber(clocks);
    bool opened = passwordAccepted(entered, stored);
    timerReading(ticks, clocks);
    reportNumber(ticks);
    reportNumber(clocks);
    reportNumber(opened ? 1 : 0);
    reportNumber(defaultPasswordIterations());
    writeReportAndExit("PWBENCH.TXT");
}
