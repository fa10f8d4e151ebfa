// The password file Vestrik.001 and the settings file Vestrik.002, read once
// at start into the stored password and the decoded settings.
#pragma once
#include "src/base/types.h"
#include "src/platform/system.h"

typedef ShortString<255> PasswordCode;

// The texts of journalReview that change the review (any other shows it
// always, also when the journal is empty); compared as whole texts.
constexpr const char reviewNever[] = "3";
constexpr const char reviewOnlyWithEntries[] = "2";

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

// The one reader of Vestrik.001, for every program: opens it in the current
// directory, keeps its last record in `code` (an empty file leaves it
// empty), closes it. 0 or the error of the first open, read or close that
// failed (100 for a record cut short); after an error `code` holds nothing
// to be used. The record is wiped from memory after it was read.
uint16_t readStoredPassword(PasswordCode& code, FileOpening opening);
// The one reader of Vestrik.002: the six raw texts of the last group of six
// records (all empty for an empty file). 0 or the error, as above (100 for
// a group cut short).
uint16_t readSettingsTexts(ShortString<2>* texts, FileOpening opening);

// The lock's steps: readStoredPassword into the stored password, and
// readSettingsTexts into settingsTexts; an error ends the run with the
// run-time error stop.
void readPasswordFile();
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
