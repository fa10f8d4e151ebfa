// What the configuration tool writes into the three files, as record bytes,
// and what the records it reads mean to the lock. Pure.
#pragma once
#include "src/config/config.h"
#include "src/lockout/lockout.h"
#include "tools/setup/options.h"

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

// --- what an installation means to the lock -------------------------------------------
// The records are decoded by the lock's own decoders (decodeSettingsRecord,
// decodeSettingsTexts, decodeLockoutRecord, countdownMinutes).

// The value an option would have to give to make the lock do what the
// decoded setting does (attempts 1-3, review 1-3, echo 0-2, colour 0-15).
uint8_t decodedValue(Setting setting, const Settings& decoded);

// The value of --lockout that writes this text: 0-99 for exactly two
// digits, else -1.
int lockoutOptionValue(const ShortString<2>& text);

// The German name of a colour 0-15 ("hellblau").
TextView colourName(uint8_t colour);
