// The installer's rules for the start-up files, pure: the text of the
// start-up configuration (FDCONFIG.SYS or CONFIG.SYS) in, the text that
// starts the gate out, or a refusal; the text without the gate; what the
// text says about the next boot; and the earlier start of the lock taken
// out of the start-up batch file. No file is touched here (the installer's
// run reads and writes them, startup_change.h).
//
// The dialects follow the kernels' documentation:
// - FreeDOS: a boot menu is made of MENU, MENUDEFAULT=n[,seconds] and
//   MENUCOLOR lines (each may begin with "!"), and lines of the choices
//   behind a prefix of digits and "?" ("12?DOS=HIGH": choices 1 and 2);
//   "!" runs a line even when F8 asks line by line, "?" in front of a line
//   or before its "=" asks whether to run it.
// - MS-DOS 6: [MENU] with MENUITEM=block[,text], MENUDEFAULT=block[,seconds],
//   MENUCOLOR and NUMLOCK; [COMMON] blocks, and the lines above the first
//   block, run whatever is chosen; a named block runs when it is chosen;
//   SUBMENU and INCLUDE= make choices this installer does not follow.
//   The kernel sets CONFIG to the name of the block chosen.
//
// A flat menu keeps the lines of the default choice (or of the one asked
// for) as the kernel runs them, and SET CONFIG=<choice> keeps what the
// kernel would have put into CONFIG for a batch file that tests %CONFIG%.
//
// Line ends: a line ends at LF (a CR before it belongs to the end), and the
// text at the first Ctrl-Z (what follows it is kept as it is). A CR without
// an LF after it, before the end of the text, is no line end to the FreeDOS
// kernel (it reads a CR-only file as one line): such a text is refused. The
// lines the installer adds end as the file's lines do (LF alone when every
// line end is one, else CR LF).
//
// The record: the first line the install writes is a REM line that says
// what was changed and ends in a record of what the uninstall needs,
//     [V1 W=<choice or -> N=<1: /N was added> B=<1: there was a file> L=<length> C=<CRC-32>]
// the length and CRC-32 (crc32.h) of the whole file as written, both 8
// hexadecimal digits, the CRC taken with its own 8 digits read as "00000000".
#pragma once
#include "src/base/types.h"

// The kernels the installer knows by their dialect of the start-up file.
enum class Dialect : uint8_t { freedos, msdos };

// The longest start-up file (or start-up batch file) the installer takes,
// and the room for the text it writes (the lines it adds fit in the rest).
constexpr uint16_t maxStartupBytes = 3072;
constexpr uint16_t startupTextRoom = maxStartupBytes + 320;

struct StartupText {
    uint16_t length;
    uint8_t bytes[startupTextRoom];
    TextView view() const { return TextView{bytes, length}; }
};

// Why a text is not changed. `line` (from 1) names the line where it was
// met, 0 for the whole text.
enum class Refusal : uint8_t {
    none,
    tooLong,             // more than maxStartupBytes
    bareCarriageReturn,  // a CR without an LF after it
    include,             // INCLUDE=
    submenu,             // SUBMENU=
    menuNotUnderstood,   // menu lines outside a menu, a block the dialect lacks, two [MENU] blocks
    noDefaultChoice,     // a menu without a default, and no choice asked for
    unknownChoice,       // the choice is none of the menu's
    choiceTooLong,       // a block name longer than maxChoiceLength
};
constexpr uint8_t maxChoiceLength = 16;

// What the install writes: the INSTALL= line's program (the full path of
// VSTART.COM), the choice asked for (empty: the menu's default), the name
// the file before the install is kept under (said in the REM line), and
// whether there was a file at all.
struct InstallRequest {
    Dialect dialect;
    TextView gateProgram;
    TextView menuChoice;
    TextView backupName;
    bool fileExisted;
};

struct InstallOutcome {
    Refusal refusal;
    uint16_t line;
    bool changed;            // false: the text already is as the install writes it
    bool menuFlattened;      // a menu was made flat now
    ShortString<maxChoiceLength> choice;  // the choice kept (empty: no menu)
    bool switchesAdded;      // /N added now (to a SWITCHES line, or the line)
    uint8_t gateLinesReplaced;  // earlier INSTALL= lines of a VSTART.COM taken out
    uint8_t shellLinesDropped;  // SHELL lines before the last one (they had no effect)
    bool recordCarried;      // the text held the record of an earlier install
};

// The start-up text `before` (the file's bytes; empty when there was none)
// with the gate: the record's REM line first, SET CONFIG=<choice> when a
// menu was made flat, SWITCHES=/N when there was no SWITCHES line (else /N
// merged into the first one), the lines as the kernel runs them (the menu
// made flat, earlier gate lines and all SHELL lines but the last taken
// out), and INSTALL=<gateProgram> last. After a refusal `after` is empty.
void composeInstall(TextView before, const InstallRequest& request, StartupText& after, InstallOutcome& outcome);

// --- the record ---------------------------------------------------------------------

struct InstallRecord {
    bool found;
    uint16_t line;                           // from 1
    ShortString<maxChoiceLength> choice;     // empty: there was no menu
    bool switchesAdded;
    bool fileExisted;
    uint32_t length;
    uint32_t crc;
    bool matches;  // the text is still the one the install wrote
};
// The record of the first REM line that holds one.
void findInstallRecord(TextView text, InstallRecord& record);

// --- the uninstall ------------------------------------------------------------------

enum class UninstallWay : uint8_t {
    restoreBackup,  // the text is the install's own: the file before it comes back
    deleteFile,     // the same, and there was no file before the install
    removeLines,    // changed since: only the install's lines go
    notInstalled,   // neither a record nor a gate line
};
struct UninstallOutcome {
    UninstallWay way;
    uint8_t gateLinesRemoved;
    bool switchesRemoved;    // the /N the install added
    bool switchesUnknown;    // no record: SWITCHES=/N stays, as nothing says who put it there
    bool menuInBackup;       // the menu made flat is in the file before the install
    ShortString<maxChoiceLength> choice;
};
// `after`: the text without the install's lines, for every way but
// notInstalled (for the install's own text too: its lines go instead when
// the file before it is gone).
void composeUninstall(TextView current, Dialect dialect, StartupText& after, UninstallOutcome& outcome);

// --- what a start-up text says about the next boot ----------------------------------

struct StartupFindings {
    Refusal unreadable;       // a text the rules cannot follow (tooLong, bareCarriageReturn, include ...)
    uint16_t unreadableLine;
    uint8_t gateLines;        // INSTALL= lines of a VSTART.COM that run
    bool gateAsks;            // the last one asks first ("?"): it can be declined
    bool gateInChoice;        // the last one belongs to menu choices
    TextView gateProgram;     // of the last gate line: VSTART.COM's path as written
    TextView lockDirectory;   // the directory VSTART runs the lock in: its argument, else its own
    bool switchesOff;         // SWITCHES with /N
    bool menu;                // a boot menu is left
    bool record;              // the install's REM line is there
};
void examineStartup(TextView text, Dialect dialect, StartupFindings& findings);

// The length of the directory part of a file's DOS path: "C:\VESTRIK" of
// "C:\VESTRIK\VSTART.COM", "C:\" of "C:\VSTART.COM".
uint16_t directoryLength(TextView path);

// The offset of the first occurrence of the ASCII `word` (letters in either
// case) in t, or t.length.
uint16_t findWord(TextView t, const char* word);

// Whether two DOS paths name the same thing: letters in either case, a
// backslash at the end of either ignored.
bool samePath(TextView a, TextView b);

// --- the start-up batch file --------------------------------------------------------

// The batch file the shell runs: the path after /P= (or /P:) of the last
// SHELL or SHELLHIGH line that runs, else empty (the kernel's default,
// AUTOEXEC.BAT in the root of the boot drive).
TextView startupBatchOf(TextView configuration, Dialect dialect);

// The batch file without an earlier start of the lock: each line that runs
// VESTRIK or VSTART (a path, .COM, "@", CALL or LH before it), each IF line
// right after one that tests ERRORLEVEL, and each IF line that tests for a
// file VESTRIK.00n become REM lines that keep the line and name
// `startedFrom`, the start-up file that starts the gate now. `taken` says
// how many; none: `after` is the text as it was.
void takeOutEarlierStart(TextView batch, TextView startedFrom, StartupText& after, uint8_t& taken, Refusal& refusal);
