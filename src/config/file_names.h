// The names of the installation's files, spelled here once for every
// program that opens them. Each is a bare name: the file lies in the
// current directory.
#pragma once

// The three files the configuration tool writes and the lock reads.
inline constexpr const char passwordFileName[] = "Vestrik.001";
inline constexpr const char settingsFileName[] = "Vestrik.002";
inline constexpr const char lockoutFileName[] = "Vestrik.003";
// The files the lock writes: the attempt journal and the audit log.
inline constexpr const char journalFileName[] = "Vestrik.004";
inline constexpr const char auditLogFileName[] = "Logbuch.log";
// The configuration tool on DOS only: the seed of the hashed password's
// salt, renewed by every run that draws a salt (tools/setup/salt_pool.h),
// and the new seed under its work name until it takes the seed's place.
// Neither is part of the installation; the lock never opens them.
inline constexpr const char seedFileName[] = "Vestrik.rnd";
inline constexpr const char newSeedFileName[] = "Vestrik.nrd";

// A change of the three files as one step (src/control/configuration_change.h):
// the installed files in their order, the new ones written beside them, the
// copies of the old ones, and the marks.
inline constexpr int installationFileCount = 3;
inline constexpr const char* installedFileNames[installationFileCount] = {passwordFileName, settingsFileName,
                                                                   lockoutFileName};
inline constexpr const char* newFileNames[installationFileCount] = {"Vestrik.n01", "Vestrik.n02", "Vestrik.n03"};
inline constexpr const char* oldFileNames[installationFileCount] = {"Vestrik.o01", "Vestrik.o02", "Vestrik.o03"};
inline constexpr const char forwardMarkName[] = "Vestrik.n00";
inline constexpr const char backwardMarkName[] = "Vestrik.o00";
inline constexpr const char markInWritingName[] = "Vestrik.m00";
