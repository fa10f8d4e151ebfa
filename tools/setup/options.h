// The configuration tool's command line: the options and their values.
// The settings' options are those of the settings' table
// (setting_options.h). Pure, and freestanding like the system code: no
// heap, fixed buffers.
#pragma once
#include "src/base/types.h"
#include "src/config/config.h"
#include "src/platform/system.h"
#include "tools/setup/message.h"
#include "tools/setup/password_store.h"
#include "tools/setup/setting_options.h"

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
    uint8_t value[settingCount];  // the table's values (the row's new value when not given)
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
