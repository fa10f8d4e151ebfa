// The password file Vestrik.001 and the settings file Vestrik.002, read once
// at start into the stored password and the decoded settings.
#pragma once
#include "src/base/types.h"

typedef ShortString<255> PasswordCode;

struct Settings {
    uint8_t attemptLimit;          // 1, 2 or 3
    ShortString<2> journalReview;  // "3" never, "2" only with entries, else always
    ShortString<2> echoMode;       // "1" asterisk, "2" the character, else nothing
    uint8_t bannerColor;           // 0-15
    uint8_t promptColor;           // 0-15
};

extern Settings settings;
extern PasswordCode storedPassword;

constexpr uint16_t passwordRecordSize = 256;
constexpr uint16_t settingsRecordSize = 3;
constexpr int settingsRecordCount = 6;

// The six raw texts of the last group of six records read.
extern ShortString<2> settingsTexts[settingsRecordCount];

// Opens Vestrik.001 in the current directory and keeps its last record as
// the stored password. A failed open or read ends the run with the error.
void readPasswordFile();
// Opens Vestrik.002 and reads it in groups of six records. Failures end the
// run with the error (100 for a record cut short).
void readSettingsFile();
// Fills `settings` from the raw texts (decodeSettingsTexts over the
// program-wide state).
void decodeSettings();

// The one decoder of the settings, used by the lock and by the configuration
// tool. Pure: the six record texts in, the decoded settings out; a text that
// is not recognised gives the field's initial value (3 attempts, colour 0).
void decodeSettingsTexts(const ShortString<2>* texts, Settings& decoded);
// The text of one 3-byte record of Vestrik.002: a length byte above 2
// matches no recognised text and gives the empty text, which every field
// reads as an unknown text.
void decodeSettingsRecord(const uint8_t* record, ShortString<2>& text);

// Byte codecs of the records: a length byte, then `capacity` characters.
void decodeShortStringRecord(const uint8_t* record, uint16_t capacity, uint8_t* text, uint8_t& length);
void encodeShortStringRecord(TextView text, uint16_t capacity, uint8_t* record);

void clearConfigState();
