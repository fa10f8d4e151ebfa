// The lockout state file Vestrik.003: two 3-byte records, the configured
// lockout time and the pending lockout, each a length byte (0 to 2) and two
// characters. Example: five minutes, nothing pending = 02 30 35 02 30 30.
#include "src/lockout/lockout_file.h"

#include "src/config/file_names.h"
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace {

constexpr uint16_t pairSize = 2 * lockoutRecordSize;

// A record's text. A length byte above 2 gives no two-character text; such
// a record is read as "??", which is no minute count, so it keeps the
// machine locked (the countdown gives it the longest lockout) instead of
// being cut down to a value that might read "00".
TextView unreadableText() { return TEXT("??"); }

// The lockout time is never changed by the lock: a lockout-time record that
// held no readable text is kept as read and written back byte for byte.
uint8_t durationRecordAsRead[lockoutRecordSize];
bool durationRecordKept;

// DOS reports a write-protected disk when the data are written, not when an
// existing file is opened, and a kernel that buffers the write only at the
// commit or close (29): those errors count as "cannot be created".
bool isWriteRefusal(uint16_t error) {
    return error == dosError::accessDenied || error == dosError::writeProtected || error == dosError::writeFault ||
           error == dosError::failedOnCriticalError;
}

// The message is written in light grey on black, since the wipe before a
// lockout leaves black on black; the colours are then given back, so that
// the steps that follow draw as they would have.
void reportCreationFailure() {
    uint8_t previous = currentAttribute();
    setForeground(colour::lightGrey);
    setBackground(colour::black);
    writeLine(TEXT("Fehler beim Erzeugen der Datei."));
    waitForEnter();
    setForeground(static_cast<uint8_t>((previous & 0x0F) | ((previous & 0x80) ? 128 : 0)));
    setBackground(static_cast<uint8_t>((previous >> 4) & 0x07));
}

// The pair over the old one in place (a missing file created), the rest cut
// off, committed by the close. 0 or the error; a file that cannot be opened
// for writing gives 5.
uint16_t writePair(const uint8_t* pair) {
    RecordFile file;
    uint16_t result = openRecordFile(file, lockoutFileName, pairSize);
    if (result == dosError::fileNotFound) result = createRecordFile(file, lockoutFileName, pairSize);
    if (result != 0) return dosError::accessDenied;
    result = seekRecord(file, 0);
    if (result == 0) result = writeRecord(file, pair);
    if (result == 0) result = truncateRecordFile(file);
    // The close commits the pair: a refusal may only come now.
    return closeRecordFileAfter(file, result);
}

}  // namespace

void decodeLockoutRecord(const uint8_t* record, ShortString<2>& value) {
    if (record[0] > 2) {
        value.assign(unreadableText());
        return;
    }
    value.assign(TextView{record + 1, record[0]});
}

// The length byte, the characters, and zero in the bytes past the length.
void encodeLockoutRecord(const ShortString<2>& value, uint8_t* record) {
    record[0] = value.length;
    for (uint8_t i = 0; i < 2; ++i) record[1 + i] = i < value.length ? value.text[i] : 0;
}

void forgetLockoutRecords() { durationRecordKept = false; }

TextView assumedLockoutDuration() { return TEXT("99"); }

TextView noLockoutPending() { return TEXT("00"); }

void assumeLockoutState(LockoutState& state) {
    state.lockoutDuration.assign(assumedLockoutDuration());
    state.pendingLockout.assign(assumedLockoutDuration());
}

uint16_t readLockoutRecords(LockoutRecords& records) {
    // The last pair wins (or the error 100 when it is cut short).
    return readLastGroupOfFile(lockoutFileName, lockoutRecordSize, 2, FileOpening::reading, records.bytes, records.read);
}

LockoutReading ReadLockoutState(LockoutState& state) {
    LockoutRecords records;
    mustSucceed(readLockoutRecords(records));
    if (!records.read) return LockoutReading::Empty;
    decodeLockoutPair(records, state);
    durationRecordKept = records.bytes[0] > 2;
    for (uint16_t i = 0; i < lockoutRecordSize; ++i) durationRecordAsRead[i] = records.bytes[i];
    return LockoutReading::Read;
}

// The pair is written over the old one in a single 6-byte write, and only
// then is a longer file cut to 6 bytes: at every moment the file holds
// either the old state or the new one, never a torn or empty pair. Only a
// missing file is created.
// It is written under the installation's lock, so that it never meets a
// change of the configuration tool (Linux).
void WriteLockoutState(const LockoutState& state) {
    uint8_t pair[pairSize];
    encodeLockoutRecord(state.lockoutDuration, pair);
    if (durationRecordKept && sameText(state.lockoutDuration.view(), unreadableText()))
        for (uint16_t i = 0; i < lockoutRecordSize; ++i) pair[i] = durationRecordAsRead[i];
    encodeLockoutRecord(state.pendingLockout, pair + lockoutRecordSize);

    lockInstallation(true);
    uint16_t result = writePair(pair);
    unlockInstallation();
    if (isWriteRefusal(result)) {
        reportCreationFailure();
        return;
    }
    mustSucceed(result);
}
