// The password file Vestrik.001 with any content. A size that is a multiple
// of 256 gives the last record's text (at most 255 characters, the length
// byte's count) as the stored password, or an empty one for an empty file;
// any other size ends in the run-time error stop 100. The file is only
// read, never changed.
#include <string.h>

#include "src/config/config.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch inScratch;
    fuzz::emptyScratchDirectory();
    fuzz::writeFile("Vestrik.001", data, size);
    std::string before(reinterpret_cast<const char*>(data), size);

    fuzz::Outcome o = fuzz::run([] { readPasswordFile(); });

    if (size % passwordRecordSize != 0) {
        fuzz::expectRuntimeError(o, 100, "password file cut short");
    } else {
        fuzz::expectReturned(o, "whole password records");
        std::string expected;
        if (size > 0) {
            const uint8_t* last = data + size - passwordRecordSize;
            expected.assign(reinterpret_cast<const char*>(last + 1), last[0]);
        }
        std::string got = fuzz::textOf(storedPassword.view());
        if (got != expected)
            fuzz::fail("stored password %s, expected the last record's %s", fuzz::printable(got).c_str(),
                       fuzz::printable(expected).c_str());
    }

    std::string after;
    if (!fuzz::readFile("Vestrik.001", after) || after != before)
        fuzz::fail("the password file was changed by reading it");
    return 0;
}
