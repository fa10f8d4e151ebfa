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

// The new file `i` under its work name, its records put together in
// `bytes` (room for the password's).
static uint16_t writeNewFile(int i, const InstallationTexts& texts, const PasswordCode& stored, uint8_t* bytes,
                             bool& made) {
    if (i == 0) {
        passwordFileBytes(stored, bytes);
        return writeRecords(newFileNames[0], passwordRecordSize, bytes, 1, made);
    }
    if (i == 1) {
        settingsFileBytes(texts, bytes);
        return writeRecords(newFileNames[1], settingsRecordSize, bytes, settingsRecordCount, made);
    }
    lockoutFileBytes(texts, bytes);
    return writeRecords(newFileNames[2], lockoutRecordSize, bytes, 2, made);
}

void writeFailed(Message& m, const Installation& installed) {
    m.end();
    sayError(hadFiles(installed) ? CTEXT("Nichts geändert: die bisherigen Dateien gelten weiter.")
                                 : CTEXT("Nichts geschrieben."));
}

// The new files under their work names, then all three put in place as one
// change (configuration_change.h): a run cut off at any instant leaves
// either the old files or the new ones, once the next run has finished it.
bool writeInstallation(const Directory& directory, const Installation& installed, const InstallationTexts& texts,
                       Secrets& secrets) {
    Message m(printError);
    for (int i = 0; i < installationFileCount; ++i) {
        bool made;
        uint16_t error = writeNewFile(i, texts, secrets.stored, secrets.record, made);
        if (error != 0) {
            addFileFailure(m, directory, error, made ? CTEXT(" beim Schreiben von ") : CTEXT(" beim Anlegen von "),
                           newFileNames[i]);
            discardNewFiles();
            writeFailed(m, installed);
            return false;
        }
    }
    int failed;
    bool undone;
    uint16_t error = replaceInstallation(failed, undone);
    if (error == 0) return true;
    addFileFailure(m, directory, error, CTEXT(" beim Ersetzen von "), installedFileNames[failed]);
    if (undone) {
        writeFailed(m, installed);
        return false;
    }
    m.add(CTEXT("\nAchtung: die Änderung ist nur zum Teil geschehen; der nächste Aufruf, der die "
                "Dateien ändert, oder die Sperre führt sie zu Ende oder nimmt sie zurück."));
    m.end();
    return false;
}

// --- what goes into the files ------------------------------------------------------------

InstallationTexts composeTexts(const SetupOptions& options, const Installation& installed) {
    // The records of Vestrik.002 that no setting has are written empty.
    InstallationTexts texts;
    for (ShortString<2>& text : texts.settings) text.clear();
    for (int s = 0; s < settingCount; ++s) {
        const SettingRow& row = settingRows[s];
        if (row.file != SettingFile::settings) continue;
        if (options.given[s] || installed.settingsError != 0)
            settingText(static_cast<Setting>(s), options.value[s], texts.settings[row.record]);
        else
            texts.settings[row.record] = installed.settings[row.record];
    }

    // The lockout time: the option's, else the record as it was, else (an
    // empty file) the time the lock assumes for it, else the default.
    const LockoutRecords& lockout = installed.lockout;
    ShortString<2> text;
    if (options.given[settingLockout] || (!lockout.read && installed.lockoutError != 0)) {
        settingText(settingLockout, options.value[settingLockout], text);
        encodeLockoutRecord(text, texts.durationRecord);
    } else if (lockout.read) {
        for (uint16_t i = 0; i < lockoutRecordSize; ++i) texts.durationRecord[i] = lockout.bytes[i];
    } else {
        text.assign(assumedLockoutDuration());
        encodeLockoutRecord(text, texts.durationRecord);
    }
    // The pending mark is never changed.
    if (lockout.read) {
        for (uint16_t i = 0; i < lockoutRecordSize; ++i) texts.pendingRecord[i] = lockout.bytes[lockoutRecordSize + i];
    } else {
        text.assign(noLockoutPending());
        encodeLockoutRecord(text, texts.pendingRecord);
    }
    return texts;
}

static void warn(const char* text) {
    Message m(printError);
    m.add(CTEXT("Hinweis: "));
    m.add(text);
    m.end();
}

void warnings(const SetupOptions& options, const Installation& installed, const InstallationTexts& texts,
              const PasswordCode& code, uint16_t keys) {
    if (installed.settingsError == dosError::readPastEnd)
        warn(CTEXT("Vestrik.002 war unvollständig; jede Einstellung, die der Aufruf nicht nennt, steht nun auf "
                   "ihrer Vorgabe."));
    if (options.keepPassword) {
        if (storedPasswordDamaged(code)) warn(CTEXT("das behaltene Paßwort ist beschädigt; keine Eingabe paßt dazu."));
    } else if (keys == maxPasswordKeys) {
        warn(CTEXT("bei 21 Tastenanschlägen endet die Eingabe an der Sperre mit dem letzten von selbst, "
                   "ohne Enter."));
    }
    if (code.length == 0) warn(CTEXT("das Paßwort ist leer; an der Sperre öffnet Enter allein."));

    Settings decoded;
    decodeSettingsTexts(texts.settings, decoded);
    if (decoded.bannerColor == 0)
        warn(CTEXT("Bannerfarbe 0 ist schwarz; das Banner ist auf dem schwarzen Hintergrund unsichtbar."));
    if (decoded.promptColor == 0)
        warn(CTEXT("Eingabefarbe 0 ist schwarz; Paßwortzeile und Titel sind unsichtbar."));
    else if (decoded.promptColor == decoded.bannerColor % 8)
        warn(CTEXT("Titeltext und Hintergrund der Titelzeile haben dieselbe Farbe; der Titel ist unsichtbar."));
    ShortString<2> pending;
    decodeLockoutRecord(texts.pendingRecord, pending);
    if (!sameText(pending.view(), noLockoutPending())) warn(CTEXT("eine Sperre steht aus; sie läuft beim nächsten Start ab."));
}

}  // namespace setup
