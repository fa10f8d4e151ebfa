// The configuration tool's run: the values that pass from one step to the
// next (the options, the installation as it was read, the texts of the new
// files, the secrets), and the steps that setupMain (setup.cpp) calls, in
// the files of their jobs (reporting.cpp, reading.cpp, showing.cpp,
// password_entry.cpp, writing.cpp, help_text.cpp). Nothing here is
// program-wide: each step takes what it needs and gives what the next one
// takes. A step that can end the run says why (through a Message) and
// returns false; setupMain then ends with the step's exit status.
#pragma once
#include "src/base/version.h"
#include "src/config/file_names.h"
#include "src/control/configuration_change.h"
#include "src/crypto/sha256.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout_file.h"
#include "tools/setup/installation_texts.h"
#include "tools/setup/options.h"
#include "tools/setup/password_keys.h"
#include "tools/setup/setup_port.h"

namespace setup {

// The exit statuses: done, a file error, a refusal (a wrong command line, a
// refused password, Esc or an answer other than J).
constexpr uint8_t exitDone = 0;
constexpr uint8_t exitFileError = 1;
constexpr uint8_t exitRefused = 2;

// What the run found of the installation (readInstallation): for each file
// 0 when it was read to its end, else the error (2 or 3: there is no such
// file); the settings' record texts; the last pair of Vestrik.003, as bytes
// and as the lock decodes them (when it was read). Its password record is
// a secret and lies in Secrets.
struct Installation {
    uint16_t passwordError;
    uint16_t settingsError;
    uint16_t lockoutError;
    ShortString<2> settings[settingsRecordCount];
    LockoutRecords lockout;
    LockoutState lockoutValues;
};

// What a password entry goes through: the keys of the entry and of its
// repeat, the line of standard input, the repeat's code.
struct EntrySecrets {
    uint8_t typed[2][maxPasswordKeys + 1];
    uint8_t line[256];
    PasswordCode repeated;
};

// Every secret of a run, in one structure that setupMain wipes at the run's
// one end: the entry's, Vestrik.001's record as read, the new password's
// code (or the kept record), the text that goes into Vestrik.001 (the code
// or its hash) and its record's bytes.
struct Secrets {
    EntrySecrets entry;
    PasswordCode installed;
    PasswordCode entered;
    PasswordCode stored;
    uint8_t record[passwordRecordSize];
};

// The directory the run works in, as the messages name it: the text of
// --dir (SetupOptions::directory), empty for the current directory, whose
// full name a message looks up.
typedef PathText Directory;

// --- reporting.cpp ----------------------------------------------------------------
// A message of one text on standard output / standard error (message.h:
// every text of the tool goes out through a Message).
void say(const char* text);
void sayError(const char* text);
// The refusal composed in `m` (on standard error) ended, then that nothing
// was written and where the help is.
void refuse(Message& m);
// "Fehler 5 (Zugriff verweigert)", and with the file's name before it.
void addError(Message& m, uint16_t error);
void addFileError(Message& m, const char* name, uint16_t error);
// 'Verzeichnis "inner": Fehler 5 (Zugriff verweigert) beim Anlegen von
// Vestrik.n01.': where, the error, what the run tried (" beim Anlegen
// von ") and on which file.
void addFileFailure(Message& m, const Directory& directory, uint16_t error, const char* doing, const char* name);
// 'Verzeichnis "inner"': the directory the run works in, as --dir names
// it, else the current one's full name.
void addDirectory(Message& m, const Directory& directory);

// --- reading.cpp ------------------------------------------------------------------
// The installation this run's until releaseInstallation or the end; false
// (said why) when another run holds it or it cannot be held.
bool holdInstallation(const Directory& directory);
void releaseInstallation();
// A change that an earlier run left unfinished brought to its end, which is
// said; false (said why) when its marks do not fit the files or it cannot
// be finished.
bool finishInterruptedChangeOrRefuse(const Directory& directory);
// The same, only reported (--show): what a repair would do. False when
// the marks do not fit the files.
bool reportInterruptedChange();
// The three files by the lock's readers; Vestrik.001's record into
// `password`.
Installation readInstallation(PasswordCode& password);
// Whether any of the three files was there.
bool hadFiles(const Installation& installed);
// Whether a change can be done whole: false (said why) for a file it could
// not replace, a Vestrik.003 that cannot be read whole, a Vestrik.001 or
// Vestrik.002 that is there but cannot be read (a record or group cut
// short aside), or, with --keep-password, a Vestrik.001 that cannot be
// read.
bool changeCanBeMade(const SetupOptions& options, const Installation& installed);

// --- showing.cpp ------------------------------------------------------------------
// Reads the installation and shows what the lock would make of it, its
// password record read into `password`. True when all three files were
// read whole.
bool showInstallation(PasswordCode& password);

// --- password_entry.cpp -----------------------------------------------------------
// The new password typed twice at the terminal (three rounds when the two
// differ), or one line of standard input (empty only when `emptyAllowed`):
// its code into `code`, the number of its keys into `keys`. False (said
// why) for Esc, a refused entry, an empty one not confirmed, the input's end.
bool promptForPassword(EntrySecrets& scratch, PasswordCode& code, uint16_t& keys);
bool passwordFromInput(bool emptyAllowed, EntrySecrets& scratch, PasswordCode& code, uint16_t& keys);

// --- writing.cpp ------------------------------------------------------------------
// The texts of the new files from the options and the installation as it was.
InstallationTexts composeTexts(const SetupOptions& options, const Installation& installed);
// The notes on what the new installation will do ("Hinweis: ..."), for the
// password `code` of `keys` keys (kept with --keep-password).
void warnings(const SetupOptions& options, const Installation& installed, const InstallationTexts& texts,
              const PasswordCode& code, uint16_t keys);
// The three files written as one change, Vestrik.001 holding `secrets.stored`.
// False (said why) when it failed; the installation is then as it was, or
// as the next run that changes the files finishes it.
bool writeInstallation(const Directory& directory, const Installation& installed, const InstallationTexts& texts,
                       Secrets& secrets);
// The end of a run that failed before the installation changed: the
// message composed in `m` (addFileFailure) ended, then that nothing was
// changed (the earlier files stand, when there are any).
void writeFailed(Message& m, const Installation& installed);

// --- help_text.cpp ----------------------------------------------------------------
void printHelp(uint8_t page);
void printVersion();

}  // namespace setup
