// What the configuration tool writes into the three files, as record bytes.
// Pure.
#pragma once
#include "src/config/config.h"
#include "src/lockout/lockout.h"

// --- the files -----------------------------------------------------------------------

constexpr uint16_t settingsFileSize = settingsRecordSize * settingsRecordCount;  // 18

// What the tool writes: the six setting texts (the sixth stays empty), and
// the two records of Vestrik.003 as bytes, so that a record the tool keeps
// is written back exactly as it was read.
struct InstallationTexts {
    ShortString<2> settings[settingsRecordCount];
    uint8_t durationRecord[lockoutRecordSize];
    uint8_t pendingRecord[lockoutRecordSize];
};

void passwordFileBytes(const PasswordCode& code, uint8_t* bytes);  // 256 bytes
void settingsFileBytes(const InstallationTexts& texts, uint8_t* bytes);  // 18 bytes
void lockoutFileBytes(const InstallationTexts& texts, uint8_t* bytes);  // 6 bytes
