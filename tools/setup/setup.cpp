// The configuration tool: writes the password file Vestrik.001, the
// settings file Vestrik.002 and the lockout state file Vestrik.003 into the
// current directory, or shows what an installation holds.
//
// Choices it makes:
// - The password is asked twice without echo; --password-stdin reads it as
//   one line instead; --keep-password keeps the encoded password of the
//   installation (and never hashes one that no entry can open, which would
//   then look whole). Without one of the two options (or --empty-password)
//   a terminal is required. Esc as the first key of an entry leaves the tool;
//   later in an entry it is a password key, as at the lock.
// - An empty password is written only when it is asked for: with
//   --empty-password, or at the terminal by answering J to the question
//   that an empty first entry brings.
// - A setting that is not given keeps the value of the installation (its
//   record text as the lock reads it); without a readable installation it
//   takes the default.
// - The files are read as the lock reads them, with the lock's own record
//   decoders. The records of Vestrik.003 that no option replaces are
//   written back byte for byte: a pending lockout stays pending, and
//   rewriting the files never shortens a lockout (a record with a length
//   byte above 2 is the longest lockout to the lock, and stays so). The
//   sixth settings record is written empty.
// - The three files change together: they are first written whole under
//   Vestrik.n01/n02/n03 and the old ones copied to Vestrik.o01/o02/o03;
//   then a mark is set and the new ones are put in place, and a failure on
//   the way puts the old ones back. A run cut off at any instant is
//   finished by the next run of the tool that changes the files or of the
//   lock, to all new or all old files, which it says; --show only reports
//   it. Marks that do not fit the files change nothing.
// - On DOS a new salt for a hashed password renews the seed file
//   Vestrik.rnd before anything of the installation is written
//   (salt_pool.h); --show and the runs that draw no salt leave it alone.
// - One change at a time: the installation is held (Linux: a lock on the
//   directory) from reading the files to the commit, never while the
//   password is typed; what is kept of the installation is read then. A
//   directory that cannot be locked (Linux: one the tool may not read)
//   stops the run: it never works unlocked. A Vestrik.003 that cannot be
//   read whole, a read-only file or a directory in a file's place stops
//   the change before anything is written.
// - Exit status 0 done, 1 a file could not be read or written (or may not
//   be replaced, or the installation is busy or cannot be locked), 2 a
//   wrong command line, a password that was refused, Esc or an answer
//   other than J; nothing is written then.
#include "tools/setup/setup_run.h"

namespace setup {

SetupOptions options;

uint8_t typedKeys[2][maxPasswordKeys + 1];
uint8_t inputLine[256];
PasswordCode newPassword;
PasswordCode repeatedPassword;
PasswordCode existingPassword;
uint8_t recordBytes[passwordRecordSize];

uint16_t passwordError;
uint16_t settingsError;
uint16_t lockoutError;
ShortString<2> existingSettings[settingsRecordCount];
LockoutRecords existingLockout;
LockoutState existingValues;

InstallationTexts texts;

}  // namespace setup

using namespace setup;

namespace {

PathText argument;

// The options, each argument in turn; a refused one ends the run.
void takeCommandLine() {
    beginOptions(options);
    changeMismatch = false;
    Message refusal(printError);
    int count = setupArgumentCount();
    for (int i = 0; i < count; ++i) {
        if (!setupArgument(i, argument)) break;
        TextView a{reinterpret_cast<const uint8_t*>(argument.text), argument.length};
        if (!takeArgument(options, a, refusal)) refuse(refusal);
    }
    if (!endOptions(options, refusal)) refuse(refusal);
}

// --help and --version end the run with their texts.
void answerHelpOrVersion() {
    if (options.help) {
        printHelp(options.helpPage);
        finish(exitDone);
    }
    if (options.version) {
        printVersion();
        finish(exitDone);
    }
}

// A file is named where a directory is wanted, or the error.
[[noreturn]] void directoryFailed(uint16_t error) {
    Message m(printError);
    EntryInfo entry;
    lookUpEntry(options.directory.text, entry);
    if (entry.kind == EntryKind::file) {
        m.addQuoted(TextView{reinterpret_cast<const uint8_t*>(options.directory.text), options.directory.length});
        m.add(CTEXT(" ist eine Datei, kein Verzeichnis: --dir nennt das Verzeichnis, in dem Vestrik.001, "
                   "Vestrik.002 und Vestrik.003 liegen."));
    } else {
        addDirectory(m);
        m.add(": ");
        addError(m, error);
    }
    m.end();
    finish(exitFileError);
}

// --dir: the files are those of that directory.
void enterDirectory() {
    if (!options.hasDirectory) return;
    uint16_t error = changeDirectory(options.directory.text);
    if (error != 0) directoryFailed(error);
}

// --show: a cut-off change is reported, not finished, since showing
// changes nothing; the end.
[[noreturn]] void showAndEnd() {
    holdInstallation();
    finishChangeCutOff(true);
    bool whole = showInstallation();
    finish(whole && !changeMismatch ? exitDone : exitFileError);
}

// Without a terminal the password must come from an option.
void requirePasswordSource() {
    if (options.passwordStdin || options.keepPassword || options.emptyPassword || inputIsTerminal()) return;
    Message m(printError);
    m.add(CTEXT("Die Standardeingabe ist kein Terminal: --password-stdin, --keep-password oder "
               "--empty-password angeben."));
    refuse(m);
}

// A change cut off is finished before the password is asked for; the
// installation is not held while the password is typed.
void finishEarlierChange() {
    holdInstallation();
    finishChangeCutOff(false);
    releaseInstallation();
}

// The new password and the number of its keys (0 when it is kept).
uint16_t takePassword() {
    if (options.passwordStdin) return passwordFromInput();
    if (options.emptyPassword) newPassword.clear();
    else if (!options.keepPassword) return promptForPassword();
    return 0;
}

[[noreturn]] void keptPasswordUnreadable() {
    Message m(printError);
    addFileError(m, passwordFileName, passwordError);
    m.add(CTEXT("; ohne sie geht --keep-password nicht."));
    m.end();
    sayError(CTEXT("Nichts geschrieben."));
    finish(exitFileError);
}

// From reading the installation to the commit, the files are this run's:
// what is kept of them (the settings not given, the pending lockout, a
// kept password) is what lies on disk when the new files are written.
void holdAndReadInstallation() {
    holdInstallation();
    finishChangeCutOff(false);
    readInstallation();
    // A file in the way first: what it holds is no matter then.
    refuseObstacle();
    if (options.keepPassword && passwordError != 0) keptPasswordUnreadable();
    refuseUnreadableLockout();
}

// A kept password that no entry can open is never hashed: the hash would
// look whole to --show and to its owner, and let nobody in all the same.
[[noreturn]] void damagedPasswordNotHashed() {
    sayError(CTEXT("Das behaltene Paßwort ist beschädigt (keine Eingabe paßt dazu); als Hash sähe es heil aus "
                  "und ließe doch niemanden ein. --keep-password mit --store hashed geht daher nicht: ein "
                  "neues Paßwort setzen (ohne --keep-password)."));
    sayError(CTEXT("Nichts geschrieben."));
    finish(exitFileError);
}

// The texts of the files, the password in the form it is stored in.
void composeInstallation(uint16_t keys) {
    PasswordForm installedForm = passwordError == 0 ? formOf(existingPassword) : PasswordForm::codes;
    Message refusal(printError);
    if (!passwordStoreAllowed(options.store, installedForm, options.keepPassword, refusal)) refuse(refusal);
    if (options.keepPassword && hashingHidesDamage(options.store, installedForm, existingPassword))
        damagedPasswordNotHashed();
    composeTexts();
    if (options.keepPassword) newPassword = existingPassword;
    forgetSecret(&existingPassword, sizeof existingPassword);
    warnings(keys);
    composeStoredPassword(options.store, installedForm, newPassword);
}

// What was written, and what the lock will make of it.
[[noreturn]] void reportWritten() {
    say(CTEXT("Geschrieben: Vestrik.001, Vestrik.002, Vestrik.003."));
    showInstallation();
    finish(exitDone);
}

}  // namespace

void setupMain() {
    takeCommandLine();
    answerHelpOrVersion();
    enterDirectory();
    if (options.show) showAndEnd();
    requirePasswordSource();
    finishEarlierChange();
    uint16_t keys = takePassword();
    holdAndReadInstallation();
    composeInstallation(keys);
    writeInstallation();
    wipeSecrets();
    reportWritten();
}
