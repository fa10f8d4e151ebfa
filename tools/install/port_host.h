// vestrik-install's own calls on its Linux port: which DOS disk it works on
// (a tree of folders, or an image through mtools), the drive letter that
// disk is at boot, where the release's programs are, and the command line.
#pragma once
#include <stdint.h>

// The disk is the folder `root` (its root directory is the drive's).
void useDiskTree(const char* root);
// The disk is the FAT file system in `image` at byte `offset` (a hard
// disk's partition); false when mtools cannot read it (the reason on
// standard error).
bool useDiskImage(const char* image, const char* offset);
// The drive letter of the disk at boot ('A'..'Z'), C unless it is given.
void setBootDriveLetter(uint8_t letter);
// The folder that holds the release's VESTRIK.COM and VSTART.COM.
void useReleaseFolder(const char* folder);
// The arguments of main.
void installerArguments(int argc, char** argv);
