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
// Without a mark, work files are left over from a change that never got
// that far, or from one that was undone; either way the old files are in
// place, and the work files are deleted. The forward mark goes last, after
// the copies of the old files, so that nothing is left once it is gone; the
// backward mark goes before the work files, since the copies are needed
// while it is there.
#pragma once
#include "src/base/types.h"

enum class ChangeOutcome : uint8_t {
    none,       // no change was under way
    completed,  // the new files are in place
    undone,     // the old files are back
    discarded,  // a change that had not begun to replace anything: deleted
};

// Brings a change that was cut off to its end. 0 or the error of the file
// operation that failed; the marks then stay for the next run.
uint16_t finishInterruptedChange(ChangeOutcome& outcome);

// The lock's step at start, before the installation check: finishes a
// change cut off, and then says so in one line and waits for Enter. A file
// operation that fails ends the run with the run-time error stop.
void FinishInterruptedChange();

// --- the configuration tool's steps ------------------------------------------
// The work name of the new file i (0 .. 2) and the names of the three files.
const char* newFileName(int i);
const char* installedFileName(int i);

// After the three new files are written under their work names: copies the
// old files, sets the mark and puts the new ones in place. 0, or the error
// with `failedFile` (0 .. 2) the file whose step failed; the old files are
// then back, unless `undone` is false (their copies stay for the next run).
uint16_t replaceInstallation(int& failedFile, bool& undone);

// Deletes the work files of a change that stopped before its mark was set.
void discardNewFiles();
