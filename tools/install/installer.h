// The installer: wires the boot gate into the start-up file the boot
// drive's kernel reads, checks that the next boot runs it, and takes it
// out again. One run, from the command line to the exit status:
//   0 done (the check passed), 1 a file could not be read or written or
//   the check found a fault, 2 a wrong command line or a refusal (a text
//   the rules cannot follow, a wrong password, a kernel it does not know).
// Its entries: src/programs/vinstall_dos.cpp (VINSTALL.COM) and
// src/programs/vestrik_install_host.cpp (vestrik-install).
#pragma once

[[noreturn]] void installerMain();
