// The file port of the Linux programs: every call goes to the Linux files
// as it is (linux_files.h).
#include "src/platform/file_port.h"
#include "src/platform/file_system_port.h"
#include "src/platform/host/linux_files.h"

// Forwards each port call to its linuxFiles counterpart, with arguments and result unchanged and
// no state of its own. It defines the same global functions as file_faults.cpp, so a program links
// one or the other, never both. Calls such as portPositionAndSize come straight from files.cpp in
// either case.
uint16_t portOpenFile(const char* name, FileAccess access, int& handle) {
    return linuxFiles::openFile(name, access, handle);
}

uint16_t portCreateFile(const char* name, int& handle, NewFileReaders readers) {
    return linuxFiles::createFile(name, handle, readers);
}

uint16_t portCreateNewFile(const char* name, int& handle, NewFileReaders readers) {
    return linuxFiles::createNewFile(name, handle, readers);
}

uint16_t portReadBytes(int handle, uint8_t* data, uint16_t count, uint16_t& got) {
    return linuxFiles::readBytes(handle, data, count, got);
}

uint16_t portWriteBytes(int handle, const uint8_t* data, uint16_t count) {
    return linuxFiles::writeBytes(handle, data, count);
}

uint16_t portSeek(int handle, FileOffset offset) { return linuxFiles::seek(handle, offset); }

uint16_t portTruncate(int handle) { return linuxFiles::truncate(handle); }

// The handle goes by reference because the Linux close sets it to -1, so that using it again is
// refused as invalid.
uint16_t portCloseFile(int& handle) { return linuxFiles::closeFile(handle); }

uint16_t renameFile(const char* from, const char* to) { return linuxFiles::renameFile(from, to); }

uint16_t deleteFile(const char* name) { return linuxFiles::deleteFile(name); }

uint16_t lockInstallation(bool wait) { return linuxFiles::lockInstallation(wait); }
