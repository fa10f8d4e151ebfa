// The configuration tool: writes the password file Vestrik.001, the
// settings file Vestrik.002 and the lockout state file Vestrik.003 into the
// current directory, or shows what an installation holds.
//
// Choices it makes:
// - The password is asked twice without echo, in up to three rounds when
//   the two entries differ; --password-stdin reads it as one line instead;
//   --keep-password keeps the encoded password of the installation (and
//   never hashes one that no entry can open, which would then look whole).
//   Without one of the two options (or --empty-password) a terminal is
//   required. Esc as the first key of an entry leaves the tool; later in an
//   entry it is a password key, as at the lock, and so are Ctrl-C and
//   Ctrl-Break (DOS: the keys are read as the lock reads them).
// - An empty password is written only when it is asked for: with
//   --empty-password, or at the terminal by answering J to the question
//   that an empty first entry brings.
// - A setting that is not given keeps the value of the installation (its
//   record text as the lock reads it); without the file, or with one whose
//   last group is cut short (which the lock cannot read either), it takes
//   the default.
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
//   read whole, a Vestrik.001 or Vestrik.002 that is there but cannot be
//   read (an open, a read or a close that fails: never taken for a missing
//   file, whose defaults would replace what it holds), a read-only file or
//   a directory in a file's place stops the change before anything is
//   written.
// - Exit status 0 done, 1 a file could not be read or written (or may not
//   be replaced, or the installation is busy or cannot be locked), 2 a
//   wrong command line, a password that was refused, Esc or an answer
//   other than J; nothing is written then.
#include "tools/setup/setup_run.h"

using namespace setup;

namespace {

// The options, each argument in turn; false (said why) when one is refused.
bool takeCommandLine(SetupOptions& options) {
    beginOptions(options);
    Message refusal(printError);
    PathText argument;
    int count = setupArgumentCount();
    bool taken = true;
    for (int i = 0; i < count && taken; ++i) {
        if (!setupArgument(i, argument)) break;
        taken = takeArgument(options, TextView{reinterpret_cast<const uint8_t*>(argument.text), argument.length},
                             refusal);
    }
    if (taken) taken = endOptions(options, refusal);
    if (!taken) refuse(refusal);
    return taken;
}

// --help or --version: its text.
uint8_t printHelpOrVersion(const SetupOptions& options) {
    if (options.help)
        printHelp(options.helpPage);
    else
        printVersion();
    return exitDone;
}

// --dir: the files are those of that directory. False (said why) when it
// cannot be entered: a file is named where a directory is wanted, or the
// error.
bool enterDirectory(const SetupOptions& options) {
    if (!options.hasDirectory) return true;
    const PathText& directory = options.directory;
    uint16_t error = enterSetupDirectory(directory.text);
    if (error == 0) return true;
    Message m(printError);
    EntryInfo entry;
    lookUpEntry(directory.text, entry);
    if (entry.kind == EntryKind::file) {
        m.addQuoted(TextView{reinterpret_cast<const uint8_t*>(directory.text), directory.length});
        m.add(CTEXT(" ist eine Datei, kein Verzeichnis: --dir nennt das Verzeichnis, in dem Vestrik.001, "
                    "Vestrik.002 und Vestrik.003 liegen."));
    } else {
        addDirectory(m, directory);
        m.add(": ");
        addError(m, error);
    }
    m.end();
    return false;
}

// --show: a cut-off change is reported, not finished, since showing changes
// nothing. 0 when the marks fit and all three files were read whole.
uint8_t showAndEnd(const Directory& directory, PasswordCode& password) {
    if (!holdInstallation(directory)) return exitFileError;
    bool fits = reportInterruptedChange();
    bool whole = showInstallation(password);
    return whole && fits ? exitDone : exitFileError;
}

// Without a terminal the password must come from an option.
bool passwordSourceGiven(const SetupOptions& options) {
    if (options.passwordStdin || options.keepPassword || options.emptyPassword || inputIsTerminal()) return true;
    Message m(printError);
    m.add(CTEXT("Die Standardeingabe ist kein Terminal: --password-stdin, --keep-password oder "
                "--empty-password angeben."));
    refuse(m);
    return false;
}

// A change cut off is finished before the password is asked for; the
// installation is not held while the password is typed.
bool finishEarlierChange(const Directory& directory) {
    if (!holdInstallation(directory)) return false;
    bool finished = finishInterruptedChangeOrRefuse(directory);
    releaseInstallation();
    return finished;
}

// The new password's code and the number of its keys (0 when it is empty
// or kept: with --keep-password the code is the installation's, read later).
bool takePassword(const SetupOptions& options, EntrySecrets& scratch, PasswordCode& code, uint16_t& keys) {
    code.clear();
    keys = 0;
    if (options.passwordStdin) return passwordFromInput(options.emptyPassword, scratch, code, keys);
    if (options.emptyPassword || options.keepPassword) return true;
    return promptForPassword(scratch, code, keys);
}

// From here to the commit the files are this run's: what is kept of them
// (the settings not given, the pending lockout, a kept password) is what
// lies on disk when the new files are written.
bool holdForTheChange(const Directory& directory) {
    return holdInstallation(directory) && finishInterruptedChangeOrRefuse(directory);
}

// The form the options ask for, against the installation's; false (said
// why) when the options cannot be met.
bool storeFormAllowed(const SetupOptions& options, PasswordForm installedForm) {
    Message m(printError);
    if (passwordStoreAllowed(options.store, installedForm, options.keepPassword, m)) return true;
    refuse(m);
    return false;
}

// A kept password that no entry can open is never hashed: the hash would
// look whole to --show and to its owner, and let nobody in all the same.
bool keptPasswordHashable(const SetupOptions& options, PasswordForm installedForm, const PasswordCode& kept) {
    if (!options.keepPassword || !hashingHidesDamage(options.store, installedForm, kept)) return true;
    sayError(CTEXT("Das behaltene Paßwort ist beschädigt (keine Eingabe paßt dazu); als Hash sähe es heil aus "
                   "und ließe doch niemanden ein. --keep-password mit --store hashed geht daher nicht: ein "
                   "neues Paßwort setzen (ohne --keep-password).\nNichts geschrieben."));
    return false;
}

// The text of Vestrik.001 in the form it is stored in, into `stored`;
// false (said why) when no salt could be drawn.
bool storePassword(const SetupOptions& options, PasswordForm installedForm, const Directory& directory,
                   const Installation& installed, const PasswordCode& code, PasswordCode& stored) {
    uint16_t error = composeStoredPassword(options.store, installedForm, code, stored);
    if (error == 0) return true;
    Message m(printError);
    if (error == noRandomSource)
        m.add(CTEXT("Die Zufallsquelle des Systems liefert kein Salz für den Hash."));
    else
        addFileFailure(m, directory, error, CTEXT(" beim Erneuern von "), seedFileName);
    writeFailed(m, installed);
    return false;
}

// The run, one call a step: each takes what it needs and gives what the
// next one takes. A step that ends the run has said why; the run's exit
// status comes back.
uint8_t runSetup(Secrets& secrets) {
    SetupOptions options;
    if (!takeCommandLine(options)) return exitRefused;
    if (options.help || options.version) return printHelpOrVersion(options);
    const Directory& directory = options.directory;  // as the messages name it
    if (!enterDirectory(options)) return exitFileError;
    if (options.show) return showAndEnd(directory, secrets.installed);
    if (!passwordSourceGiven(options)) return exitRefused;
    if (!finishEarlierChange(directory)) return exitFileError;
    uint16_t keys;
    if (!takePassword(options, secrets.entry, secrets.entered, keys)) return exitRefused;
    if (!holdForTheChange(directory)) return exitFileError;  // held to the run's end
    Installation installed = readInstallation(secrets.installed);
    if (!changeCanBeMade(options, installed)) return exitFileError;
    PasswordForm installedForm = installed.passwordError == 0 ? formOf(secrets.installed) : PasswordForm::codes;
    if (!storeFormAllowed(options, installedForm)) return exitRefused;
    if (!keptPasswordHashable(options, installedForm, secrets.installed)) return exitFileError;
    if (options.keepPassword) secrets.entered = secrets.installed;
    InstallationTexts texts = composeTexts(options, installed);
    warnings(options, installed, texts, secrets.entered, keys);
    if (!storePassword(options, installedForm, directory, installed, secrets.entered, secrets.stored))
        return exitFileError;
    if (!writeInstallation(directory, installed, texts, secrets)) return exitFileError;
    // What was written, and what the lock will make of it.
    say(CTEXT("Geschrieben: Vestrik.001, Vestrik.002, Vestrik.003."));
    showInstallation(secrets.installed);
    return exitDone;
}

}  // namespace

void setupMain() {
    Secrets secrets;
    uint8_t status = runSetup(secrets);
    forgetSecret(&secrets, sizeof secrets);  // every secret of the run, at its one end
    setupExit(status);
}
