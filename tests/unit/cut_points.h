// Runs cut off at a file operation, as a kill or a power cut ends them:
// the file calls of the C library that the host's file layer makes pass
// through cut points (the test binary is linked with --wrap for open,
// write, ftruncate, rename, unlink and chmod), so the operations counted
// are exactly those the platform does. A run is a child process that ends
// just before its N-th operation that changes the disk. DOS's rename,
// which deletes the old file first and cannot replace it in one step, is
// played by splitting a rename over an existing file into an unlink and a
// rename.
#pragma once

namespace cut {
extern int limit;          // operations allowed before the cut; -1: never cut
extern int done;           // operations made so far
extern bool dosRename;     // a rename over a file as DOS does it: delete, then rename
extern bool tearWrite;     // a write that is cut off has written half of its bytes
extern int failingRename;  // this rename (from 0) fails with EACCES
extern int renames;
constexpr int cutStatus = 77;
}  // namespace cut

// Runs `work` in a child cut off before its operation `limit`; true when it
// was cut off there, false when it got through first (`status` its result).
bool runCutOff(int (*work)(), int limit, int& status);
