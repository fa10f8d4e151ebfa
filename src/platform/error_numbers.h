// The DOS error numbers that the file calls of every platform return (0 is
// success); a run-time error stop ends with one of them as exit status, and
// the setup tool's file messages name them. This is the one list: each has
// its German meaning in fileErrorMeaning (system.h), and both manual pages
// list them all (tests/e2e/test_install.py holds the three together). A
// DOS call may give a number of its own beyond these, which is passed on.
#pragma once
#include <stdint.h>

namespace dosError {
constexpr uint16_t fileNotFound = 2;
constexpr uint16_t pathNotFound = 3;
constexpr uint16_t tooManyOpenFiles = 4;
constexpr uint16_t accessDenied = 5;
constexpr uint16_t invalidHandle = 6;
constexpr uint16_t invalidDrive = 15;     // no such drive
constexpr uint16_t writeProtected = 19;   // the disk is write-protected
constexpr uint16_t writeFault = 29;
constexpr uint16_t readFault = 30;
constexpr uint16_t failedOnCriticalError = 83;  // the critical error handler failed the call
constexpr uint16_t readPastEnd = 100;     // a record cut short
constexpr uint16_t diskFull = 101;
}  // namespace dosError

// True for the errors that say that there is no such file: the file (2) or
// its directory (3) is not there.
inline bool isMissingFileError(uint16_t error) {
    return error == dosError::fileNotFound || error == dosError::pathNotFound;
}
