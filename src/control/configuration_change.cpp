// The three files replaced together, and a change cut off brought to all
// new or all old files, on the proof of its mark (see
// configuration_change.h for the files).
#include "src/control/configuration_change.h"

#include "src/config/file_names.h"
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace {

// The attributes a file keeps through a change; a read-only file is never
// replaced (findObstacle).
constexpr uint8_t keptAttributes = fileAttribute::hidden | fileAttribute::system | fileAttribute::archive;

uint16_t deleteIfThere(const char* name) {
    uint16_t error = deleteFile(name);
    return isMissingFileError(error) ? 0 : error;
}

bool absent(const EntryInfo& e) { return e.kind == EntryKind::none; }
bool fileOfSize(const EntryInfo& e, uint32_t size) { return e.kind == EntryKind::file && e.size == size; }

// Fletcher's sum of 16 bits.
uint16_t checkSum(const uint8_t* bytes, uint16_t count) {
    uint16_t a = 0, b = 0;
    for (uint16_t i = 0; i < count; ++i) {
        a = static_cast<uint16_t>((a + bytes[i]) % 255);
        b = static_cast<uint16_t>((b + a) % 255);
    }
    return static_cast<uint16_t>((b << 8) | a);
}

constexpr uint16_t summedBytes = changeMarkSize - 2;

// The mark is written whole under its working name, and only then given
// its own: there is never a mark of the change that is not whole.
uint16_t setMark(const char* name, const ChangeMark& mark) {
    uint8_t bytes[changeMarkSize];
    encodeChangeMark(mark, bytes);
    RecordFile f;
    uint16_t error = createNewRecordFile(f, markInWritingName, changeMarkSize);
    if (error != 0) return error;
    error = closeRecordFileAfter(f, writeRecord(f, bytes));
    if (error == 0) error = renameFile(markInWritingName, name);
    return error;
}

// True when the name is a file of a mark's size that holds one.
bool readMark(const char* name, ChangeMark& mark) {
    EntryInfo e;
    lookUpEntry(name, e);
    if (!fileOfSize(e, changeMarkSize)) return false;
    RecordFile f;
    if (openRecordFileForReading(f, name, changeMarkSize) != 0) return false;
    uint8_t bytes[changeMarkSize];
    uint16_t error = readRecord(f, bytes);
    closeRecordFile(f);
    return error == 0 && decodeChangeMark(bytes, mark);
}

uint16_t copyWholeFile(const char* from, const char* to) {
    RecordFile in, out;
    uint16_t error = openRecordFileForReading(in, from, 1);
    if (error != 0) return error;
    // A copy of the password file is as secret as the file.
    error = createNewRecordFile(out, to, 1, NewFileReaders::ownerOnly);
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

// The work files, once no mark refers to them any more; only files (a
// directory or a symbolic link of such a name is not ours).
uint16_t deleteWorkFiles() {
    const char* const names[] = {newFileNames[0], newFileNames[1], newFileNames[2], oldFileNames[0],
                                 oldFileNames[1], oldFileNames[2], markInWritingName};
    for (const char* name : names) {
        EntryInfo e;
        lookUpEntry(name, e);
        if (e.kind != EntryKind::file || e.link) continue;
        uint16_t error = deleteIfThere(name);
        if (error != 0) return error;
    }
    return 0;
}

// What lies on disk under the names of a change.
struct Seen {
    EntryInfo installed[installationFileCount];
    EntryInfo fresh[installationFileCount];  // the new files under their work names
    EntryInfo copy[installationFileCount];   // the copies of the old ones
};

void look(Seen& s) {
    for (int i = 0; i < installationFileCount; ++i) {
        lookUpEntry(installedFileNames[i], s.installed[i]);
        lookUpEntry(newFileNames[i], s.fresh[i]);
        lookUpEntry(oldFileNames[i], s.copy[i]);
    }
}

// Whether the files are what a change going forwards under this mark can
// leave: each new file still under its work name (the installed file then
// the old one, or gone where DOS deleted it for the rename) or in place;
// the copy of each old file whole until every new file is in place, and
// no copy of a file that was not there.
bool fitsForward(const ChangeMark& m, const Seen& s) {
    bool newFileWaiting = false;
    for (int i = 0; i < installationFileCount; ++i)
        if (!absent(s.fresh[i])) newFileWaiting = true;
    for (int i = 0; i < installationFileCount; ++i) {
        if (m.hadOld[i]) {
            if (absent(s.copy[i]) ? newFileWaiting : !fileOfSize(s.copy[i], m.oldSize[i])) return false;
        } else if (!absent(s.copy[i])) {
            return false;
        }
        if (!absent(s.fresh[i])) {
            if (!fileOfSize(s.fresh[i], m.newSize[i])) return false;
            if (!absent(s.installed[i]) && !(m.hadOld[i] && fileOfSize(s.installed[i], m.oldSize[i])))
                return false;
        } else if (!fileOfSize(s.installed[i], m.newSize[i])) {
            return false;
        }
    }
    return true;
}

// Whether the files are what a change going backwards under this mark can
// leave: for a file that was there, its copy whole (the installed file the
// new one, the old one or gone) or already put back; for one that was not,
// no copy, and the new version in place or gone.
bool fitsBackward(const ChangeMark& m, const Seen& s) {
    for (int i = 0; i < installationFileCount; ++i) {
        if (!absent(s.fresh[i]) && !fileOfSize(s.fresh[i], m.newSize[i])) return false;
        if (m.hadOld[i]) {
            if (absent(s.copy[i])) {
                if (!fileOfSize(s.installed[i], m.oldSize[i])) return false;
            } else if (!fileOfSize(s.copy[i], m.oldSize[i]) ||
                       !(absent(s.installed[i]) || fileOfSize(s.installed[i], m.newSize[i]) ||
                         fileOfSize(s.installed[i], m.oldSize[i]))) {
                return false;
            }
        } else {
            if (!absent(s.copy[i])) return false;
            if (!absent(s.installed[i]) && (!absent(s.fresh[i]) || !fileOfSize(s.installed[i], m.newSize[i])))
                return false;
        }
    }
    return true;
}

// A file that was there before the change gets its attributes back.
uint16_t restoreAttributes(const ChangeMark& m, int i) {
    uint8_t kept = static_cast<uint8_t>(m.oldAttributes[i] & keptAttributes);
    if (!m.hadOld[i] || (kept & (fileAttribute::hidden | fileAttribute::system)) == 0) return 0;
    return setFileAttributes(installedFileNames[i], kept);
}

// Each new file still under its work name goes into place, and each file
// that was there keeps its attributes.
uint16_t putNewFilesInPlace(const ChangeMark& m, const Seen& s, int& failedFile) {
    for (int i = 0; i < installationFileCount; ++i) {
        failedFile = i;
        if (absent(s.fresh[i])) continue;
        uint16_t error = renameFile(newFileNames[i], installedFileNames[i]);
        if (error != 0) return error;
    }
    for (int i = 0; i < installationFileCount; ++i) {
        failedFile = i;
        uint16_t error = restoreAttributes(m, i);
        if (error != 0) return error;
    }
    return 0;
}

// The change is complete: the copies go, then the mark.
uint16_t tidyUpForward() {
    for (int i = 0; i < installationFileCount; ++i) {
        uint16_t error = deleteIfThere(oldFileNames[i]);
        if (error != 0) return error;
    }
    // A mark half written on the way back goes before the mark: work
    // files without a mark mean that the old files are in place.
    uint16_t error = deleteIfThere(markInWritingName);
    if (error == 0) error = deleteIfThere(forwardMarkName);
    return error;
}

// Backwards, with the backward mark in place: each file that was there
// gets its copy back (a rename, which on DOS may be cut between deleting
// the new file and renaming the copy: the copy is then still there for the
// next run), each one that was not loses its new version; then the work
// files and the marks.
uint16_t putOldFilesBack(const ChangeMark& m, const Seen& s) {
    uint16_t error = deleteIfThere(forwardMarkName);
    for (int i = 0; i < installationFileCount && error == 0; ++i) {
        if (m.hadOld[i]) {
            // A file whose new version still waits was never replaced.
            bool untouched = !absent(s.fresh[i]) && !absent(s.installed[i]);
            if (!absent(s.copy[i]))
                error = untouched ? deleteIfThere(oldFileNames[i]) : renameFile(oldFileNames[i], installedFileNames[i]);
            if (error == 0 && !untouched) error = restoreAttributes(m, i);
        } else if (absent(s.fresh[i])) {
            error = deleteIfThere(installedFileNames[i]);
        }
        if (error == 0) error = deleteIfThere(newFileNames[i]);
    }
    if (error == 0) error = deleteIfThere(markInWritingName);
    if (error == 0) error = deleteIfThere(backwardMarkName);
    return error;
}

// A change going forwards that cannot go on turns back.
uint16_t turnBack(const ChangeMark& m) {
    uint16_t error = setMark(backwardMarkName, m);
    if (error != 0) return error;
    Seen s;
    look(s);
    return putOldFilesBack(m, s);
}

// Every name of a change's own files: its marks, the mark being written,
// the new files and the copies of the old ones.
constexpr const char* changeNames[] = {forwardMarkName, backwardMarkName, markInWritingName,
                                       newFileNames[0], newFileNames[1],  newFileNames[2],
                                       oldFileNames[0], oldFileNames[1],  oldFileNames[2]};
constexpr int changeNameCount = sizeof changeNames / sizeof changeNames[0];
static_assert(installationFileCount == 3, "every work file is named");

const char* firstLink(const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        EntryInfo e;
        lookUpEntry(names[i], e);
        if (e.link) return names[i];
    }
    return nullptr;
}

}  // namespace

const char* linkAmongChangeFiles() {
    const char* link = firstLink(changeNames, changeNameCount);
    return link != nullptr ? link : firstLink(installedFileNames, installationFileCount);
}

void encodeChangeMark(const ChangeMark& mark, uint8_t* bytes) {
    bytes[0] = 'V';
    bytes[1] = 'M';
    bytes[2] = 1;
    for (int i = 0; i < installationFileCount; ++i) {
        uint8_t* f = bytes + 3 + 10 * i;
        f[0] = mark.hadOld[i] ? 1 : 0;
        f[1] = mark.oldAttributes[i];
        putLittleEndian32(f + 2, mark.oldSize[i]);
        putLittleEndian32(f + 6, mark.newSize[i]);
    }
    uint16_t sum = checkSum(bytes, summedBytes);
    bytes[summedBytes] = static_cast<uint8_t>(sum);
    bytes[summedBytes + 1] = static_cast<uint8_t>(sum >> 8);
}

bool decodeChangeMark(const uint8_t* bytes, ChangeMark& mark) {
    if (bytes[0] != 'V' || bytes[1] != 'M' || bytes[2] != 1) return false;
    uint16_t sum = checkSum(bytes, summedBytes);
    if (bytes[summedBytes] != static_cast<uint8_t>(sum) || bytes[summedBytes + 1] != static_cast<uint8_t>(sum >> 8))
        return false;
    for (int i = 0; i < installationFileCount; ++i) {
        const uint8_t* f = bytes + 3 + 10 * i;
        if (f[0] > 1) return false;
        mark.hadOld[i] = f[0] == 1;
        mark.oldAttributes[i] = f[1];
        mark.oldSize[i] = littleEndian32(f + 2);
        mark.newSize[i] = littleEndian32(f + 6);
    }
    return true;
}

namespace {

// What is left on disk of a change, and so what bringing it to its end
// does (an outcome of none, discarded, mismatch, completed or undone); for
// the last two the mark and what lies under the names of a change.
struct Remains {
    ChangeOutcome outcome;
    ChangeMark mark;
    Seen seen;
};

void findRemains(Remains& r) {
    r.outcome = ChangeOutcome::none;
    EntryInfo forward, backward;
    lookUpEntry(forwardMarkName, forward);
    lookUpEntry(backwardMarkName, backward);
    if (absent(forward) && absent(backward)) {
        // Nearly always nothing is left of a change: asked at once.
        if (!anyFileOrLinkExists(changeNames, changeNameCount)) return;
        // A change makes no symbolic link: one under the name of a work
        // file is none of its own, and nothing is changed. Work files
        // without a mark: the change never began to replace anything, or
        // it was undone.
        r.outcome = firstLink(changeNames, changeNameCount) != nullptr ? ChangeOutcome::mismatch
                                                                         : ChangeOutcome::discarded;
        return;
    }
    // The backward mark wins: it is set only while the forward one is there.
    bool goingBack = !absent(backward);
    look(r.seen);
    // Nor does a change begin with a link in a file's place (findObstacle).
    if (linkAmongChangeFiles() != nullptr || !readMark(goingBack ? backwardMarkName : forwardMarkName, r.mark) ||
        !(goingBack ? fitsBackward(r.mark, r.seen) : fitsForward(r.mark, r.seen))) {
        r.outcome = ChangeOutcome::mismatch;
        return;
    }
    r.outcome = goingBack ? ChangeOutcome::undone : ChangeOutcome::completed;
}

}  // namespace

ChangeOutcome examineInterruptedChange() {
    Remains r;
    findRemains(r);
    return r.outcome;
}

uint16_t completeOrUndoInterruptedChange(ChangeOutcome& outcome) {
    Remains r;
    findRemains(r);
    outcome = r.outcome;
    if (outcome == ChangeOutcome::discarded) return deleteWorkFiles();
    if (outcome == ChangeOutcome::undone) return putOldFilesBack(r.mark, r.seen);
    if (outcome != ChangeOutcome::completed) return 0;
    // A new file that cannot be put in place now (made read-only since,
    // say) would keep the installation mixed: the change goes back then.
    int failedFile;
    if (putNewFilesInPlace(r.mark, r.seen, failedFile) != 0) {
        outcome = ChangeOutcome::undone;
        return turnBack(r.mark);
    }
    return tidyUpForward();
}

void FinishInterruptedChange() {
    ChangeOutcome outcome;
    // Not while the configuration tool changes the files (Linux).
    lockInstallation(true);
    uint16_t error = completeOrUndoInterruptedChange(outcome);
    unlockInstallation();
    mustSucceed(error);
    if (outcome == ChangeOutcome::none) return;
    if (outcome == ChangeOutcome::completed)
        writeLine(TEXT("Unterbrochene Einrichtung abgeschlossen: die neuen Dateien gelten."));
    else if (outcome == ChangeOutcome::mismatch)
        writeLine(TEXT("Reste einer Einrichtung passen nicht zu den Dateien: nichts geändert."));
    else
        writeLine(TEXT("Unterbrochene Einrichtung zurückgenommen: die bisherigen Dateien gelten."));
    waitForEnter();
}

Obstacle findObstacle(int& file) {
    for (file = 0; file < installationFileCount; ++file) {
        EntryInfo e;
        lookUpEntry(installedFileNames[file], e);
        if (e.link) return Obstacle::link;
        if (e.kind == EntryKind::other) return Obstacle::notAFile;
        if (e.kind == EntryKind::file && (e.attributes & fileAttribute::readOnly) != 0) return Obstacle::readOnly;
    }
    file = 0;
    return Obstacle::none;
}

uint16_t replaceInstallation(int& failedFile, bool& undone) {
    undone = true;
    // The old files are copied, and the mark written, while nothing refers
    // to either yet.
    ChangeMark mark;
    for (int i = 0; i < installationFileCount; ++i) {
        failedFile = i;
        EntryInfo installed, fresh;
        lookUpEntry(installedFileNames[i], installed);
        lookUpEntry(newFileNames[i], fresh);
        mark.hadOld[i] = installed.kind == EntryKind::file;
        mark.oldAttributes[i] = mark.hadOld[i] ? installed.attributes : 0;
        mark.oldSize[i] = mark.hadOld[i] ? installed.size : 0;
        mark.newSize[i] = fresh.size;
        uint16_t error = mark.hadOld[i] ? copyWholeFile(installedFileNames[i], oldFileNames[i]) : deleteIfThere(oldFileNames[i]);
        if (error != 0) {
            deleteWorkFiles();
            return error;
        }
    }
    failedFile = 0;
    uint16_t error = setMark(forwardMarkName, mark);
    if (error != 0) {
        deleteIfThere(markInWritingName);
        EntryInfo set;
        lookUpEntry(forwardMarkName, set);
        if (absent(set)) {
            deleteWorkFiles();
            return error;
        }
        // The mark got its name all the same: the change goes on.
    }
    Seen seen;
    look(seen);
    error = putNewFilesInPlace(mark, seen, failedFile);
    if (error == 0) {
        // From here on the change is complete; what follows only tidies up.
        tidyUpForward();
        return 0;
    }
    undone = turnBack(mark) == 0;
    return error;
}

void discardNewFiles() { deleteWorkFiles(); }
