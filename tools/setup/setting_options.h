// The configuration tool's half of the settings' table
// (src/config/settings_table.h), row for row: each setting's option, the
// words it takes, its line of the help and its line of --show. The option
// parser, the texts of the files, --show and the help all read the table;
// none of them names a setting, except for what only one setting does
// (the lockout's record, the notes on colours that hide the prompt).
#pragma once
#include "src/config/settings_table.h"
#include "tools/setup/message.h"

struct SettingOption {
    const char* name;          // "--review"
    const char* const* words;  // the option's word for each value from the row's lowest on; null: its number
    TextView note;             // after the values a refusal names (" (Minuten; ...)"), or empty
    // The help's description: '\n' continues it on the next line of the
    // column; the default follows it in brackets.
    TextView help;
    TextView label;              // --show's: "Fehlversuche zeigen:"
    const TextView* shownWords;  // --show's word for each value from 0 on; null: the number alone
    bool numberShown;            // the number before the word (colours)
};

extern const SettingOption settingOptions[settingCount];

// The German name of a colour 0-15 ("hellblau").
extern const TextView colourNames[16];

// The word the option takes for a value ("always", "2"), or the number.
void addOptionValue(Message& m, Setting setting, uint8_t value);
// The values the option takes, for a refusal: "always, entries oder
// never", "1 bis 15", and the row's note.
void addAllowedValues(Message& m, Setting setting);
// The option's values in the help: "always|entries|never", "1..15".
void addHelpValues(Message& m, Setting setting);
// The value an option's argument gives, -1 when the option does not take it.
int optionValueOf(Setting setting, TextView argument);
