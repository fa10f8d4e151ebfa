// The lockout state file Vestrik.003 with any content, read by
// ReadLockoutState and then, on a fresh machine, by the check at every
// start (ResumeInterruptedLockout).
//
// Reading: a size that is a multiple of 6 gives the last pair, and an
// empty file leaves the values held before; any other size ends in the
// run-time error stop 100. Each value has at most 2 characters; a record
// whose length byte is above 2 never reads as "00", so a damaged mark
// cannot end a lockout. The reading changes nothing in the file.
//
// The start-up check: with a size that is no multiple of 6 it ends with the
// error 100 before it has written anything. Otherwise it runs whatever
// countdown is pending (at most 99 minutes of the virtual clock, no key
// read), returns with a clear light-grey-on-black screen, and leaves the
// file as exactly two records: the lockout time it read, and "00".
#include <string.h>

#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "tests/fuzz/harness.h"

namespace {

// What a well-formed record says; false for a length byte above 2.
bool recordText(const uint8_t* record, std::string& text) {
    if (record[0] > 2) return false;
    text.assign(reinterpret_cast<const char*>(record + 1), record[0]);
    return true;
}

void checkValue(const char* field, const ShortString<2>& value, const uint8_t* record) {
    if (value.length > 2) fuzz::fail("%s holds %d characters", field, value.length);
    std::string got = fuzz::textOf(value.view());
    std::string expected;
    if (recordText(record, expected)) {
        if (got != expected)
            fuzz::fail("%s is %s, the last pair says %s", field, fuzz::printable(got).c_str(),
                       fuzz::printable(expected).c_str());
    } else if (got == "00") {
        fuzz::fail("%s reads as \"00\" from a record whose length byte is %d", field, record[0]);
    }
}

void checkReading(const uint8_t* data, size_t size) {
    LockoutState state;
    state.lockoutDuration.assign(TEXT("ab"));
    state.pendingLockout.assign(TEXT("cd"));
    fuzz::Outcome o = fuzz::run([&state] { ReadLockoutState(state); });

    if (size % (2 * lockoutRecordSize) != 0) {
        fuzz::expectRuntimeError(o, 100, "lockout file with a pair cut short");
        return;
    }
    fuzz::expectReturned(o, "lockout file of whole pairs");
    if (size == 0) {
        if (fuzz::textOf(state.lockoutDuration.view()) != "ab" || fuzz::textOf(state.pendingLockout.view()) != "cd")
            fuzz::fail("an empty lockout file replaced the values held before");
        return;
    }
    const uint8_t* pair = data + size - 2 * lockoutRecordSize;
    checkValue("lockoutDuration", state.lockoutDuration, pair);
    checkValue("pendingLockout", state.pendingLockout, pair + lockoutRecordSize);
}

// Each clock reading moves the virtual clock on by most of a second, so a
// countdown polls the clock a few times a second instead of a hundred.
void hurryClock(sim::Event e, uint32_t) {
    if (e == sim::Event::ClockRead) delay(990);
}

void checkStartUp(const uint8_t* data, size_t size, const std::string& before) {
    fuzz::Outcome o = fuzz::run([] {
        sim::setObserver(hurryClock);
        ResumeInterruptedLockout();
    });
    std::string after;
    bool there = fuzz::readFile("Vestrik.003", after);

    if (size % (2 * lockoutRecordSize) != 0) {
        fuzz::expectRuntimeError(o, 100, "start-up check of a lockout file with a pair cut short");
        if (!there || after != before) fuzz::fail("the failed start-up check changed the lockout file");
        return;
    }
    fuzz::expectReturned(o, "start-up check of a lockout file of whole pairs");
    if (sim::keysLeft() != 0) fuzz::fail("keys were left unread");
    if (!there || after.size() != 2 * lockoutRecordSize)
        fuzz::fail("after the start-up check the lockout file holds %zu bytes, not two records", after.size());
    const uint8_t* written = reinterpret_cast<const uint8_t*>(after.data());
    std::string duration, pending;
    // A lockout-time record without a readable text is written back as it
    // was read, byte for byte; every other record the lock writes is readable.
    const uint8_t* readDuration = size > 0 ? data + size - 2 * lockoutRecordSize : nullptr;
    bool durationKept = readDuration != nullptr && readDuration[0] > 2;
    if (durationKept) {
        if (memcmp(written, readDuration, lockoutRecordSize) != 0)
            fuzz::fail("an unreadable lockout time was not written back unchanged: %s", fuzz::printable(after).c_str());
    } else if (!recordText(written, duration)) {
        fuzz::fail("the start-up check wrote a record with a length byte above 2: %s", fuzz::printable(after).c_str());
    }
    if (!recordText(written + lockoutRecordSize, pending))
        fuzz::fail("the start-up check wrote a pending record with a length byte above 2: %s",
                   fuzz::printable(after).c_str());
    if (pending != "00") fuzz::fail("the start-up check left %s pending", fuzz::printable(pending).c_str());
    if (size > 0) {
        // The lockout time is written back as it was read.
        std::string read;
        if (recordText(data + size - 2 * lockoutRecordSize, read) && read != duration)
            fuzz::fail("lockout time %s written back as %s", fuzz::printable(read).c_str(),
                       fuzz::printable(duration).c_str());
    }
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            if (sim::charAt(column, row) != ' ' || sim::attrAt(column, row) != 0x07)
                fuzz::fail("after the start-up check the screen is not clear at (%d,%d)", column, row);
    if (currentAttribute() != 0x07) fuzz::fail("the start-up check left attribute %02X", currentAttribute());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch inScratch;
    fuzz::emptyScratchDirectory();
    fuzz::writeFile("Vestrik.003", data, size);
    std::string before(reinterpret_cast<const char*>(data), size);

    checkReading(data, size);
    std::string after;
    if (!fuzz::readFile("Vestrik.003", after) || after != before)
        fuzz::fail("the lockout file was changed by reading it");

    checkStartUp(data, size, before);
    return 0;
}
