// Reading the password file Vestrik.001 and the settings file Vestrik.002.
#include "src/config/config.h"

#include "src/config/file_names.h"
#include "src/config/settings_table.h"
#include "src/crypto/sha256.h"
#include "src/platform/system.h"

Settings settings;
PasswordCode storedPassword;
ShortString<2> settingsTexts[settingsRecordCount];

void clearConfigState() {
    settings.attemptLimit = 0;
    settings.journalReview.clear();
    settings.echoMode.clear();
    settings.bannerColor = 0;
    settings.promptColor = 0;
    storedPassword.clear();
    for (auto& t : settingsTexts) t.clear();
}

// A record is a length byte followed by room for `capacity` characters. A
// length above the room is cut to the room: the characters beyond it are
// not in the record.
void decodeShortStringRecord(const uint8_t* record, uint16_t capacity, uint8_t* text, uint8_t& length) {
    uint16_t n = record[0];
    if (n > capacity) n = capacity;
    for (uint16_t i = 0; i < n; ++i) text[i] = record[1 + i];
    length = static_cast<uint8_t>(n);
}

void encodeShortStringRecord(TextView text, uint16_t capacity, uint8_t* record) {
    uint16_t n = text.length > capacity ? capacity : text.length;
    record[0] = static_cast<uint8_t>(n);
    for (uint16_t i = 0; i < capacity; ++i) record[1 + i] = i < n ? text.data[i] : 0;
}

uint16_t readStoredPassword(PasswordCode& code, FileOpening opening) {
    // The last record wins: the ones before it are not read at all, so
    // that a huge file costs no more than a small one.
    uint8_t record[passwordRecordSize];
    bool read;
    code.clear();
    uint16_t error = readLastGroupOfFile(passwordFileName, passwordRecordSize, 1, opening, record, read);
    if (read) decodeShortStringRecord(record, 255, code.text, code.length);
    forgetSecret(record, sizeof record);
    return error;
}

uint16_t readSettingsTexts(ShortString<2>* texts, FileOpening opening) {
    // The last group of six wins (or the error 100 when it is cut short).
    uint8_t group[settingsRecordCount * settingsRecordSize];
    bool read;
    uint16_t error = readLastGroupOfFile(settingsFileName, settingsRecordSize, settingsRecordCount, opening, group, read);
    for (int i = 0; i < settingsRecordCount; ++i) {
        texts[i].clear();
        if (read) decodeSettingsRecord(group + i * settingsRecordSize, texts[i]);
    }
    return error;
}

void readPasswordFile() { mustSucceed(readStoredPassword(storedPassword, FileOpening::readingAndWriting)); }

void readSettingsFile() { mustSucceed(readSettingsTexts(settingsTexts, FileOpening::readingAndWriting)); }

void decodeSettingsRecord(const uint8_t* record, ShortString<2>& text) {
    // A length byte above 2 matches no recognised text; every field then
    // takes the value it gets for an unknown text, which is also what an
    // empty text gives.
    if (record[0] > 2) {
        text.clear();
        return;
    }
    decodeShortStringRecord(record, 2, text.text, text.length);
}

// Each field from its record as the settings' table places it; the
// numbers are read whole ("1" to "3" attempts, "1" to "15" a colour, any
// other text the table's value for it), the review and the echo are kept
// as their texts, for the steps that act on them.
void decodeSettingsTexts(const ShortString<2>* texts, Settings& decoded) {
    auto text = [texts](Setting s) -> const ShortString<2>& { return texts[settingRows[s].record]; };
    decoded.attemptLimit = settingAsRead(settingAttempts, text(settingAttempts));
    decoded.journalReview = text(settingReview);
    decoded.echoMode = text(settingEcho);
    decoded.bannerColor = settingAsRead(settingBannerColor, text(settingBannerColor));
    decoded.promptColor = settingAsRead(settingPromptColor, text(settingPromptColor));
}

void decodeSettings() { decodeSettingsTexts(settingsTexts, settings); }
