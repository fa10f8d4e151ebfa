// A change of the installation as one step: the configuration tool replaces
// Vestrik.001, .002 and .003 together, and a run cut off at any instant (a
// kill, a power cut) leaves marks on disk that tell the next run of the tool
// or of the lock which way to finish it: to all new files or back to all
// old ones.
//
// The files of a change, beside the three in the current directory:
//   Vestrik.n01 .. n03   the new files, written whole before anything else
//   Vestrik.o01 .. o03   copies of the old files (none for a file that was
//                        not there)
//   Vestrik.n00          mark: the new files are whole, put them in place
//   Vestrik.o00          mark: put the old files back (it wins over n00)
//   Vestrik.m00          a mark being written, renamed to n00 or o00 once
//                        it is whole
// A mark says what it is about: for each of the three files whether it was
// there before the change, with its size and attributes, and the size of
// its new version. A repair deletes or replaces an installed file only when
// everything on disk is what that mark and the steps of a change can leave;
// otherwise (a mark that is empty, torn or forged, a work file missing, too
// many or of the wrong size, a directory in a file's place) it changes
// nothing and says so. Without a mark, work files are left over from a
// change that never got that far (or that was undone): the installed files
// are the old ones, and the work files are deleted.
// A change makes no symbolic link, writes through none and begins with
// none in a file's place: a link under the name of a work file or a mark
// (with a mark, of one of the three files too) is none of its own, and the
// repair takes it for marks that do not fit.
#pragma once
#include "src/base/types.h"

enum class ChangeOutcome : uint8_t {
    none,       // no change was under way
    completed,  // the new files are in place
    undone,     // the old files are back
    discarded,  // a change that had not begun to replace anything: deleted
    mismatch,   // the marks do not fit the files: nothing was changed
};

// Brings a change that was cut off to its end, to all new files or all old
// ones, and says in `outcome` which it did (discarded: work files without
// a mark deleted; mismatch: nothing changed, the marks do not fit the
// files; none: nothing was left of a change). 0 or the error of the file
// operation that failed; the marks then stay for the next run.
uint16_t completeOrUndoInterruptedChange(ChangeOutcome& outcome);

// What completeOrUndoInterruptedChange would do now; nothing is changed.
ChangeOutcome examineInterruptedChange();

// The lock's step at start, before the installation check: finishes a
// change cut off (completeOrUndoInterruptedChange), and then says so in
// one line and waits for Enter (also when the marks do not fit the files,
// which stay as they are). A file operation that fails ends the run with
// the run-time error stop.
void FinishInterruptedChange();

// The first name of a change's files, its marks and work files before the
// three files, that is a symbolic link; nullptr when there is none.
const char* linkAmongChangeFiles();

// --- the configuration tool's steps ------------------------------------------
// Why an installed file cannot be replaced: it is read-only, it is a
// symbolic link (the tool neither writes through one nor replaces it), or
// something other than a file (a directory) has its name.
enum class Obstacle : uint8_t { none, readOnly, link, notAFile };
// The first of the three files that a change could not replace, before
// anything is written; Obstacle::none when there is none.
Obstacle findObstacle(int& file);

// After the three new files are written under their work names: copies the
// old files, sets the mark and puts the new ones in place. 0, or the error
// with `failedFile` (0 .. 2) the file whose step failed; the old files are
// then back, unless `undone` is false (their copies stay for the next run).
uint16_t replaceInstallation(int& failedFile, bool& undone);

// Deletes the work files of a change that stopped before its mark was set.
void discardNewFiles();

// --- the mark ---------------------------------------------------------------
// Its bytes: "VM", format 1, then for each file a flag byte (1: there was
// a file before the change), its attributes, its size and the size of its
// new version (each 4 bytes, lowest first), then a check sum of the bytes
// before it (2 bytes, lowest first).
struct ChangeMark {
    bool hadOld[3];
    uint8_t oldAttributes[3];
    uint32_t oldSize[3];
    uint32_t newSize[3];
};
constexpr uint16_t changeMarkSize = 3 + 3 * 10 + 2;
void encodeChangeMark(const ChangeMark& mark, uint8_t* bytes);
// False when the bytes are no mark of this format.
bool decodeChangeMark(const uint8_t* bytes, ChangeMark& mark);
