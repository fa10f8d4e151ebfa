// The lock's command line. The lock takes no arguments except a request
// for its help or its version, which are printed instead of running the
// lock (no file is touched, nothing is drawn). Any other command line is
// ignored and the lock runs, as it always has: a mistyped word in a
// start-up file must not leave the machine unlocked.
#pragma once
#include "src/base/types.h"

enum class CommandRequest : uint8_t { runLock, showHelp, showVersion };

// What one word of a command line asks, for both programs: "--help", "-h",
// "/?" or "-?" the help, "--version" the version, any other word neither
// (runLock). `same` compares the word with each of them: the lock takes
// the words as they are spelt (sameText), the configuration tool, which
// takes all its options in either case, with letters in either (sameWord).
CommandRequest commandWordRequest(TextView word, bool (*same)(TextView, const char*));

// What the lock's command line of `count` words (after the program name)
// asks: one word that asks for the help or the version that; anything
// else, none included, the lock.
CommandRequest commandRequest(int count, const TextView* words);

// How a target names its programs in the help.
struct HelpNames {
    TextView lock;      // "VESTRIK" / "vestrik"
    TextView helpWord;  // "/?" / "--help"
    TextView setup;     // "VSETUP" / "vestrik-setup"
    TextView restart;   // what happens at the end of a lockout, one line
    TextView about;     // what this build is, lines ended by CR LF, after the title (empty on DOS)
};

// The help, at most 20 lines of at most 79 columns, and the version
// ("Vestrik 3.40" and the copyright line), handed to `print` in pieces:
// code page 437, lines ended by CR LF.
void writeHelp(const HelpNames& names, void (*print)(TextView));
void writeVersion(void (*print)(TextView));

// What both lock programs do with their command line of `count` words: the
// help or the version handed to `print` when it asks for one (true: the
// program then ends with 0, having touched nothing), else nothing (false:
// the lock runs).
bool printRequestedText(int count, const TextView* words, const HelpNames& names, void (*print)(TextView));
