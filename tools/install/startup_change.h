// A start-up file replaced so that a power cut at any moment leaves a boot
// that reads a whole start-up file, the old one or the new one, and the
// repair of a change that was cut off: the next run finishes it.
//
// DOS renames only to a free name, so the old file must leave its name
// before the new one takes it. The FreeDOS kernel reads FDCONFIG.SYS when
// it is there, else CONFIG.SYS, and this fallback covers the moment between
// the two renames:
// - FDCONFIG.SYS changes: CONFIG.SYS stands in, holding the new text while
//   the names change (a CONFIG.SYS that was there is copied to CONFIG.VSV
//   first and written back afterwards; while FDCONFIG.SYS is there the
//   kernel never reads CONFIG.SYS, so writing it in place is safe).
// - CONFIG.SYS changes (and there is no FDCONFIG.SYS): FDCONFIG.SYS is put
//   in front with the new text (written whole as FDCONFIG.VNW, then
//   renamed), the names of CONFIG.SYS change behind it, and it goes again.
// MS-DOS reads only CONFIG.SYS: between its two renames (the old file to
// its backup name, the new one to CONFIG.SYS: two entries of one directory
// written one after the other, no data between them) a cut leaves no
// CONFIG.SYS, and that one boot runs without the start-up file (and so
// without the gate; no kernel message), until the next VINSTALL finishes
// the change. The start-up batch file changes in the same two renames.
//
// The files of a change, on the boot drive (the work names take the
// target's name with another extension, in its directory):
//   <name>.VNW        the new text, written whole before the mark
//   FDCONFIG.VNW      the front's text (CONFIG.SYS changing on FreeDOS)
//   CONFIG.VSV        the copy of a CONFIG.SYS that stands in
//   <name>.VBK        the file before the install, kept for the uninstall
//   <name>.VOL        the file before an uninstall or a second install,
//                     deleted at the end
//   \VINSTALL.VMK     the mark: the change under way (its target, how it
//                     runs, the lengths and CRC-32s of the new text and of
//                     the copy), written whole as \VINSTALL.VM$ first
// Each file is written and committed before the next step; after each
// rename the disk's buffers are flushed. DOS may put a file's directory
// entry on the disk before the FAT that gives it its clusters: a file a cut
// left so cannot be emptied, only deleted, so a stand-in CONFIG.SYS is
// deleted and written anew, never emptied. From the mark on, a change only
// goes forwards: the repair works out from the files on the disk which
// step comes next, proves the texts it needs by their CRC-32, and runs the
// rest. Work files without a mark are what a change left that never began:
// they are deleted.
#pragma once
#include "src/base/types.h"
#include "tools/install/startup_rules.h"

// How a change runs; the numbers are the mark's.
enum class ChangePlan : uint8_t {
    replace = 1,         // the old file away, the new one in its place (MS-DOS, the batch file)
    create = 2,          // no file there: the new one takes the name
    standIn = 3,         // FDCONFIG.SYS, CONFIG.SYS standing in (there was none)
    savedStandIn = 4,    // FDCONFIG.SYS, CONFIG.SYS standing in and written back
    front = 5,           // CONFIG.SYS, FDCONFIG.SYS in front of it
};

struct ChangeRequest {
    ChangePlan plan;
    char target[80];   // the DOS path of the file that changes
    bool keepOld;      // the old file stays as <name>.VBK (the install); else <name>.VOL, deleted
    bool dropBackup;   // <name>.VBK is deleted at the end (the uninstall that put it back)
};

// The plan for the start-up file `target` ("C:\FDCONFIG.SYS" or
// "C:\CONFIG.SYS") as the disk is now, for the dialect: the target's
// presence and the other start-up file's decide.
ChangePlan planFor(const char* target, Dialect dialect);

// --- names and files on the disk --------------------------------------------------
// Each name goes into `out`: at most room - 1 characters and a NUL.
// Whether anything (a file, a directory) lies under a DOS path.
bool pathExists(const char* path);
// The path deleted when something lies under it: 0 or the error.
uint16_t deleteIfThere(const char* path);
void copyPath(const char* from, char* out, uint16_t room);
// `file` in `folder`, a backslash between them unless the folder ends in one.
void joinPath(const char* folder, const char* file, char* out, uint16_t room);
// `name` in the root of the drive (letter): "C:\CONFIG.SYS".
void rootName(uint8_t drive, const char* name, char* out, uint16_t room);
// The work names of a DOS path: its name with another extension.
void workName(const char* path, const char* extension, char* out, uint16_t room);

// Makes `text` the file's text by the plan (the buffer is used again as the
// steps read the work files back); `spare` holds the copy of CONFIG.SYS
// (savedStandIn). 0, or the error of the step that failed: before the mark
// nothing is changed (the work files are deleted); after it the mark
// stays, and the next run's repair finishes the change.
uint16_t changeStartupFile(const ChangeRequest& request, StartupText& text, StartupText& spare);

// The file deleted (the uninstall of a file the install made), in one step.
uint16_t deleteStartupFile(const char* target);

enum class RepairOutcome : uint8_t {
    none,       // no change was under way
    finished,   // a change cut off was finished
    discarded,  // work files of a change that never began were deleted
    mismatch,   // the mark or the files do not fit a change: nothing was done
};

// Finishes the change cut off on the drive (letter), or with `examineOnly`
// says only what a repair would do. `a` and `b` are buffers for the texts.
// 0 or the error of the step that failed (the mark stays then).
uint16_t repairStartupChange(uint8_t drive, bool examineOnly, StartupText& a, StartupText& b, RepairOutcome& outcome,
                             char* target, uint16_t targetRoom);

// --- the mark -------------------------------------------------------------------
constexpr uint16_t changeMarkBytes = 4 + 3 + 16 + 81 + 4;
struct StartupMark {
    ChangePlan plan;
    bool keepOld;
    bool dropBackup;
    uint32_t newLength, newCrc;
    uint32_t savedLength, savedCrc;
    char target[80];
};
void encodeStartupMark(const StartupMark& mark, uint8_t* bytes);
bool decodeStartupMark(const uint8_t* bytes, StartupMark& mark);
