// A fixed sequence of file, environment and search operations of the system
// services, run in the current directory on DOS (SVCSEQ.COM) and on Linux
// (svcseq-host). Every result (error number, flag, bytes read) goes into a
// report; the DOSBox test holds the two reports and the files each run
// leaves against each other, byte for byte.
//
// The directory must hold beforehand: a directory SUBDIR with a file
// FOUND.DAT, a directory DIRONE with a directory FOUND.DAT, and the
// environment variables VTEST=Wert and VLIST, a search list of
// NONE, DIRONE and SUBDIR in the platform's form.
#pragma once
#include <stdint.h>

// `separator` is the platform's directory separator ('\\' or '/'). The
// report (at most reportCapacity bytes, CR LF lines) is written to
// REPORT.TXT at the end.
void runServiceSequence(char separator);

constexpr uint16_t reportCapacity = 3000;
