// The record bytes of the three files.
#include "tools/setup/installation_texts.h"

// --- files ------------------------------------------------------------------------------

void passwordFileBytes(const PasswordCode& code, uint8_t* bytes) {
    // One byte of the record holds the length, so the text may take at most passwordRecordSize - 1
    // bytes.
    encodeShortStringRecord(code.view(), passwordRecordSize - 1, bytes);
}

// The records lie back to back in the order of the settings array, record i at i *
// settingsRecordSize, so bytes needs room for settingsRecordCount whole records.
void settingsFileBytes(const InstallationTexts& texts, uint8_t* bytes) {
    for (int i = 0; i < settingsRecordCount; ++i)
        encodeShortStringRecord(texts.settings[i].view(), settingsRecordSize - 1, bytes + i * settingsRecordSize);
}

// Both records are copied as they stand, the duration first and the pending one right behind it;
// bytes must hold 2 * lockoutRecordSize.
void lockoutFileBytes(const InstallationTexts& texts, uint8_t* bytes) {
    for (uint16_t i = 0; i < lockoutRecordSize; ++i) {
        bytes[i] = texts.durationRecord[i];
        bytes[lockoutRecordSize + i] = texts.pendingRecord[i];
    }
}
