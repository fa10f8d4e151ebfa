// The three files replaced together, and a change cut off brought to all
// new or all old files (see configuration_change.h for the files).
#include "src/control/configuration_change.h"

#include "src/platform/console.h"
#include "src/platform/system.h"

namespace {

constexpr int fileCount = 3;
const char* const installedNames[fileCount] = {"Vestrik.001", "Vestrik.002", "Vestrik.003"};
const char* const newNames[fileCount] = {"Vestrik.n01", "Vestrik.n02", "Vestrik.n03"};
const char* const oldNames[fileCount] = {"Vestrik.o01", "Vestrik.o02", "Vestrik.o03"};
const char* const forwardMark = "Vestrik.n00";
const char* const backwardMark = "Vestrik.o00";

bool missing(uint16_t error) { return error == 2 || error == 3; }

uint16_t deleteIfThere(const char* name) {
    uint16_t error = deleteFile(name);
    return missing(error) ? 0 : error;
}

// A mark is an empty file: it is there or not, it cannot be torn.
uint16_t setMark(const char* name) {
    RecordFile f;
    uint16_t error = createRecordFile(f, name, 1);
    if (error != 0) return error;
    return closeRecordFile(f);
}

uint16_t copyWholeFile(const char* from, const char* to) {
    RecordFile in, out;
    uint16_t error = openRecordFileForReading(in, from, 1);
    if (error != 0) return error;
    // A copy of the password file is as secret as the file.
    error = createRecordFile(out, to, 1, NewFileReaders::ownerOnly);
    if (error != 0) {
        closeRecordFile(in);
        return error;
    }
    error = copyRestOfFile(in, out);
    uint16_t closedIn = closeRecordFile(in);
    uint16_t closedOut = closeRecordFile(out);
    if (error == 0) error = closedIn;
    if (error == 0) error = closedOut;
    return error;
}

// The work files, once no mark refers to them any more.
uint16_t deleteWorkFiles() {
    for (int i = 0; i < fileCount; ++i) {
        uint16_t error = deleteIfThere(newNames[i]);
        if (error == 0) error = deleteIfThere(oldNames[i]);
        if (error != 0) return error;
    }
    return 0;
}

// Each new file still under its work name goes into place; one that is
// gone is in place already.
uint16_t putNewFilesInPlace(int& failedFile) {
    for (int i = 0; i < fileCount; ++i) {
        failedFile = i;
        if (!fileExists(newNames[i])) continue;
        uint16_t error = renameFile(newNames[i], installedNames[i]);
        if (error != 0) return error;
    }
    return 0;
}

// Each file whose new version went into place (its work file is gone, or
// DOS deleted the old file and was cut off before the rename) gets its old
// version back from the copy, or is deleted when it had none. A file whose
// new version is still under its work name was never touched.
uint16_t putOldFilesBack() {
    for (int i = 0; i < fileCount; ++i) {
        bool hadOld = fileExists(oldNames[i]);
        uint16_t error = 0;
        if (!fileExists(newNames[i]))
            error = hadOld ? copyWholeFile(oldNames[i], installedNames[i]) : deleteIfThere(installedNames[i]);
        else if (hadOld && !fileExists(installedNames[i]))
            error = copyWholeFile(oldNames[i], installedNames[i]);
        if (error != 0) return error;
    }
    return 0;
}

// Backwards: the mark set before anything is put back, then the old files,
// then the marks and the work files.
uint16_t undoChange() {
    uint16_t error = setMark(backwardMark);
    if (error == 0) error = deleteIfThere(forwardMark);
    if (error == 0) error = putOldFilesBack();
    if (error == 0) error = deleteIfThere(backwardMark);
    if (error == 0) error = deleteWorkFiles();
    return error;
}

}  // namespace

const char* newFileName(int i) { return newNames[i]; }
const char* installedFileName(int i) { return installedNames[i]; }

uint16_t finishInterruptedChange(ChangeOutcome& outcome) {
    outcome = ChangeOutcome::none;
    // Nearly always nothing is left of a change: asked at once.
    const char* const everyName[] = {forwardMark, backwardMark, newNames[0], newNames[1], newNames[2],
                                     oldNames[0], oldNames[1], oldNames[2]};
    static_assert(fileCount == 3, "every work file is asked for");
    if (!anyFileExists(everyName, sizeof everyName / sizeof everyName[0])) return 0;
    if (fileExists(backwardMark)) {
        outcome = ChangeOutcome::undone;
        return undoChange();
    }
    if (fileExists(forwardMark)) {
        // A new file that cannot be put in place now (made read-only since,
        // say) would keep the installation mixed: the change goes back then.
        int failedFile;
        uint16_t error = putNewFilesInPlace(failedFile);
        if (error != 0) {
            outcome = ChangeOutcome::undone;
            return undoChange();
        }
        outcome = ChangeOutcome::completed;
        error = deleteWorkFiles();
        if (error == 0) error = deleteIfThere(forwardMark);
        return error;
    }
    for (int i = 0; i < fileCount; ++i)
        if (fileExists(newNames[i]) || fileExists(oldNames[i])) outcome = ChangeOutcome::discarded;
    return outcome == ChangeOutcome::none ? 0 : deleteWorkFiles();
}

void FinishInterruptedChange() {
    ChangeOutcome outcome;
    mustSucceed(finishInterruptedChange(outcome));
    if (outcome == ChangeOutcome::none) return;
    if (outcome == ChangeOutcome::completed)
        writeLine(TEXT("Unterbrochene Einrichtung abgeschlossen: die neuen Dateien gelten."));
    else
        writeLine(TEXT("Unterbrochene Einrichtung zurückgenommen: die bisherigen Dateien gelten."));
    waitForEnter();
}

uint16_t replaceInstallation(int& failedFile, bool& undone) {
    undone = true;
    // The old files are copied while nothing refers to the copies yet.
    for (int i = 0; i < fileCount; ++i) {
        failedFile = i;
        uint16_t error = fileExists(installedNames[i]) ? copyWholeFile(installedNames[i], oldNames[i])
                                                       : deleteIfThere(oldNames[i]);
        if (error != 0) {
            deleteWorkFiles();
            return error;
        }
    }
    failedFile = 0;
    uint16_t error = setMark(forwardMark);
    if (error != 0) {
        // A mark that could be made but not closed would still send the
        // next run forwards: the new files stay for it unless it is gone.
        if (deleteIfThere(forwardMark) == 0) deleteWorkFiles();
        undone = !fileExists(forwardMark);
        return error;
    }
    error = putNewFilesInPlace(failedFile);
    if (error == 0) {
        // From here on the change is complete; what follows only tidies up.
        if (deleteWorkFiles() == 0) deleteIfThere(forwardMark);
        return 0;
    }
    undone = undoChange() == 0;
    return error;
}

void discardNewFiles() { deleteWorkFiles(); }
