// What goes into the three files, and writing them as one change.
#include "tools/setup/setup_run.h"

namespace setup {

// 0, or the error; `made` says whether the file was made (else its
// creation failed).
static uint16_t writeRecords(const char* name, uint16_t recordSize, const uint8_t* bytes, uint16_t count,
                             bool& made) {
    RecordFile file;
    // A work file, made new, never through a link. The password file is
    // its owner's alone: its codes give the password back.
    uint16_t error = createNewRecordFile(file, name, recordSize,
                                         recordSize == passwordRecordSize ? NewFileReaders::ownerOnly
                                                                           : NewFileReaders::usual);
    made = error == 0;
    if (error != 0) return error;
    for (uint16_t i = 0; i < count && error == 0; ++i) error = writeRecord(file, bytes + i * recordSize);
    return closeRecordFileAfter(file, error);
}

static uint16_t writeNewFile(int i, bool& made) {
    uint16_t error;
    if (i == 0) {
        passwordFileBytes(newPassword, recordBytes);
        error = writeRecords(newFileNames[0], passwordRecordSize, recordBytes, 1, made);
    } else if (i == 1) {
        settingsFileBytes(texts, recordBytes);
        error = writeRecords(newFileNames[1], settingsRecordSize, recordBytes, settingsRecordCount, made);
    } else {
        lockoutFileBytes(texts, recordBytes);
        error = writeRecords(newFileNames[2], lockoutRecordSize, recordBytes, 2, made);
    }
    forgetSecret(recordBytes, sizeof recordBytes);
    return error;
}

[[noreturn]] void writeFailed(Message& m) {
    m.end();
    bool earlierFiles = !isMissingFileError(passwordError) || !isMissingFileError(settingsError) ||
                        !isMissingFileError(lockoutError);
    sayError(earlierFiles ? CTEXT("Nichts geändert: die bisherigen Dateien gelten weiter.")
                          : CTEXT("Nichts geschrieben."));
    finish(exitFileError);
}

// The new files under their work names, then all three put in place as one
// change (configuration_change.h): a run cut off at any instant leaves
// either the old files or the new ones, once the next run has finished it.
void writeInstallation() {
    for (int i = 0; i < installationFileCount; ++i) {
        bool made;
        uint16_t error = writeNewFile(i, made);
        if (error != 0) {
            Message m(printError);
            addFileFailure(m, error, made ? CTEXT(" beim Schreiben von ") : CTEXT(" beim Anlegen von "), newFileNames[i]);
            discardNewFiles();
            writeFailed(m);
        }
    }
    int failed;
    bool undone;
    uint16_t error = replaceInstallation(failed, undone);
    if (error == 0) return;
    Message m(printError);
    addFileFailure(m, error, CTEXT(" beim Ersetzen von "), installedFileNames[failed]);
    if (undone) writeFailed(m);
    m.end();
    m.add(CTEXT("Achtung: die Änderung ist nur zum Teil geschehen; der nächste Aufruf, der die "
               "Dateien ändert, oder die Sperre führt sie zu Ende oder nimmt sie zurück."));
    m.end();
    finish(exitFileError);
}

// --- what goes into the files ------------------------------------------------------------

void composeTexts() {
    for (int s = 0; s < settingLockout; ++s) {
        if (options.given[s] || settingsError != 0)
            settingText(static_cast<Setting>(s), options.value[s], texts.settings[s]);
        else
            texts.settings[s] = existingSettings[s];
    }
    texts.settings[settingsRecordCount - 1].clear();

    // The lockout time: the option's, else the record as it was, else (an
    // empty file) the time the lock assumes for it, else the default.
    ShortString<2> text;
    if (options.given[settingLockout] || (!existingLockout.read && lockoutError != 0)) {
        settingText(settingLockout, options.value[settingLockout], text);
        encodeLockoutRecord(text, texts.durationRecord);
    } else if (existingLockout.read) {
        for (uint16_t i = 0; i < lockoutRecordSize; ++i) texts.durationRecord[i] = existingLockout.bytes[i];
    } else {
        text.assign(assumedLockoutDuration());
        encodeLockoutRecord(text, texts.durationRecord);
    }
    // The pending mark is never changed.
    if (existingLockout.read) {
        for (uint16_t i = 0; i < lockoutRecordSize; ++i)
            texts.pendingRecord[i] = existingLockout.bytes[lockoutRecordSize + i];
    } else {
        text.assign(noLockoutPending());
        encodeLockoutRecord(text, texts.pendingRecord);
    }
}

static void warn(const char* text) {
    Message m(printError);
    m.add(CTEXT("Hinweis: "));
    m.add(text);
    m.end();
}

void warnings(uint16_t keys) {
    if (options.keepPassword) {
        if (storedPasswordDamaged(newPassword))
            warn(CTEXT("das behaltene Paßwort ist beschädigt; keine Eingabe paßt dazu."));
    } else if (keys == maxPasswordKeys) {
        warn(CTEXT("bei 21 Tastenanschlägen endet die Eingabe an der Sperre mit dem letzten von selbst, "
                  "ohne Enter."));
    }
    if (newPassword.length == 0) warn(CTEXT("das Paßwort ist leer; an der Sperre öffnet Enter allein."));

    Settings decoded;
    decodeSettingsTexts(texts.settings, decoded);
    if (decoded.bannerColor == 0) warn(CTEXT("Bannerfarbe 0 ist schwarz; das Banner ist auf dem schwarzen Hintergrund unsichtbar."));
    if (decoded.promptColor == 0)
        warn(CTEXT("Eingabefarbe 0 ist schwarz; Paßwortzeile und Titel sind unsichtbar."));
    else if (decoded.promptColor == decoded.bannerColor % 8)
        warn(CTEXT("Titeltext und Hintergrund der Titelzeile haben dieselbe Farbe; der Titel ist unsichtbar."));
    ShortString<2> pending;
    decodeLockoutRecord(texts.pendingRecord, pending);
    if (!sameText(pending.view(), noLockoutPending()))
        warn(CTEXT("eine Sperre steht aus; sie läuft beim nächsten Start ab."));
}

}  // namespace setup
