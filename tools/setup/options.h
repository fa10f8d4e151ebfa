// The configuration tool's command line: the options and their values, the
// settings they set, and the texts the tool puts together for the user.
// Pure, and freestanding like the system code: no heap, fixed buffers.
#pragma once
#include "src/base/types.h"
#include "src/config/config.h"
#include "src/platform/system.h"
#include "tools/setup/message.h"
#include "tools/setup/password_store.h"

// --- the settings -------------------------------------------------------------

// The settings the tool sets, in the order of their records in Vestrik.002;
// the lockout time, which goes to Vestrik.003, comes last.
enum Setting : uint8_t {
    settingAttempts,
    settingReview,
    settingEcho,
    settingBannerColor,
    settingPromptColor,
    settingLockout,
    settingCount
};

// Values as the options give them: attempts 1-3; review 1 always, 2 only
// with entries, 3 never; echo 0 none, 1 asterisk, 2 character; colours
// 1-15; lockout 0-99 minutes.
extern const uint8_t defaultSettingValue[settingCount];

// The record text the tool writes for a value: attempts "1".."3", review
// "1".."3", echo "0".."2", colours "1".."15", lockout "00".."99".
void settingText(Setting setting, uint8_t value, ShortString<2>& text);

// The option's name ("--attempts") and the list of its values.
TextView optionName(Setting setting);
TextView allowedValues(Setting setting);
// The word the option takes for a value ("always", "asterisk"), or the number.
void addOptionValue(Message& m, Setting setting, uint8_t value);

// --- the command line -----------------------------------------------------------

struct SetupOptions {
    bool help;
    uint8_t helpPage;  // 0: the whole help; 1 or 2 (after --help or /?): that page
    bool version;
    bool show;
    bool passwordStdin;
    bool keepPassword;
    // --empty-password: the empty password is wanted. Alone it is written
    // without asking; with --password-stdin an empty line is taken.
    bool emptyPassword;
    bool hasDirectory;
    PathText directory;
    bool given[settingCount];
    uint8_t value[settingCount];
    PasswordStoreOptions store;  // --store, --iterations
    // The parser's state: the option whose value is the next argument.
    int8_t awaiting;  // an OptionId, or -1
};

void beginOptions(SetupOptions& options);
// One argument. False, with the reason in `error`, when it is refused.
bool takeArgument(SetupOptions& options, TextView argument, Message& error);
// After the last argument: a missing value or options that do not go
// together. False with the reason in `error`.
bool endOptions(SetupOptions& options, Message& error);
