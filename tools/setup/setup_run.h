// The configuration tool's run: its state, shared by the steps in the
// files of their jobs (reporting.cpp, reading.cpp, showing.cpp,
// password_entry.cpp, writing.cpp, help_text.cpp), and the steps that
// setupMain (setup.cpp) calls. Everything here is program-wide, like the
// lock's state: a run is one pass from the command line to its end.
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

extern SetupOptions options;

// Secrets: the typed keys, the line read, the codes, the record bytes.
extern uint8_t typedKeys[2][maxPasswordKeys + 1];
extern uint8_t inputLine[256];
extern PasswordCode newPassword;
extern PasswordCode repeatedPassword;
extern PasswordCode existingPassword;
extern uint8_t recordBytes[passwordRecordSize];

// The installation as it was: 0 when a file was read to its end, else the
// error (2 or 3: there is no such file).
extern uint16_t passwordError;
extern uint16_t settingsError;
extern uint16_t lockoutError;
extern ShortString<2> existingSettings[settingsRecordCount];
// The last pair of records of Vestrik.003, as bytes and as the lock
// decodes them (when it was read).
extern LockoutRecords existingLockout;
extern LockoutState existingValues;
// Marks of a change were found that do not fit the files.
extern bool changeMismatch;

// What the files will hold.
extern InstallationTexts texts;

// --- reporting.cpp ----------------------------------------------------------------
void wipeSecrets();
// The end of a run: the secrets wiped, the exit status.
[[noreturn]] void finish(uint8_t code);
// A message of one text on standard output / standard error (message.h:
// every text of the tool goes out through a Message).
void say(const char* text);
void sayError(const char* text);
// The refusal composed in `m` (on standard error) ended, then that nothing
// was written and where the help is; the end with exitRefused.
[[noreturn]] void refuse(Message& m);
// "Fehler 5 (Zugriff verweigert)", and with the file's name before it.
void addError(Message& m, uint16_t error);
void addFileError(Message& m, const char* name, uint16_t error);
// 'Verzeichnis "inner": Fehler 5 (Zugriff verweigert) beim Anlegen von
// Vestrik.n01.': where, the error, what the run tried (" beim Anlegen
// von ") and on which file.
void addFileFailure(Message& m, uint16_t error, const char* doing, const char* name);
// 'Verzeichnis "inner"': the directory the run works in, as --dir names
// it, else the current one's full name.
void addDirectory(Message& m);

// --- reading.cpp ------------------------------------------------------------------
// The installation this run's, or the end when another run holds it or it
// cannot be held.
void holdInstallation();
void releaseInstallation();
// A change cut off finished (with `examineOnly`, only reported).
void finishChangeCutOff(bool examineOnly);
// The three files by the lock's readers, into the installation as it was.
void readInstallation();
// The end of a change that could not be done whole: a Vestrik.003 that
// cannot be read whole, a file that cannot be replaced.
void refuseUnreadableLockout();
void refuseObstacle();

// --- showing.cpp ------------------------------------------------------------------
// Shows what the lock would make of the installation. True when all three
// files were read whole.
bool showInstallation();

// --- password_entry.cpp -----------------------------------------------------------
// The new password typed twice at the terminal, or from standard input;
// the number of keys. A refused entry ends the run.
uint16_t promptForPassword();
uint16_t passwordFromInput();

// --- writing.cpp ------------------------------------------------------------------
// The texts of the files from the options and the installation as it was.
void composeTexts();
// The notes on what the new installation will do ("Hinweis: ...").
void warnings(uint16_t keys);
// The three files written as one change; a failure ends the run.
void writeInstallation();
// The end of a run that failed before the installation changed: the
// message composed in `m` (addFileFailure) ended, then that nothing was
// changed (the earlier files stand, when there are any), exit status 1.
[[noreturn]] void writeFailed(Message& m);

// --- help_text.cpp ----------------------------------------------------------------
void printHelp(uint8_t page);
void printVersion();

}  // namespace setup
