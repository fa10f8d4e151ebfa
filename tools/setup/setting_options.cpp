// The configuration tool's half of the settings' table (setting_options.h).
#include "tools/setup/setting_options.h"

#include "src/base/decimal.h"

namespace {
// The word tables are indexed by value minus the row's lowest, so their order must follow the
// values and each needs a word for every value up to the highest.
const char* const attemptWords[] = {"1", "2", "3"};
const char* const reviewWords[] = {"always", "entries", "never"};
const char* const echoWords[] = {"none", "asterisk", "character"};
// Indexed by the value itself, unlike reviewWords: the empty entry fills place 0, so value 1 is
// "always" there and "immer" here.
const TextView reviewShown[] = {{nullptr, 0}, TEXT("immer"), TEXT("nur wenn es welche gibt"), TEXT("nie")};
const TextView echoShown[] = {TEXT("nichts"), TEXT("ein Stern je Taste"), TEXT("das Zeichen")};
}  // namespace

// The index is the colour number: 1 gives "blau", 9 "hellblau".
const TextView colourNames[16] = {
    TEXT("schwarz"),   TEXT("blau"),        TEXT("grün"),     TEXT("türkis"),     TEXT("rot"),
    TEXT("violett"),   TEXT("braun"),       TEXT("hellgrau"), TEXT("dunkelgrau"), TEXT("hellblau"),
    TEXT("hellgrün"),  TEXT("helltürkis"),  TEXT("hellrot"),  TEXT("hellviolett"), TEXT("gelb"),
    TEXT("weiß")};

// A Setting indexes this table and settingRows alike, so a row moved or added in one must be moved
// or added in the other.
const SettingOption settingOptions[settingCount] = {
    {"--attempts", attemptWords, {nullptr, 0}, TEXT("Versuche bis zur Sperre"), TEXT("Versuche bis zur Sperre:"),
     nullptr, true},
    {"--review", reviewWords, {nullptr, 0},
     TEXT("Fehlversuche nach dem richtigen Paßwort zeigen:\nimmer, nur wenn es welche gibt, nie"),
     TEXT("Fehlversuche zeigen:"), reviewShown, false},
    {"--echo", echoWords, {nullptr, 0}, TEXT("nichts, * je Taste oder das Zeichen zeigen"), TEXT("Anzeige beim Tippen:"),
     echoShown, false},
    {"--banner-color", nullptr, {nullptr, 0},
     TEXT("Farbe des Banners und, ohne Aufhellung, des\nHintergrunds der Titelzeile (9 hellblau: 1 blau)"),
     TEXT("Bannerfarbe:"), colourNames, true},
    {"--prompt-color", nullptr, {nullptr, 0}, TEXT("Farbe von Eingabe und Titeltext"), TEXT("Farbe von Eingabe und Titel:"),
     colourNames, true},
    {"--lockout", nullptr, TEXT(" (Minuten; 0 = keine Sperrzeit)"),
     TEXT("Sperrzeit in Minuten nach zu vielen Fehlversuchen,\n0 = keine"), TEXT("Sperrzeit:"), nullptr, true},
};

// The value must lie within the row's range: nothing checks it here, and one outside would read
// past the words.
void addOptionValue(Message& m, Setting setting, uint8_t value) {
    const char* const* words = settingOptions[setting].words;
    if (words != nullptr) m.add(words[value - settingRows[setting].lowest]);
    else m.addNumber(value);
}

// The values, the last after `last` and the others after `between`; a
// range of numbers from the lowest `range` the highest.
static void addValues(Message& m, Setting setting, const char* between, const char* last, const char* range) {
    const SettingRow& row = settingRows[setting];
    if (settingOptions[setting].words == nullptr) {
        m.addNumber(row.lowest);
        m.add(range);
        m.addNumber(row.highest);
        return;
    }
    for (uint8_t value = row.lowest; value <= row.highest; ++value) {
        // The first value gets no separator, the highest gets `last`: "always", ", entries", "
        // oder never".
        if (value != row.lowest) m.add(value == row.highest ? last : between);
        addOptionValue(m, setting, value);
    }
}

void addAllowedValues(Message& m, Setting setting) {
    addValues(m, setting, ", ", " oder ", " bis ");
    m.add(settingOptions[setting].note);
}

void addHelpValues(Message& m, Setting setting) { addValues(m, setting, "|", "|", ".."); }

// A decimal number of at most 3 digits (leading zeros allowed); -1 otherwise.
static int smallNumber(TextView t) {
    // Three digits keep the number at 999 or less, so it cannot overflow even a 16-bit int; "007"
    // is 7, "0015" is refused.
    if (t.length == 0 || t.length > 3) return -1;
    int n = 0;
    for (uint16_t i = 0; i < t.length; ++i) {
        if (!isDecimalDigit(t.data[i])) return -1;
        n = n * 10 + (t.data[i] - '0');
    }
    return n;
}

int optionValueOf(Setting setting, TextView argument) {
    const SettingRow& row = settingRows[setting];
    const char* const* words = settingOptions[setting].words;
    if (words != nullptr) {
        // Searches in value order and returns the value, not the word's index; the two differ
        // where the lowest is not 0.
        for (int value = row.lowest; value <= row.highest; ++value)
            if (sameWord(argument, words[value - row.lowest])) return value;
        return -1;
    }
    int n = smallNumber(argument);
    // The range check also turns away smallNumber's -1: with 1 to 15, "15" gives 15, while "16"
    // and "x" give -1.
    return n >= row.lowest && n <= row.highest ? n : -1;
}
