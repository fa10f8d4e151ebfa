// The Linux files' operations under names of their own: those of
// file_port.h and file_system_port.h that a file port may stand in front
// of. The programs' file port (file_port_linux.cpp) passes every call
// straight to them; the file port of the unit tests (file_faults.cpp)
// passes a call on unless a test made it fail. The rest of the two port
// headers (handles asked about, positions and sizes, the search, the
// entries, the environment) files.cpp defines under the port's own names.
// Each does what its port function says.
#pragma once
#include "src/base/types.h"
#include "src/platform/file_port.h"
#include "src/platform/file_system_port.h"

namespace linuxFiles {
uint16_t openFile(const char* name, FileAccess access, int& handle);
uint16_t createFile(const char* name, int& handle, NewFileReaders readers);
uint16_t createNewFile(const char* name, int& handle, NewFileReaders readers);
uint16_t readBytes(int handle, uint8_t* data, uint16_t count, uint16_t& got);
uint16_t writeBytes(int handle, const uint8_t* data, uint16_t count);
uint16_t seek(int handle, FileOffset offset);
uint16_t truncate(int handle);
uint16_t closeFile(int& handle);
uint16_t renameFile(const char* from, const char* to);
uint16_t deleteFile(const char* name);
uint16_t lockInstallation(bool wait);
}  // namespace linuxFiles
