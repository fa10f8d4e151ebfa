// The configuration tool's pure part: the command line, the checks of the
// password keys, their encoding with the lock's key table, the record bytes
// of the three files and the lock's reading of what an installation holds.
// Nothing here reads or writes files or the terminal; setup.cpp does that.
// Freestanding like the system code: no heap, fixed buffers.
#pragma once
#include "src/base/types.h"
#include "src/config/config.h"
#include "src/lockout/lockout.h"
#include "src/platform/system.h"
#include "tools/setup/password_store.h"

// --- texts for the user ---------------------------------------------------------

// A message being put together (code page 437).
struct Message {
    uint16_t length;
    uint8_t text[700];

    void clear() { length = 0; }
    void add(TextView t);
    void add(const char* ascii);
    void addChar(uint8_t c);
    void addNumber(uint32_t n);
    // A text the user gave, in quotes; bytes outside printable ASCII as '?'.
    void addQuoted(TextView t);
    TextView view() const { return TextView{text, length}; }
};

TextView asciiView(const char* text);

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

// --- the password -----------------------------------------------------------------

// At most this many keys: the lock ends an entry by itself at the 21st key.
constexpr uint16_t maxPasswordKeys = 21;

enum class KeyCheck : uint8_t { ok, backspace, enter, unit31, tooMany };

// The keys of a password as the lock's prompt reads them (an extended key is
// two keys, 0 and its scan code). Refuses Backspace (8), Enter (13) and
// character 31, which the prompt consumes, and more than 21 keys; `where`
// is the index of the refused key.
KeyCheck checkPasswordKeys(const uint8_t* keys, uint16_t count, uint16_t& where);
// Why a key check failed, in one sentence.
void explainKeyCheck(KeyCheck check, uint16_t where, Message& m);

// Why the lock in a terminal cannot receive `key`, the `where`th key of a
// password, in one sentence.
void explainUnreceivedKey(uint8_t key, uint16_t where, Message& m);

// The password code of accepted keys: the key table codes joined.
void encodePassword(const uint8_t* keys, uint16_t count, PasswordCode& code);

// Whether an entry of at most 21 keys can produce the code (a joined
// sequence of key-table codes). An empty code is produced by Enter alone.
bool passwordCodeReachable(const PasswordCode& code);

// Overwrites secrets so that no copy of them stays in memory.
void wipe(void* data, uint16_t size);

// --- the files -----------------------------------------------------------------------

constexpr uint16_t settingsFileSize = settingsRecordSize * settingsRecordCount;  // 18

// What the tool writes: the six setting texts (the sixth stays empty), and
// the two records of Vestrik.003 as bytes, so that a record the tool keeps
// is written back exactly as it was read.
struct InstallationTexts {
    ShortString<2> settings[settingsRecordCount];
    uint8_t durationRecord[lockoutRecordSize];
    uint8_t pendingRecord[lockoutRecordSize];
};

void passwordFileBytes(const PasswordCode& code, uint8_t* bytes);  // 256 bytes
void settingsFileBytes(const InstallationTexts& texts, uint8_t* bytes);  // 18 bytes
void lockoutFileBytes(const InstallationTexts& texts, uint8_t* bytes);  // 6 bytes

// --- what an installation means to the lock -------------------------------------------
// The records are decoded by the lock's own decoders (decodeSettingsRecord,
// decodeSettingsTexts, decodeLockoutRecord, countdownMinutes).

// The value an option would have to give to make the lock do what the
// decoded setting does (attempts 1-3, review 1-3, echo 0-2, colour 0-15).
uint8_t decodedValue(Setting setting, const Settings& decoded);

// The value of --lockout that writes this text: 0-99 for exactly two
// digits, else -1.
int lockoutOptionValue(const ShortString<2>& text);

// The German name of a colour 0-15 ("hellblau").
TextView colourName(uint8_t colour);
