// The settings' table (settings_table.h).
#include "src/config/settings_table.h"

// Three attempts, the journal always reviewed (1; 2 only with entries, 3
// never), an asterisk per key (1; 0 nothing, 2 the character), a light
// blue banner with a blue title bar, yellow prompt and title, five
// minutes of lockout.
const SettingRow settingRows[settingCount] = {
    {SettingFile::settings, 0, 1, 3, false, 3, 3},    // attempts; an unknown text: 3
    {SettingFile::settings, 1, 1, 3, false, 1, 1},    // review; an unknown text: always
    {SettingFile::settings, 2, 0, 2, false, 1, 0},    // echo; an unknown text: nothing
    {SettingFile::settings, 3, 1, 15, false, 9, 0},   // banner colour; an unknown text: black
    {SettingFile::settings, 4, 1, 15, false, 14, 0},  // prompt colour; an unknown text: black
    {SettingFile::lockout, 0, 0, 99, true, 5, 0},     // lockout minutes
};

void settingText(Setting setting, uint8_t value, ShortString<2>& text) {
    text.clear();
    if (value >= 10 || settingRows[setting].twoDigits) text.appendChar(static_cast<uint8_t>('0' + value / 10 % 10));
    text.appendChar(static_cast<uint8_t>('0' + value % 10));
}

int settingValueOf(Setting setting, const ShortString<2>& text) {
    const SettingRow& row = settingRows[setting];
    uint8_t value = 0;
    for (uint8_t i = 0; i < text.length; ++i) {
        uint8_t digit = static_cast<uint8_t>(text.text[i] - '0');
        if (digit > 9) return -1;
        value = static_cast<uint8_t>(value * 10 + digit);
    }
    // Only the text settingText writes: two digits where the row or the
    // value has them, else one ("01" is no colour, "5" no lockout time).
    if (text.length == 0 || (text.length == 2) != (row.twoDigits || value >= 10)) return -1;
    return value >= row.lowest && value <= row.highest ? value : -1;
}

uint8_t settingAsRead(Setting setting, const ShortString<2>& text) {
    int value = settingValueOf(setting, text);
    return value >= 0 ? static_cast<uint8_t>(value) : settingRows[setting].notRecognised;
}
