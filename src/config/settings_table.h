// The settings that the configuration tool writes and the lock reads: one
// row each, in the order of the tool's options. A row says where the
// setting's record lies, the values the tool writes into it (and so their
// texts), a new installation's value, and the value the lock acts on for
// any other text. The tool's own half of each row (the option's name and
// words, its line of the help, its lines of --show) is
// tools/setup/setting_options.cpp, in the same order.
//
// Adding a setting: its name below, a row here and one there, and its
// meaning in the lock (the field of Settings that decodeSettingsTexts fills
// from its record, and the step that acts on it); its lines in the manual
// pages, LIESMICH.TXT and the guide.
#pragma once
#include "src/base/types.h"

enum Setting : uint8_t {
    settingAttempts,
    settingReview,
    settingEcho,
    settingBannerColor,
    settingPromptColor,
    settingLockout,
    settingCount
};

// Where a setting's record lies: in the group of six of Vestrik.002, or
// first in the pair of Vestrik.003 (the lockout time; the lockout's
// countdown gives its record a meaning of its own, countdownMinutes).
enum class SettingFile : uint8_t { settings, lockout };

struct SettingRow {
    SettingFile file;
    uint8_t record;          // its place in the group or the pair
    uint8_t lowest;          // the values the tool writes, lowest to highest
    uint8_t highest;
    bool twoDigits;          // every value as two digits ("05"), else as many as it has ("9", "14")
    uint8_t newValue;        // a new installation's
    uint8_t notRecognised;   // what the lock acts on for a text the tool does not write (Vestrik.002)
};

extern const SettingRow settingRows[settingCount];

// The record text of a value: "3", "14", "05". Pure.
void settingText(Setting setting, uint8_t value, ShortString<2>& text);
// The value whose text `text` is, -1 when the tool writes no value so. Pure.
int settingValueOf(Setting setting, const ShortString<2>& text);
// The value the lock acts on for a record of Vestrik.002: the value of its
// text, else the row's notRecognised. Pure.
uint8_t settingAsRead(Setting setting, const ShortString<2>& text);
