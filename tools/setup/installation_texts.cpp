// The record bytes of the three files, and the lock's view of the records.
#include "tools/setup/installation_texts.h"

#include "src/base/decimal.h"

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

// --- the lock's view ---------------------------------------------------------------------

uint8_t decodedValue(Setting setting, const Settings& decoded) {
    // Review and echo are held as text and turned into numbers here. Any text not matched counts
    // as 1 for review and 0 for echo; a setting without a case also gives 0.
    switch (setting) {
    case settingAttempts: return decoded.attemptLimit;
    case settingReview:
        if (sameText(decoded.journalReview.view(), TEXT("3"))) return 3;
        if (sameText(decoded.journalReview.view(), TEXT("2"))) return 2;
        return 1;
    case settingEcho:
        if (sameText(decoded.echoMode.view(), TEXT("1"))) return 1;
        if (sameText(decoded.echoMode.view(), TEXT("2"))) return 2;
        return 0;
    case settingBannerColor: return decoded.bannerColor;
    case settingPromptColor: return decoded.promptColor;
    default: return 0;
    }
}

// Takes exactly two digits: "05" gives 0 * 10 + 5 = 5, while "5" gives -1, which lies outside the
// valid 0..99. The length is tested first, so no character beyond the text is judged.
int lockoutOptionValue(const ShortString<2>& text) {
    if (text.length != 2 || !isDecimalDigit(text.text[0]) || !isDecimalDigit(text.text[1])) return -1;
    return (text.text[0] - '0') * 10 + (text.text[1] - '0');
}

TextView colourName(uint8_t colour) {
    // Only the low four bits count, so 0x1E names colour 14, "gelb". After the mask, default is
    // reached by 15 alone.
    switch (colour & 15) {
    case 0: return TEXT("schwarz");
    case 1: return TEXT("blau");
    case 2: return TEXT("grün");
    case 3: return TEXT("türkis");
    case 4: return TEXT("rot");
    case 5: return TEXT("violett");
    case 6: return TEXT("braun");
    case 7: return TEXT("hellgrau");
    case 8: return TEXT("dunkelgrau");
    case 9: return TEXT("hellblau");
    case 10: return TEXT("hellgrün");
    case 11: return TEXT("helltürkis");
    case 12: return TEXT("hellrot");
    case 13: return TEXT("hellviolett");
    case 14: return TEXT("gelb");
    default: return TEXT("weiß");
    }
}
