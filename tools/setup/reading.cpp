// Reading an installation: holding it for this run, finishing a change
// that was cut off, the three files read by the lock's own readers, and the
// refusals of a change that could not be done whole.
#include "tools/setup/setup_run.h"

namespace setup {

// The installation is this run's alone from here to its end or to
// releaseInstallation (Linux: no other run of the tool changes it, and the
// lock writes Vestrik.003 only before or after); a run that finds it taken,
// or that cannot take it, changes nothing.
bool holdInstallation(const Directory& directory) {
    uint16_t error = lockInstallation(false);
    if (error == 0) return true;
    Message m(printError);
    if (error == installationBusy) {
        m.add(CTEXT("Die Dateien in diesem Verzeichnis werden gerade geändert (eine andere Einrichtung "
                    "oder die Sperre läuft): dieser Aufruf ändert nichts. Bitte danach noch einmal aufrufen."));
    } else {
        addDirectory(m, directory);
        m.add(CTEXT(": "));
        addError(m, error);
        m.add(CTEXT(" beim Sperren gegen gleichzeitige Änderungen (dazu muß das Verzeichnis lesbar "
                    "sein); ohne die Sperre arbeitet dieser Aufruf nicht: nichts geschrieben."));
    }
    m.end();
    return false;
}

void releaseInstallation() { unlockInstallation(); }

// "Vestrik.001 ist eine symbolische Verknüpfung; ...: " (Linux).
static void addLinkNamed(Message& m, const char* name) {
    m.add(name);
    m.add(CTEXT(" ist eine symbolische Verknüpfung; die Einrichtung legt keine an, schreibt durch keine und "
                "ersetzt keine: "));
}

// Marks that do not fit the files: what the user can do about them. A
// symbolic link among them is named: no change makes one.
static void explainMismatch() {
    Message m(printError);
    const char* link = linkAmongChangeFiles();
    if (link != nullptr) {
        addLinkNamed(m, link);
        m.add(CTEXT("sie gehört zu keiner Einrichtung, keine Datei wurde geändert. Sie entfernen (eine der "
                    "drei Dateien: durch die Datei selbst ersetzen); dann läuft die Einrichtung wieder."));
        m.end();
        return;
    }
    m.add(CTEXT("Reste einer unterbrochenen Einrichtung (Vestrik.n00 bis n03, Vestrik.o00 bis o03, "
                "Vestrik.m00) passen nicht zu Vestrik.001, Vestrik.002 und Vestrik.003: keine "
                "Datei wurde geändert, die Sperre arbeitet mit den drei Dateien, wie sie sind.\n"
                "Stimmen die drei Dateien, so die Reste löschen (sie gehören zu keiner gültigen "
                "Einrichtung mehr); dann läuft die Einrichtung wieder."));
    m.end();
}

bool finishInterruptedChangeOrRefuse(const Directory& directory) {
    ChangeOutcome outcome;
    uint16_t error = completeOrUndoInterruptedChange(outcome);
    if (outcome == ChangeOutcome::mismatch) {
        explainMismatch();
        sayError(CTEXT("Nichts geschrieben."));
        return false;
    }
    if (error != 0) {
        Message m(printError);
        addDirectory(m, directory);
        m.add(CTEXT(": eine unterbrochene Einrichtung ließ sich nicht zu Ende führen: "));
        addError(m, error);
        m.add(CTEXT(". Ihre Reste bleiben für den nächsten Aufruf; nichts geschrieben."));
        m.end();
        return false;
    }
    if (outcome == ChangeOutcome::completed)
        say(CTEXT("Unterbrochene Einrichtung abgeschlossen: die neuen Dateien gelten."));
    else if (outcome != ChangeOutcome::none)
        say(CTEXT("Unterbrochene Einrichtung zurückgenommen: die bisherigen Dateien gelten."));
    return true;
}

bool reportInterruptedChange() {
    ChangeOutcome outcome = examineInterruptedChange();
    if (outcome == ChangeOutcome::mismatch) {
        explainMismatch();
        return false;
    }
    if (outcome == ChangeOutcome::completed)
        say(CTEXT("Eine unterbrochene Einrichtung liegt vor: der nächste Aufruf ohne --show oder die "
                  "Sperre setzt die neuen Dateien ein."));
    else if (outcome == ChangeOutcome::undone)
        say(CTEXT("Eine unterbrochene Einrichtung liegt vor: der nächste Aufruf ohne --show oder die "
                  "Sperre setzt die bisherigen Dateien wieder ein."));
    else if (outcome == ChangeOutcome::discarded)
        say(CTEXT("Reste einer nicht begonnenen Einrichtung liegen vor: der nächste Aufruf ohne --show "
                  "oder die Sperre löscht sie."));
    return true;
}

// --- reading an installation ----------------------------------------------------

Installation readInstallation(PasswordCode& password) {
    Installation installed;
    installed.passwordError = readStoredPassword(password, FileOpening::reading);
    installed.settingsError = readSettingsTexts(installed.settings, FileOpening::reading);
    installed.lockoutError = readLockoutRecords(installed.lockout);
    installed.lockoutValues.lockoutDuration.clear();
    installed.lockoutValues.pendingLockout.clear();
    if (installed.lockout.read) decodeLockoutPair(installed.lockout, installed.lockoutValues);
    return installed;
}

bool hadFiles(const Installation& installed) {
    return !isMissingFileError(installed.passwordError) || !isMissingFileError(installed.settingsError) ||
           !isMissingFileError(installed.lockoutError);
}

// "5 Bytes: 02 30 35 02 30": the size of a file and its first bytes in
// hexadecimal.
static void addFileBytes(Message& m, const char* name) {
    EntryInfo entry;
    lookUpEntry(name, entry);
    m.addNumber(entry.size);
    m.add(entry.size == 1 ? CTEXT(" Byte") : CTEXT(" Bytes"));
    RecordFile file;
    if (entry.size == 0 || openRecordFileForReading(file, name, 1) != 0) return;
    m.add(":");
    const char* const digits = "0123456789ABCDEF";
    uint8_t byte;
    for (uint16_t i = 0; i < 12 && readRecord(file, &byte) == 0; ++i) {
        m.addChar(' ');
        m.addChar(static_cast<uint8_t>(digits[byte >> 4]));
        m.addChar(static_cast<uint8_t>(digits[byte & 15]));
    }
    if (entry.size > 12) m.add(" ...");
    closeRecordFile(file);
}

// "Vestrik.002 läßt sich nicht ganz lesen: Fehler 30 (Lesefehler).".
static void addNotReadWhole(Message& m, const char* name, uint16_t error) {
    m.add(name);
    m.add(CTEXT(" läßt sich nicht ganz lesen: "));
    addError(m, error);
    m.add(".");
}

// A Vestrik.001 or Vestrik.002 that is there but that the disk or the
// system does not give whole (an open, a read or the close that failed) is
// no missing one: its password form and its settings would be lost under
// a new installation's. One whose last record or group is cut short (100)
// is what the lock cannot read either; the tool writes it anew.
static bool readWhole(const char* name, uint16_t error) {
    if (error == 0 || isMissingFileError(error) || error == dosError::readPastEnd) return true;
    Message m(printError);
    addNotReadWhole(m, name, error);
    m.add(CTEXT(" Was die Datei enthält, ginge verloren: nichts geschrieben.\n"
                "Ist sie nicht mehr zu lesen, sie löschen; dann den Aufruf wiederholen."));
    m.end();
    return false;
}

// A Vestrik.003 that cannot be read whole holds a pending lockout that
// nobody knows: the tool writes nothing rather than a cleared one.
static bool lockoutReadWhole(uint16_t lockoutError) {
    if (lockoutError == 0 || isMissingFileError(lockoutError)) return true;
    Message m(printError);
    addNotReadWhole(m, lockoutFileName, lockoutError);
    m.add(CTEXT(" Die Datei enthält "));
    addFileBytes(m, installedFileNames[2]);
    m.add(CTEXT(". Eine ausstehende Sperre darin ginge verloren: nichts geschrieben.\n"
                "Reparatur: Vestrik.003 auf zwei Einträge zu 3 Bytes bringen, etwa 02 30 35 02 30 35 "
                "(5 Minuten Sperrzeit, Sperre steht aus) oder 02 30 35 02 30 30 (keine steht aus), "
                "oder die Datei löschen, wenn keine Sperre aussteht; dann den Aufruf wiederholen."));
    m.end();
    return false;
}

// A file a change could not replace stops it before anything is written.
static bool noObstacle() {
    int file;
    Obstacle obstacle = findObstacle(file);
    if (obstacle == Obstacle::none) return true;
    const char* name = installedFileNames[file];
    Message m(printError);
    if (obstacle == Obstacle::link) {
        addLinkNamed(m, name);
        m.add(CTEXT("sie durch die Datei selbst ersetzen, oder die Einrichtung mit --dir im Verzeichnis der "
                    "Datei aufrufen"));
    } else if (obstacle == Obstacle::readOnly) {
        m.add(name);
        m.add(CTEXT(" ist schreibgeschützt (Attribut R) und kann nicht ersetzt werden; den Schutz "
                    "aufheben, etwa mit: "));
        m.add(clearReadOnlyCommand());
        m.add(name);
    } else {
        m.add(name);
        m.add(CTEXT(" ist keine Datei (ein Verzeichnis?) und kann nicht ersetzt werden; es umbenennen "
                    "oder entfernen"));
    }
    m.add(CTEXT(". Nichts geschrieben."));
    m.end();
    return false;
}

bool changeCanBeMade(const SetupOptions& options, const Installation& installed) {
    // A file in the way first: what it holds is no matter then.
    if (!noObstacle()) return false;
    if (options.keepPassword && installed.passwordError != 0) {
        Message m(printError);
        addFileError(m, passwordFileName, installed.passwordError);
        m.add(CTEXT("; ohne sie geht --keep-password nicht.\nNichts geschrieben."));
        m.end();
        return false;
    }
    return readWhole(passwordFileName, installed.passwordError) && readWhole(settingsFileName, installed.settingsError) &&
           lockoutReadWhole(installed.lockoutError);
}

}  // namespace setup
