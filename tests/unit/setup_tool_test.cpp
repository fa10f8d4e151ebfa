// The configuration tool: its command line, the checks and the encoding of
// the password keys, the bytes of the three files, and whole runs of the
// tool over a scripted terminal and standard input (keeping settings, the
// pending lockout, the replacement that puts the old files back when it
// fails part-way).
//
// The tool's core (its library) runs over the fake port below; the files
// are real files in the scratch directory.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/control/configuration_change.h"
#include "src/config/file_names.h"
#include "src/config/password_form.h"
#include "src/config/settings_table.h"
#include "src/crypto/sha256.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout.h"
#include "src/lockout/lockout_file.h"
#include "src/platform/host/file_faults.h"
#include "src/platform/host/keydecode.h"
#include "tests/unit/cut_points.h"
#include "tests/unit/fixture.h"
#include "tools/setup/installation_texts.h"
#include "tools/setup/options.h"
#include "tools/setup/password_keys.h"
#include "tools/setup/salt_pool.h"
#include "tools/setup/setup_port.h"

// --- the fake platform of the tool ------------------------------------------------------

namespace fake {
std::vector<std::string> arguments;
std::string out;
std::string err;
bool terminal = false;
std::string keys;  // for readSecretKey
size_t keyPosition = 0;
bool hasInputLine = false;
std::string inputLine;  // standard input: this line and LF
bool rawInputGiven = false;
std::string rawInput;   // standard input byte for byte, instead of the line
size_t inputPosition = 0;
bool terminalLock = false;  // the lock in a terminal, else the lock on DOS
bool dos = false;           // the tool's names and help as on DOS
int refusedCharacter = -1;  // a byte of standard input that is no character of code page 437
int replaceCalls = 0;
// Where the output stood when the keys were taken (as the terminal is on
// Linux, at the latest at the first key read); npos: not taken.
size_t outWhenKeysTaken = std::string::npos;

// Carries the exit status out of setupMain. setupExit throws it in place of ending the process,
// and SetupRun::run catches it, so the test program goes on after the tool has ended at whatever
// depth of calls it stopped.
struct Exited {
    int code;
};

void reset() {
    arguments.clear();
    out.clear();
    err.clear();
    terminal = false;
    keys.clear();
    keyPosition = 0;
    outWhenKeysTaken = std::string::npos;
    hasInputLine = false;
    inputLine.clear();
    rawInputGiven = false;
    rawInput.clear();
    inputPosition = 0;
    replaceCalls = 0;
    terminalLock = false;
    dos = false;
    refusedCharacter = -1;
}
}  // namespace fake

// Counts the arguments without a program name: run({}) gives 0, and index 0 is the first option.
int setupArgumentCount() { return static_cast<int>(fake::arguments.size()); }

// Hands out the argument as length and bytes, and copies the terminating zero as well (size + 1
// bytes), so that the text can also be used as a C string. An index outside the list gives false
// and leaves the argument untouched.
bool setupArgument(int index, PathText& argument) {
    if (index < 0 || index >= setupArgumentCount()) return false;
    const std::string& a = fake::arguments[index];
    argument.length = static_cast<uint16_t>(a.size());
    memcpy(argument.text, a.c_str(), a.size() + 1);
    return true;
}

void printOut(TextView text) { fake::out.append(reinterpret_cast<const char*>(text.data), text.length); }
void printError(TextView text) { fake::err.append(reinterpret_cast<const char*>(text.data), text.length); }
bool inputIsTerminal() { return fake::terminal; }

void takeSecretKeys() {
    if (fake::outWhenKeysTaken == std::string::npos) fake::outWhenKeysTaken = fake::out.size();
}

bool readSecretKey(uint8_t& key) {
    takeSecretKeys();
    if (fake::keyPosition >= fake::keys.size()) return false;
    key = static_cast<uint8_t>(fake::keys[fake::keyPosition++]);
    return true;
}

// Chooses the input in this order: the raw bytes, the line with LF added, nothing. A given but
// empty line is therefore one LF, an empty password line, while no line at all is the end of input
// at once. The tests need both, since the tool may accept the first with --empty-password.
bool readInputByte(uint8_t& byte) {
    std::string input = fake::rawInputGiven ? fake::rawInput
                        : fake::hasInputLine ? fake::inputLine + "\n"
                                             : std::string();
    if (fake::inputPosition >= input.size()) return false;
    byte = static_cast<uint8_t>(input[fake::inputPosition++]);
    return true;
}

int inputCharacter(uint8_t lead) { return lead == fake::refusedCharacter ? -1 : lead; }

TextView clearReadOnlyCommand() { return fake::dos ? TEXT("ATTRIB -R ") : TEXT("chmod u+w "); }

uint16_t enterSetupDirectory(const char* path) { return changeDirectory(path); }

void currentDirectoryName(PathText& name) {
    if (getcwd(name.text, sizeof name.text) == nullptr) name.text[0] = 0;
    name.length = static_cast<uint16_t>(strlen(name.text));
}

// Returns the index of the first key that the lock could not get, or count when there is none.
// With terminalLock set the answer comes from the terminal's key decoder; without it each key is
// accepted, as at the lock on DOS.
uint16_t firstKeyTheLockCannotReceive(const uint8_t* keys, uint16_t count) {
    return fake::terminalLock ? static_cast<uint16_t>(firstKeyNotGiven(keys, count)) : count;
}

TextView setupCommandName() { return fake::dos ? TEXT("VSETUP") : TEXT("vestrik-setup"); }
bool setupHelpInPages() { return fake::dos; }
// The end of the tool: the installation's lock goes, as it goes with the
// end of the process (the tool holds it once at most).
void setupExit(uint8_t code) {
    unlockInstallation();
    throw fake::Exited{code};
}

// --- helpers ---------------------------------------------------------------------------------

namespace {

using fixture::bytes;
std::string toCp437(const std::string& utf8) { return fixture::cp437(utf8); }
using fixture::readFile;
using fixture::record;
using fixture::viewOf;
using fixture::writeFile;

// A message with its lines, broken at blanks, joined again.
std::string joinedLines(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
}

// Blanks and line ends in any number as one blank, none at the ends.
std::string flowing(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\r' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string textOf(TextView t) { return std::string(reinterpret_cast<const char*>(t.data), t.length); }

// What a Message put out, and the same as one line: the line ends of its
// breaks read as the blanks they replaced, the last one left out.
std::string captured;
void capture(TextView t) { captured += textOf(t); }
std::string capturedMessage() {
    std::string text = captured;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return joinedLines(text);
}

// Runs the command line through the parser; "" when accepted, else the
// message (UTF-8 turned to CP437 is compared by the caller).
std::string parse(const std::vector<std::string>& args, SetupOptions& o) {
    captured.clear();
    Message m(capture);
    beginOptions(o);
    bool taken = true;
    for (const auto& a : args)
        if (taken) taken = takeArgument(o, viewOf(a), m);
    if (taken) taken = endOptions(o, m);
    if (taken) return "";
    m.end();
    return capturedMessage();
}

// Encodes with the tool's own table. An expectation built with it follows a change of that table;
// the literal codes in EncodingJoinsTheKeyTableCodes are what notices such a change.
std::string codeOf(const std::string& keys) {
    PasswordCode code;
    encodePassword(reinterpret_cast<const uint8_t*>(keys.data()), static_cast<uint16_t>(keys.size()), code);
    return textOf(code.view());
}

// Takes the digits as they stand and checks nothing, so a test can also build a stored text that
// no entry gives, such as "04" or "044x", or the text of a hashed record.
PasswordCode passwordCode(const std::string& digits) {
    PasswordCode code;
    code.clear();
    code.append(viewOf(digits));
    return code;
}

// The three files of an installation: password code, six setting texts,
// lockout time and pending mark.
void install(const std::string& code, const std::vector<std::string>& settings, const std::string& duration,
             const std::string& pending) {
    // One record of a length byte and 255 bytes of text, 256 bytes in all. The other two files
    // consist of records of three bytes (length and two characters): six settings make 18 bytes,
    // lockout time and pending mark make 6. The change marks further down name these same sizes.
    writeFile("Vestrik.001", record(code, 255));
    std::string s;
    for (const auto& t : settings) s += record(t, 2);
    writeFile("Vestrik.002", s);
    writeFile("Vestrik.003", record(duration, 2) + record(pending, 2));
}

std::string settingsBytes(const std::vector<std::string>& texts) {
    std::string s;
    for (const auto& t : texts) s += record(t, 2);
    return s;
}

// Works on the current directory, which is the scratch directory of the test, and removes
// subdirectories as well, since some cases lay a directory where the tool expects a file.
void emptyDirectoryForTest() {
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
}

// Runs the whole tool on real files over the fake port. A test lays out an installation, calls one
// of the run methods, and looks at the exit status, at fake::out and fake::err, and at the bytes
// on disk. By the expectations below, status 2 goes with refused options or a refused password,
// and status 1 with files that could not be read, written or repaired.
class SetupRun : public fixture::SimTest {
protected:
    // The base class comes first, then the fake port is cleared: its variables are global and
    // would otherwise carry the input and output of the test before into this one.
    void SetUp() override {
        fixture::SimTest::SetUp();
        fake::reset();
    }
    // The tool's exit status.
    int run(const std::vector<std::string>& args) {
        // The arguments replace those of an earlier run, but the input and the collected output do
        // not change here; fake::reset does that.
        fake::arguments = args;
        try {
            setupMain();
        } catch (const fake::Exited& e) {
            return e.code;
        }
        // Reached when setupMain returns without calling setupExit. -1 is no status of the tool,
        // so a comparison with 0, 1 or 2 fails in that case.
        return -1;
    }
    // Gives the line on standard input, which is no terminal here. The line stays set for later
    // runs until fake::reset clears it.
    int runWithLine(const std::vector<std::string>& args, const std::string& line) {
        fake::hasInputLine = true;
        fake::inputLine = line;
        return run(args);
    }
    // Gives the keys to readSecretKey and makes standard input a terminal. One string holds the
    // whole dialogue: the first entry with its Enter, the repeat with its Enter, and the answer to
    // a question where one is asked.
    int runAtTerminal(const std::vector<std::string>& args, const std::string& keys) {
        fake::terminal = true;
        fake::keys = keys;
        return run(args);
    }
    static bool present(const char* name) { return fixture::exists(name); }
    // None of the tool's temporary or backup files is left.
    static void expectNoWorkFiles() {
        // Vestrik.n01 to n03 are the new files before they are put in place, o01 to o03 the copies
        // of the old ones. Vestrik.m00 is the mark while it is being written, n00 the finished
        // mark that leads forward to the new files, and o00 the one that leads back to the old.
        // One of them left over would make the next start look for a change that was cut off.
        for (const char* n : {"Vestrik.n00", "Vestrik.n01", "Vestrik.n02", "Vestrik.n03", "Vestrik.o00", "Vestrik.o01",
                              "Vestrik.o02", "Vestrik.o03", "Vestrik.m00"})
            EXPECT_FALSE(present(n)) << n;
    }
};

// "abc": a 97 "044", b 98 "5940", c 99 "6480".
const std::string abcCode = "04459406480";
// Six records of three bytes in the order attempts, review, echo, banner colour, prompt colour,
// and an empty sixth. A text shorter than two characters is filled up with zero: attempts 3 is 1,
// '3', 0.
const std::string defaultSettings =
    bytes({1, '3', 0, 1, '1', 0, 1, '1', 0, 1, '9', 0, 2, '1', '4', 0, 0, 0});
// A lockout time of 5 minutes, then "00" for nothing pending. The lockout texts have two digits,
// so 5 is written "05".
const std::string defaultLockout = bytes({2, '0', '5', 2, '0', '0'});

}  // namespace

// --- the command line ---------------------------------------------------------------------

TEST(SetupOptions, EverySettingValueAndTheRecordTextItGives) {
    struct Case {
        std::vector<std::string> args;
        Setting setting;
        const char* text;
    };
    // The value may follow as the next argument or after "=", and upper or lower case makes no
    // difference. The record texts differ by setting: the words of --review and --echo become a
    // digit, a colour loses its leading zero ("09" gives "9"), and the lockout time is filled up
    // to two digits ("7" gives "07").
    const Case cases[] = {
        {{"--attempts", "1"}, settingAttempts, "1"},
        {{"--attempts", "3"}, settingAttempts, "3"},
        {{"--attempts=2"}, settingAttempts, "2"},
        {{"--review", "always"}, settingReview, "1"},
        {{"--review", "entries"}, settingReview, "2"},
        {{"--review", "NEVER"}, settingReview, "3"},
        {{"--echo", "none"}, settingEcho, "0"},
        {{"--echo", "asterisk"}, settingEcho, "1"},
        {{"--echo=character"}, settingEcho, "2"},
        {{"--banner-color", "1"}, settingBannerColor, "1"},
        {{"--banner-color", "09"}, settingBannerColor, "9"},
        {{"--prompt-color", "15"}, settingPromptColor, "15"},
        {{"--lockout", "0"}, settingLockout, "00"},
        {{"--lockout", "7"}, settingLockout, "07"},
        {{"--LOCKOUT", "99"}, settingLockout, "99"},
    };
    for (const Case& c : cases) {
        SetupOptions o;
        EXPECT_EQ(parse(c.args, o), "") << c.args[0];
        EXPECT_TRUE(o.given[c.setting]) << c.args[0];
        ShortString<2> text;
        settingText(c.setting, o.value[c.setting], text);
        EXPECT_EQ(textOf(text.view()), c.text) << c.args[0];
    }
}

TEST(SetupOptions, DefaultsAreTheRecordsOfANewInstallation) {
    SetupOptions o;
    ASSERT_EQ(parse({}, o), "");
    const char* expected[settingCount] = {"3", "1", "1", "9", "14", "05"};
    // The defaults are set, yet none counts as given. This difference lets a run on an existing
    // installation keep its stored values where no option was named, and use the defaults where
    // there is nothing to keep.
    for (int s = 0; s < settingCount; ++s) {
        EXPECT_FALSE(o.given[s]);
        ShortString<2> text;
        settingText(static_cast<Setting>(s), o.value[s], text);
        EXPECT_EQ(textOf(text.view()), expected[s]) << s;
    }
}

// The settings' table against the lock: each row's record is the one whose
// text the lock reads for that setting, every text the lock may meet there
// gives the value the table says, and each value's text reads back as it.
// What the lock makes of the review's and the echo's texts, pinned here as
// its steps act on them: "3" never, "2" only with entries, else always;
// "1" an asterisk, "2" the character, else nothing.
TEST(SetupSettingsTable, EveryRowReadsAsTheLockReadsItsRecord) {
    std::vector<std::string> texts = {""};
    const std::string characters = "0123456789 x";
    for (char a : characters) {
        texts.push_back(std::string(1, a));
        for (char b : characters) texts.push_back(std::string(1, a) + b);
    }
    auto lockValue = [](Setting s, const Settings& d) -> int {
        auto is = [](const ShortString<2>& t, const char* text) { return textOf(t.view()) == text; };
        switch (s) {
        case settingAttempts: return d.attemptLimit;
        case settingReview: return is(d.journalReview, "3") ? 3 : is(d.journalReview, "2") ? 2 : 1;
        case settingEcho: return is(d.echoMode, "1") ? 1 : is(d.echoMode, "2") ? 2 : 0;
        case settingBannerColor: return d.bannerColor;
        case settingPromptColor: return d.promptColor;
        default: return -1;
        }
    };
    std::set<int> records;
    for (int s = 0; s < settingCount; ++s) {
        const Setting setting = static_cast<Setting>(s);
        const SettingRow& row = settingRows[s];
        SCOPED_TRACE(settingOptions[s].name);
        EXPECT_LE(row.lowest, row.newValue);
        EXPECT_LE(row.newValue, row.highest);
        for (int v = row.lowest; v <= row.highest; ++v) {
            ShortString<2> text;
            settingText(setting, static_cast<uint8_t>(v), text);
            EXPECT_EQ(settingValueOf(setting, text), v) << textOf(text.view());
        }
        if (row.file != SettingFile::settings) continue;
        EXPECT_TRUE(records.insert(row.record).second) << "record " << int(row.record) << " twice";
        EXPECT_LT(row.record, settingsRecordCount - 1);  // the sixth stays empty
        for (const std::string& t : texts) {
            ShortString<2> group[settingsRecordCount];
            for (auto& g : group) g.clear();
            group[row.record].assign(viewOf(t));
            Settings decoded;
            decodeSettingsTexts(group, decoded);
            EXPECT_EQ(lockValue(setting, decoded), settingAsRead(setting, group[row.record])) << "\"" << t << "\"";
        }
    }
}

TEST(SetupOptions, RefusedValuesNameTheOptionAndItsValues) {
    struct Case {
        std::vector<std::string> args;
        const char* message;  // UTF-8
    };
    // The checks are narrower than the number or word might suggest. "01" is refused for
    // --attempts although colours accept "09", and --review takes its words but not the digit
    // stored for them. An empty value, as in --echo "", is a value that is not allowed, which is a
    // different message from a value that is missing at the end of the line.
    const Case cases[] = {
        {{"--attempts", "0"}, "--attempts: \"0\" ist kein erlaubter Wert; erlaubt sind 1, 2 oder 3."},
        {{"--attempts", "4"}, "--attempts: \"4\" ist kein erlaubter Wert; erlaubt sind 1, 2 oder 3."},
        {{"--attempts", "01"}, "--attempts: \"01\" ist kein erlaubter Wert; erlaubt sind 1, 2 oder 3."},
        {{"--review", "2"}, "--review: \"2\" ist kein erlaubter Wert; erlaubt sind always, entries oder never."},
        {{"--echo", ""}, "--echo: \"\" ist kein erlaubter Wert; erlaubt sind none, asterisk oder character."},
        {{"--banner-color", "0"}, "--banner-color: \"0\" ist kein erlaubter Wert; erlaubt sind 1 bis 15."},
        {{"--prompt-color", "16"}, "--prompt-color: \"16\" ist kein erlaubter Wert; erlaubt sind 1 bis 15."},
        {{"--prompt-color", "gelb"}, "--prompt-color: \"gelb\" ist kein erlaubter Wert; erlaubt sind 1 bis 15."},
        {{"--lockout", "100"},
         "--lockout: \"100\" ist kein erlaubter Wert; erlaubt sind 0 bis 99 (Minuten; 0 = keine Sperrzeit)."},
        {{"--lockout", "-1"},
         "--lockout: \"-1\" ist kein erlaubter Wert; erlaubt sind 0 bis 99 (Minuten; 0 = keine Sperrzeit)."},
        {{"--attempts"}, "--attempts verlangt einen Wert: 1, 2 oder 3."},
        {{"--dir"}, "--dir verlangt einen Wert."},
        {{"--colour", "3"}, "Unbekannte Angabe \"--colour\"."},
        {{"abc"}, "Unbekannte Angabe \"abc\"."},
        {{"--echo", "none", "--echo=none"}, "Doppelte Angabe \"--echo\"."},
        {{"--show=yes"}, "\"--show\" nimmt keinen Wert."},
        {{"--password-stdin", "--keep-password"}, "--password-stdin und --keep-password schließen einander aus."},
        {{"--show", "--lockout", "3"}, "--show zeigt nur an; es geht nur mit --dir zusammen."},
        {{"--show", "--keep-password"}, "--show zeigt nur an; es geht nur mit --dir zusammen."},
    };
    for (const Case& c : cases) {
        SetupOptions o;
        EXPECT_EQ(parse(c.args, o), toCp437(c.message)) << c.args[0];
    }
}

TEST(SetupOptions, HelpShowDirectoryAndPasswordSources) {
    // The lock's words for its help and version, in either case, as every
    // option of the tool.
    struct Word {
        const char* word;
        bool help, version;
    } words[] = {{"--help", true, false}, {"-h", true, false},     {"/?", true, false},
                 {"-?", true, false},     {"--HELP", true, false}, {"-H", true, false},
                 {"--version", false, true}, {"--Version", false, true}};
    for (const Word& w : words) {
        SetupOptions o;
        EXPECT_EQ(parse({w.word}, o), "") << w.word;
        EXPECT_EQ(o.help, w.help) << w.word;
        EXPECT_EQ(o.version, w.version) << w.word;
    }
    SetupOptions o;
    // "/?" has to be the whole argument: with anything after it, it is an unknown option and no
    // request for help.
    EXPECT_NE(parse({"/?x"}, o), "");
    EXPECT_EQ(parse({"--dir", "/tmp/x y", "--show"}, o), "");
    EXPECT_TRUE(o.show);
    EXPECT_TRUE(o.hasDirectory);
    EXPECT_STREQ(o.directory.text, "/tmp/x y");
    EXPECT_EQ(parse({"--password-stdin", "--attempts", "1"}, o), "");
    EXPECT_TRUE(o.passwordStdin);
    EXPECT_FALSE(o.keepPassword);
    EXPECT_EQ(parse({"--keep-password"}, o), "");
    EXPECT_TRUE(o.keepPassword);
    EXPECT_FALSE(o.emptyPassword);
    // --empty-password only permits an empty password, so it goes together with --password-stdin.
    // It excludes --keep-password, which takes no new password at all.
    EXPECT_EQ(parse({"--empty-password", "--password-stdin"}, o), "");
    EXPECT_TRUE(o.emptyPassword);
    EXPECT_EQ(parse({"--empty-password", "--keep-password"}, o),
              toCp437("--empty-password und --keep-password schließen einander aus."));
    EXPECT_EQ(parse({"--show", "--empty-password"}, o), toCp437("--show zeigt nur an; es geht nur mit --dir zusammen."));
}

// --- the one print routine ------------------------------------------------------------------

TEST(SetupMessage, LinesBreakAtTheLastBlankBeforeThe80thColumn) {
    const std::string w70(70, 'w'), w79(79, 'w');
    struct Case {
        const char* what;
        std::string text;
        uint8_t indent;
        bool prompt;
        std::string lines;
    } cases[] = {
        {"short", "abc def", 0, false, "abc def\r\n"},
        {"79 columns", w79, 0, false, w79 + "\r\n"},
        {"a word past the 79th", w70 + " abcdefghij", 0, false, w70 + "\r\nabcdefghij\r\n"},
        {"the 80th a blank", w79 + "  next", 0, false, w79 + "\r\nnext\r\n"},
        {"a word longer than a line", w79 + "xyz", 0, false, w79 + "\r\nxyz\r\n"},
        {"blanks at a break dropped", w70 + "     abcdefghij", 0, false, w70 + "\r\nabcdefghij\r\n"},
        {"leading blanks kept", "  --x    y", 0, false, "  --x    y\r\n"},
        {"an indent after a break", w70 + " abcdefghij", 4, false, w70 + "\r\n    abcdefghij\r\n"},
        {"a line feed", "one\ntwo", 0, false, "one\r\ntwo\r\n"},
        {"a prompt", "Frage? ", 0, true, "Frage? "},
        {"a prompt that breaks", w70 + " Frage? (J/N) ", 0, true, w70 + " Frage?\r\n(J/N) "},
        {"an empty line", "", 0, false, "\r\n"},
    };
    for (const Case& c : cases) {
        captured.clear();
        Message m(capture, c.indent);
        m.add(viewOf(c.text));
        if (c.prompt) m.endAsPrompt();
        else m.end();
        EXPECT_EQ(captured, c.lines) << c.what;
    }
    // A column for the help's second column, and a line that already reaches it.
    captured.clear();
    Message m(capture, 25);
    m.add("  --a");
    m.padTo(25);
    m.add("b");
    m.end();
    const std::string longOption = "  --" + std::string(30, 'o');
    m.add(longOption.c_str());
    m.padTo(25);
    m.add("c");
    m.end();
    EXPECT_EQ(captured, "  --a" + std::string(20, ' ') + "b\r\n" + longOption + "\r\n" + std::string(25, ' ') + "c\r\n");
}

// --- the password keys ------------------------------------------------------------------------

TEST(SetupPassword, KeysTheLockConsumesAreRefusedWithTheirPlace) {
    struct Case {
        std::string keys;
        KeyCheck check;
        uint16_t where;
    };
    // The place is the index of the refused key counted from 0, and for accepted keys it is their
    // number. Too many keys give 21, the index of the first one beyond the limit. An extended key
    // counts as two: F1 is 0 and its scan code, so "\0;" ends at place 2.
    const Case cases[] = {
        {"", KeyCheck::ok, 0},
        {"abc", KeyCheck::ok, 3},
        {std::string("\0;", 2), KeyCheck::ok, 2},  // F1: 0 and its scan code
        {"\x03\x1b\xbc\xff", KeyCheck::ok, 4},     // Ctrl-C, Esc, 188, 255
        {"ab\bc", KeyCheck::backspace, 2},
        {"\rabc", KeyCheck::enter, 0},
        {"abc\x1f", KeyCheck::unit31, 3},
        {std::string(21, 'x'), KeyCheck::ok, 21},
        {std::string(22, 'x'), KeyCheck::tooMany, 21},
    };
    for (const Case& c : cases) {
        // 999 is no possible place for these inputs, so a check that leaves the place unwritten
        // fails the comparison.
        uint16_t where = 999;
        EXPECT_EQ(checkPasswordKeys(reinterpret_cast<const uint8_t*>(c.keys.data()),
                                    static_cast<uint16_t>(c.keys.size()), where),
                  c.check)
            << c.keys.size();
        EXPECT_EQ(where, c.where) << c.keys.size();
    }
}

TEST(SetupPassword, ExplanationsSayWhyAKeyCannotBeInThePassword) {
    captured.clear();
    Message m(capture);
    explainKeyCheck(KeyCheck::unit31, 3, m);
    m.end();
    EXPECT_EQ(capturedMessage(),
              toCp437("Die 4. Taste (Zeichen 31) kann nicht im Paßwort stehen: an der Sperre beendet sie die "
                    "Eingabe wie Enter."));
    captured.clear();
    explainKeyCheck(KeyCheck::backspace, 0, m);
    m.end();
    EXPECT_EQ(capturedMessage(), toCp437("Die 1. Taste (Rücktaste, Zeichen 8) kann nicht im Paßwort stehen: an der "
                                      "Sperre beginnt sie die Eingabe neu."));
}

// The codes are written out here, not taken from the table: a change of the
// table that would lock out existing installations fails this test.
TEST(SetupPassword, EncodingJoinsTheKeyTableCodes) {
    EXPECT_EQ(codeOf(""), "");
    // Key by key: 044, 5940 and 6480 joined give 04459406480, eleven digits. Codes have three or
    // four digits and stand without a separator, so the number of keys cannot be read from the
    // length of the joined text.
    EXPECT_EQ(codeOf("abc"), abcCode);
    EXPECT_EQ(codeOf("A"), "786");
    EXPECT_EQ(codeOf(std::string("\0;", 2)), "904496");  // F1
    EXPECT_EQ(codeOf("\xbc"), "4010");                   // 188
    EXPECT_EQ(codeOf(" \xff"), "90779077");              // space and 255 share a code
    EXPECT_EQ(codeOf("\x03"), "543");                    // Ctrl-C is a key like any other
}

TEST(SetupPassword, ReachableCodesAreThoseAnEntryOfAtMost21KeysGives) {
    // An empty code counts as reachable: it is what Enter alone gives.
    EXPECT_TRUE(passwordCodeReachable(passwordCode("")));
    EXPECT_TRUE(passwordCodeReachable(passwordCode(abcCode)));
    EXPECT_TRUE(passwordCodeReachable(passwordCode(codeOf(std::string(21, 'a')))));
    // "044" 22 times: no shorter split exists ("0440" is no code).
    EXPECT_FALSE(passwordCodeReachable(passwordCode(codeOf(std::string(22, 'a')))));
    // 21 four-digit codes is 84 digits, the longest entry.
    std::string longest = codeOf(std::string(21, 'b'));
    // Makes sure that the code of b still has four digits. With a shorter one the next two checks
    // would pass or fail for another reason than the limit of 84 digits.
    ASSERT_EQ(longest.size(), 84u);
    EXPECT_TRUE(passwordCodeReachable(passwordCode(longest)));
    // 85 digits are more than 21 codes of four digits can give. The two texts after it fail by
    // their form: "04" is shorter than any code, and "044x" leaves a character after 044 that
    // belongs to no code.
    EXPECT_FALSE(passwordCodeReachable(passwordCode(longest + "0")));
    EXPECT_FALSE(passwordCodeReachable(passwordCode("04")));
    EXPECT_FALSE(passwordCodeReachable(passwordCode("044x")));
}

// --- the file bytes ------------------------------------------------------------------------------

TEST(SetupFiles, RecordBytes) {
    uint8_t password[256];
    // Filled with a value that does not occur in the expected record, so a byte that
    // passwordFileBytes leaves unwritten is noticed. The expected bytes are the length 11, eleven
    // digits and 244 zeros, together 256: the unused part must not carry memory contents into the
    // file.
    memset(password, 0xEE, sizeof password);
    passwordFileBytes(passwordCode(abcCode), password);
    std::string expected = bytes({11, '0', '4', '4', '5', '9', '4', '0', '6', '4', '8', '0'}) + std::string(244, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(password), 256), expected);

    InstallationTexts t;
    const char* settings[6] = {"2", "3", "0", "12", "7", ""};
    for (int i = 0; i < 6; ++i) {
        t.settings[i].clear();
        t.settings[i].append(asciiView(settings[i]));
    }
    // The two lockout records are copied as raw bytes, not built from texts, so even a length byte
    // of 3 in a record of two characters reaches the file unchanged. The literals are split
    // because a hexadecimal escape takes in each hexadecimal digit that follows it: "\x0205" would
    // be one escape.
    memcpy(t.durationRecord, "\x02" "05", 3);
    memcpy(t.pendingRecord, "\x03" "0\x7f", 3);  // kept as read
    uint8_t s[18], l[6];
    memset(s, 0xEE, sizeof s);
    memset(l, 0xEE, sizeof l);
    settingsFileBytes(t, s);
    lockoutFileBytes(t, l);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s), 18),
              bytes({1, '2', 0, 1, '3', 0, 1, '0', 0, 2, '1', '2', 1, '7', 0, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(l), 6), bytes({0x02, 0x30, 0x35, 0x03, 0x30, 0x7f}));
}

TEST(SetupFiles, OptionValuesOfLockoutTexts) {
    struct Case {
        const char* text;
        int value;
    };
    for (Case c : {Case{"00", 0}, Case{"05", 5}, Case{"99", 99}, Case{"5", -1}, Case{"  ", -1}, Case{"", -1},
                   Case{"a1", -1}, Case{"??", -1}}) {
        ShortString<2> s;
        s.assign(asciiView(c.text));
        EXPECT_EQ(settingValueOf(settingLockout, s), c.value) << c.text;
    }
}

// --- whole runs ------------------------------------------------------------------------------------

TEST_F(SetupRun, NewInstallationFromStandardInput) {
    // With no files there, the settings come from the defaults. The run also has to be silent on
    // the error output: the tool puts its warnings there even when it succeeds, so an empty err
    // means that none was given.
    EXPECT_EQ(runWithLine({"--password-stdin"}, "abc"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
    EXPECT_EQ(readFile("Vestrik.002"), defaultSettings);
    EXPECT_EQ(readFile("Vestrik.003"), defaultLockout);
    expectNoWorkFiles();
    EXPECT_EQ(fake::err, "");
}

TEST_F(SetupRun, SettingsNotGivenKeepTheInstallationsValuesAndThePendingLockoutStays) {
    install("777", {"1", "3", "2", "4", "01", "z"}, "12", "12");
    // Only the third and fourth settings are named: echo goes from "2" to "0" and the banner
    // colour from "4" to "5". The rest comes from the files, including lockout time 12 and the
    // pending 12. The run succeeds and still warns twice, of the lockout that will run and of the
    // prompt colour, because the stored "01" is read as colour 0.
    EXPECT_EQ(runWithLine({"--password-stdin", "--echo", "none", "--banner-color", "5"}, "A"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record("786", 255));
    // The prompt colour "01" stays as it was; the sixth record is written empty.
    EXPECT_EQ(readFile("Vestrik.002"), settingsBytes({"1", "3", "0", "5", "01", ""}));
    EXPECT_EQ(readFile("Vestrik.003"), bytes({2, '1', '2', 2, '1', '2'}));
    EXPECT_NE(fake::err.find(toCp437("eine Sperre steht aus")), std::string::npos) << fake::err;
    EXPECT_NE(fake::err.find(toCp437("Eingabefarbe 0")), std::string::npos) << fake::err;
}

TEST_F(SetupRun, ANewLockoutTimeLeavesThePendingValueAsItWas) {
    install("777", {"1", "1", "1", "9", "14", ""}, "12", "12");
    // The two records of Vestrik.003 are handled separately: the time goes from 12 to 00 while the
    // pending 12 stays. A new lockout time is therefore no way to drop a lockout that has still to
    // run.
    EXPECT_EQ(runWithLine({"--password-stdin", "--empty-password", "--lockout", "0"}, ""), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record("", 255));
    EXPECT_EQ(readFile("Vestrik.003"), bytes({2, '0', '0', 2, '1', '2'}));
    EXPECT_NE(fake::err.find(toCp437("das Paßwort ist leer")), std::string::npos) << fake::err;
}

// A Vestrik.002 cut short is what the lock reads as the defaults: the tool
// writes them and says that the settings the file held are gone.
TEST_F(SetupRun, AnUnreadableSettingsFileGivesTheDefaults) {
    writeFile("Vestrik.002", std::string(7, '\x01'));  // cut short
    writeFile("Vestrik.003", defaultLockout);
    EXPECT_EQ(runWithLine({"--password-stdin"}, "abc"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.002"), defaultSettings);
    EXPECT_EQ(readFile("Vestrik.003"), defaultLockout);
    EXPECT_NE(fake::err.find(toCp437("Hinweis: Vestrik.002 war unvollständig; jede Einstellung, die der Aufruf")),
              std::string::npos)
        << fake::err;
}

// A file of the installation that is there but that the disk or the system
// does not let the tool read to its end (an open, a read or the close that
// fails, once or at every call) is never taken for a missing one: what it
// holds would be lost under defaults. A change writes nothing, --show
// shows nothing of the file as the installation's, and the message names
// the file and the error.
TEST_F(SetupRun, AFileThatIsThereButCannotBeReadChangesNothing) {
    using fileFaults::Operation;
    const std::string hashedRecord = "#1:1:000102030405060708090a0b0c0d0e0f:" + std::string(64, '0');
    struct Fault {
        Operation operation;
        uint16_t error;
    };
    const Fault faults[] = {
        {Operation::open, dosError::accessDenied},
        {Operation::read, dosError::readFault},
        {Operation::close, dosError::failedOnCriticalError},
    };
    const std::vector<std::vector<std::string>> commandLines = {
        {"--password-stdin"}, {"--keep-password", "--attempts", "1"}, {"--show"}};
    for (const char* name : {"Vestrik.001", "Vestrik.002", "Vestrik.003"}) {
        for (const Fault& f : faults) {
            for (bool once : {true, false}) {
                for (const std::vector<std::string>& args : commandLines) {
                    const std::string what = std::string(name) + ", operation " +
                                             std::to_string(static_cast<int>(f.operation)) +
                                             (once ? " once, " : " always, ") + args[0];
                    emptyDirectoryForTest();
                    fake::reset();
                    // Hashed: a new password written over an unread record would be codes.
                    install(hashedRecord, {"2", "2", "2", "12", "01", ""}, "33", "00");
                    const fixture::Files before = fixture::filesHere();
                    fileFaults::clear();
                    fileFaults::inject({f.operation, name, f.error, 0, once});
                    int status = runWithLine(args, "abc");
                    fileFaults::clear();
                    EXPECT_EQ(status, 1) << what << fake::err;
                    EXPECT_EQ(fixture::filesHere(), before) << what << fake::err;
                    // "Vestrik.002 läßt sich nicht ganz lesen: Fehler 30 (Lesefehler).", or with
                    // --keep-password and --show "Vestrik.001: Fehler 30 (Lesefehler)".
                    const std::string said = flowing(fake::err), error = "Fehler " + std::to_string(f.error) + " (";
                    EXPECT_TRUE(said.find(toCp437(std::string(name) + " läßt sich nicht ganz lesen: ") + error) !=
                                    std::string::npos ||
                                said.find(std::string(name) + ": " + error) != std::string::npos)
                        << what << fake::err;
                    EXPECT_EQ(fake::out.find("Geschrieben"), std::string::npos) << what << fake::out;
                }
            }
        }
    }
}

// A Vestrik.003 that is not whole pairs of records may hold a pending
// lockout: it is never replaced by one with nothing pending, not even with
// a new lockout time; the tool writes nothing and shows what the file holds.
TEST_F(SetupRun, ATornLockoutFileIsShownAndNothingIsWritten) {
    struct Case {
        std::string lockout;
        const char* shown;
    };
    const Case cases[] = {
        {bytes({2, '0', '5', 2, '0'}), "5 Bytes: 02 30 35 02 30. Eine"},
        {bytes({2, '0', '5', 2}), "4 Bytes: 02 30 35 02. Eine"},
        {bytes({2, '0', '1', 2, '0', '0', 2, '3', '3', 2, '3', '3', 2, '4'}),
         "14 Bytes: 02 30 31 02 30 30 02 33 33 02 33 33 .... Eine"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--password-stdin"}, {"--password-stdin", "--lockout", "7"}}) {
            emptyDirectoryForTest();
            fake::reset();
            install("760", {"1", "3", "1", "9", "14", ""}, "05", "00");
            writeFile("Vestrik.003", c.lockout);
            EXPECT_EQ(runWithLine(args, "abc"), 1) << fake::err;
            EXPECT_EQ(readFile("Vestrik.003"), c.lockout);
            EXPECT_EQ(readFile("Vestrik.001"), record("760", 255));
            EXPECT_NE(joinedLines(fake::err).find(c.shown), std::string::npos) << fake::err;
            EXPECT_NE(fake::err.find("Reparatur"), std::string::npos) << fake::err;
            expectNoWorkFiles();
        }
    }
}

// The tool reads each file with the lock's own reader: a file the lock
// reads is shown without an error, and a damaged one stops the lock with
// exactly the error number the tool reports for it. The cases put a file
// where a reader without the lock's rules would read on (a whole record
// before a cut one, a group of six or a pair that is not whole).
TEST_F(SetupRun, TheToolReportsForEachFileTheErrorThatStopsTheLock) {
    struct Case {
        const char* name;
        std::string bytes;
        int lockStop;  // the lock's run-time error for it, 0 when it reads it
    };
    const std::string six = settingsBytes({"1", "3", "1", "9", "14", ""});
    const Case cases[] = {
        {"Vestrik.001", record("12", 255) + record("9", 255), 0},
        {"Vestrik.001", "", 0},
        {"Vestrik.001", record("12", 255) + "x", 100},
        {"Vestrik.001", std::string(255, '\x02'), 100},
        {"Vestrik.002", six + six, 0},
        {"Vestrik.002", six + record("2", 2), 100},
        {"Vestrik.002", six.substr(0, 17), 100},
        {"Vestrik.003", bytes({2, '0', '5', 2, '0', '0', 2, '1', '2', 2, '0', '0'}), 0},
        {"Vestrik.003", "", 0},
        {"Vestrik.003", bytes({2, '0', '5', 2, '0', '0', 2, '1', '2'}), 100},
        {"Vestrik.003", bytes({2, '0', '5', 2, '0', '0', 2}), 100},
    };
    const std::map<std::string, std::function<void()>> lockStep = {
        {"Vestrik.001", [] { readPasswordFile(); }},
        {"Vestrik.002", [] { readSettingsFile(); }},
        {"Vestrik.003", [] {
             LockoutState state;
             ReadLockoutState(state);
         }},
    };
    for (const Case& c : cases) {
        emptyDirectoryForTest();
        fake::reset();
        install("760", {"1", "3", "1", "9", "14", ""}, "05", "00");
        writeFile(c.name, c.bytes);
        std::string what = std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes";

        consoleStart(stopForWantOfKeys);
        sim::ProgramEnded ended{};
        int stop = sim::runUntilEnd(lockStep.at(c.name), ended) ? 0 : ended.code;
        EXPECT_EQ(stop, c.lockStop) << what;

        EXPECT_EQ(run({"--show"}), c.lockStop == 0 ? 0 : 1) << what << fake::err;
        std::string reported = std::string(c.name) + ": Fehler ";
        if (c.lockStop == 0)
            EXPECT_EQ(fake::err.find(reported), std::string::npos) << what << fake::err;
        else
            EXPECT_NE(fake::err.find(reported + std::to_string(c.lockStop) + " "), std::string::npos)
                << what << fake::err;
    }
}

TEST_F(SetupRun, AnEmptyLockoutFileGetsTheTimeTheLockAssumesForIt) {
    writeFile("Vestrik.003", "");
    // An empty file is not the same as a missing one. The lock runs 99 minutes when the lockout
    // time is no readable count, so the tool writes 99 here and not its default of 5: the rewrite
    // must not shorten the next lockout.
    EXPECT_EQ(runWithLine({"--password-stdin"}, "abc"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.003"), bytes({2, '9', '9', 2, '0', '0'}));
}

// The two records of Vestrik.003 mean to the lock: the minutes a start runs
// for the pending mark, and the minutes the next denial runs.
struct LockMeaning {
    // Separate from the minutes because the screen depends on the text: anything but "00" brings
    // it up, whatever number of minutes the text stands for.
    bool pendingScreen;  // the start shows a lockout screen
    uint16_t pendingMinutes;
    uint16_t denialMinutes;
};

// Decodes the first two records with the functions of the lock itself, at offsets 0 and 3. The
// text must hold at least six bytes, since nothing here checks its length.
LockMeaning lockMeaning(const std::string& file) {
    ShortString<2> duration, pending;
    decodeLockoutRecord(reinterpret_cast<const uint8_t*>(file.data()), duration);
    decodeLockoutRecord(reinterpret_cast<const uint8_t*>(file.data()) + 3, pending);
    return LockMeaning{!sameText(pending.view(), TEXT("00")), countdownMinutes(pending), countdownMinutes(duration)};
}

std::string hex(const std::string& b) {
    std::string out;
    // Room for two digits, the blank and the terminating zero. The loop takes each byte as
    // unsigned, since a negative char would print as more than two digits.
    char buf[4];
    for (unsigned char c : b) {
        snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

// Every record the lock may meet, the length bytes above 2 included: the
// tool rewrites the files (another setting changed) and the lock then runs
// no lockout shorter than before, neither the pending one nor the next.
TEST_F(SetupRun, RewritingFromAnyLockoutRecordNeverShortensWhatTheLockRuns) {
    std::vector<std::string> records;
    // All 256 length bytes with the text "05", then nine texts with the lengths 0 to 2: 256 + 27 =
    // 283 records. Each is tried in both places, once as the pending mark and once as the lockout
    // time, with a plain record in the other place.
    for (int length = 0; length < 256; ++length) records.push_back(bytes({length, '0', '5'}));
    for (const char* text : {"00", "01", "99", "  ", "0 ", " 5", "5\x7f", "??", "a1"})
        for (int length = 0; length <= 2; ++length) records.push_back(bytes({length, text[0], text[1]}));
    const std::string five = bytes({2, '0', '5'}), none = bytes({2, '0', '0'});
    struct Place {
        const char* name;
        bool pending;
    };
    for (Place place : {Place{"pending", true}, Place{"lockout time", false}}) {
        for (const std::string& r : records) {
            fake::reset();
            install(abcCode, {"1", "1", "1", "9", "14", ""}, "05", "00");
            std::string before = place.pending ? five + r : r + none;
            writeFile("Vestrik.003", before);
            // Only the attempts change, so whatever happens to Vestrik.003 comes from the rewrite
            // itself. --keep-password needs the valid password file that install laid out.
            ASSERT_EQ(run({"--keep-password", "--attempts", "2"}), 0) << fake::err;
            std::string after = readFile("Vestrik.003");
            ASSERT_EQ(after.size(), 6u);
            // The minutes may grow but not shrink, hence the comparison with GE. The screen at
            // start has to agree exactly: a rewrite may neither drop a pending lockout nor bring
            // up one that was not there.
            LockMeaning was = lockMeaning(before), is = lockMeaning(after);
            EXPECT_EQ(is.pendingScreen, was.pendingScreen) << place.name << ": " << hex(before) << "-> " << hex(after);
            EXPECT_GE(is.pendingMinutes, was.pendingMinutes) << place.name << ": " << hex(before) << "-> " << hex(after);
            EXPECT_GE(is.denialMinutes, was.denialMinutes) << place.name << ": " << hex(before) << "-> " << hex(after);
        }
    }
}

// The two cases found, run by the lock itself on the simulated machine: the
// virtual time of its lockout is the same on the file as it was and on the
// file the tool wrote.
TEST_F(SetupRun, TheLockRunsTheSameLockoutAfterARewrite) {
    struct Case {
        std::string file;
        bool atStart;  // the pending lockout at start, else the denial's
        uint64_t minutes;
    };
    const Case cases[] = {
        {bytes({0x02, 0x30, 0x35, 0x03, 0x30, 0x35}), true, 99},
        {bytes({0x03, 0x30, 0x35, 0x02, 0x30, 0x30}), false, 99},
        {bytes({0x02, 0x30, 0x35, 0x02, 0x30, 0x31}), true, 1},
    };
    auto lockoutMs = [](bool atStart) {
        sim::reset();
        consoleStart(stopForWantOfKeys);
        sim::ProgramEnded ended{};
        bool returned = sim::runUntilEnd([&] { atStart ? ResumeInterruptedLockout() : RunLockout(restartLine22(), restartLine23()); }, ended);
        EXPECT_TRUE(returned);
        return sim::elapsedMs();
    };
    for (const Case& c : cases) {
        fake::reset();
        install(abcCode, {"1", "1", "1", "9", "14", ""}, "05", "00");
        writeFile("Vestrik.003", c.file);
        uint64_t asItWas = lockoutMs(c.atStart);
        writeFile("Vestrik.003", c.file);
        ASSERT_EQ(run({"--keep-password", "--attempts", "2"}), 0) << fake::err;
        uint64_t rewritten = lockoutMs(c.atStart);
        EXPECT_GE(asItWas, (c.minutes * 60 - 1) * 1000) << hex(c.file);
        EXPECT_EQ(rewritten / 1000, asItWas / 1000) << hex(c.file) << "-> " << hex(readFile("Vestrik.003"));
    }
}

TEST_F(SetupRun, KeepPasswordKeepsTheLastRecordOfThePasswordFile) {
    install("x", {"1", "1", "1", "9", "14", ""}, "05", "00");
    // The second record is the one that counts. The bytes behind its text are 'q' to show that the
    // tool builds a new record from the text: the result has one record in place of two, filled up
    // with zeros.
    writeFile("Vestrik.001", record("111", 255, 'q') + record(abcCode, 255, 'q'));
    EXPECT_EQ(run({"--keep-password", "--attempts", "2"}), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
    EXPECT_EQ(readFile("Vestrik.002"), settingsBytes({"2", "1", "1", "9", "14", ""}));
}

// The password and settings files are read from their last record and
// group, as the lock reads them: the ones before are not read, and one
// cut short at the end makes the file unreadable.
TEST_F(SetupRun, PasswordAndSettingsAreReadFromTheirLastRecordAndGroup) {
    struct Case {
        const char* what;
        std::string password, settings;
        int status;
        std::string settingsAfter;
    };
    const std::string older = settingsBytes({"1", "3", "0", "4", "5", ""});
    const std::string last = settingsBytes({"3", "2", "2", "10", "11", ""});
    // A settings file that cannot be read costs its values: the second case succeeds with the
    // defaults and the one named option. A password file that cannot be read stops the run with
    // status 1, because --keep-password has nothing it could keep, and then the settings stay
    // untouched too.
    const Case cases[] = {
        {"three password records, two groups", record("1", 255) + record("22", 255) + record(abcCode, 255),
         older + last, 0, settingsBytes({"2", "2", "2", "10", "11", ""})},
        {"a group cut short after two", record(abcCode, 255), older + last + last.substr(0, 5), 0,
         settingsBytes({"2", "1", "1", "9", "14", ""})},  // the defaults
        {"a password record cut short", record(abcCode, 255) + record(abcCode, 255).substr(0, 40), last, 1, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install("x", {"1", "1", "1", "9", "14", ""}, "05", "00");
        writeFile("Vestrik.001", c.password);
        writeFile("Vestrik.002", c.settings);
        EXPECT_EQ(run({"--keep-password", "--attempts", "2"}), c.status) << fake::err;
        EXPECT_EQ(readFile("Vestrik.001"), c.status == 0 ? record(abcCode, 255) : c.password);
        EXPECT_EQ(readFile("Vestrik.002"), c.status == 0 ? c.settingsAfter : c.settings);
    }
}

TEST_F(SetupRun, KeepPasswordWithoutAPasswordFileWritesNothing) {
    // Nothing is left half done: the password is missing, so the settings file is not created
    // either. Error 2 is the DOS number for a file that was not found.
    EXPECT_EQ(run({"--keep-password"}), 1);
    EXPECT_FALSE(present("Vestrik.001"));
    EXPECT_FALSE(present("Vestrik.002"));
    EXPECT_NE(fake::err.find("Vestrik.001: Fehler 2"), std::string::npos) << fake::err;
}

TEST_F(SetupRun, RefusedPasswordLinesWriteNothing) {
    struct Case {
        std::string line;
        const char* message;
    };
    // The message gives the place counted from 1 and the reason. A line of 300 characters, far
    // beyond the limit of 21, must end in the same message as one of 22.
    const Case cases[] = {
        {"ab\bc", "Die 3. Taste (Rücktaste, Zeichen 8)"},
        {"abc\x1f", "Die 4. Taste (Zeichen 31)"},
        {std::string(22, 'k'), "Das Paßwort ist zu lang: höchstens 21 Tastenanschläge"},
        {std::string(300, 'k'), "Das Paßwort ist zu lang: höchstens 21 Tastenanschläge"},
    };
    for (const Case& c : cases) {
        fake::reset();
        EXPECT_EQ(runWithLine({"--password-stdin"}, c.line), 2);
        EXPECT_NE(fake::err.find(toCp437(c.message)), std::string::npos) << fake::err;
        EXPECT_FALSE(present("Vestrik.001"));
        expectNoWorkFiles();
    }
    fake::reset();
    // Without any byte on standard input there is no password line, not even an empty one, and the
    // run is refused in the same way.
    EXPECT_EQ(run({"--password-stdin"}), 2);  // no line at all
    EXPECT_FALSE(present("Vestrik.001"));
}

TEST_F(SetupRun, KeysTheTerminalLockCannotReceiveAreRefusedThereAndAcceptedOnDos) {
    struct Case {
        std::string line;
        const char* message;  // at the terminal lock; "" when it is accepted there
    };
    // A 0 announces an extended key and the next byte is its scan code. A 0 at the end of the
    // line, or one before a scan code that no terminal key gives, is refused at the place of the
    // 0. The strings with a 0 inside carry their length, since a C string would end there, and
    // "\xff" is kept apart from the "a" that would otherwise join the escape.
    const Case cases[] = {
        {"ab\x7f", "Die 3. Taste (Zeichen 127) kann an der Sperre im Terminal nicht getippt werden"},
        {std::string("ab\0", 3), "Die 3. Taste (Zeichen 0) kann an der Sperre im Terminal nicht getippt werden"},
        {std::string("\0\x01", 2), "Die 1. Taste (Zeichen 0)"},     // no key has scan code 1
        {std::string("\0\xff" "a", 3), "Die 1. Taste (Zeichen 0)"},  // nor 255
        {std::string("\0\x7f" "a", 3), ""},                             // Alt-8: 0 and 127
        {std::string("\0;a", 3), ""},                                 // F1 and a
        {std::string("\0\x03\x1b\x0a", 4), ""},                      // Ctrl-@, Esc, Ctrl-J
        {"\xe1\xff", ""},
    };
    for (const Case& c : cases) {
        for (bool terminal : {true, false}) {
            fake::reset();
            fake::terminalLock = terminal;
            // Each line runs twice in the same directory. Without the removal, the file of an
            // accepted run would still be there and hide that a refused one had written nothing.
            std::remove("Vestrik.001");
            int status = runWithLine({"--password-stdin"}, c.line);
            bool refused = terminal && *c.message != 0;
            EXPECT_EQ(status, refused ? 2 : 0) << terminal << " " << c.message << " " << c.line.size() << fake::err;
            EXPECT_EQ(present("Vestrik.001"), !refused) << terminal << " " << c.message;
            if (refused) {
                EXPECT_NE(fake::err.find(toCp437(c.message)), std::string::npos) << fake::err;
            }
        }
    }
}

// The scan codes the terminal's keyboard gives, found by feeding it every
// short input a terminal sends, agree with what the refusal above relies on.
TEST(SetupTerminalKeys, TheScanCodesATerminalGivesAreThoseTheRefusalAllows) {
    // Marks the scan codes seen behind a 0 in the decoder's output. The loops below fill it from
    // the input side, and at the end it is compared with keyDecoderGivesScanCode in both
    // directions: a code wrongly allowed would let through a password that cannot be typed, and
    // one wrongly refused would forbid a usable key.
    bool given[256] = {};
    // Each input gets a fresh decoder, so no unfinished sequence runs into the next one. The
    // timeout at the end makes the decoder give out what it was still holding back, such as an Esc
    // that no further byte followed.
    auto feed = [&](const std::vector<int>& input) {
        KeyDecoder d;
        startKeyDecoder(d, false);
        uint8_t keys[maxDecodedKeyBytes * 2];
        std::vector<uint8_t> out;
        for (int b : input) {
            int n = decodeKeyByte(d, static_cast<uint8_t>(b), keys);
            out.insert(out.end(), keys, keys + n);
        }
        int n = decodeKeyTimeout(d, keys);
        out.insert(out.end(), keys, keys + n);
        // Walks the output by keys: after a 0 the next byte is a scan code and is stepped over, so
        // that its own value is not taken for the beginning of a key.
        for (size_t i = 0; i + 1 < out.size(); ++i)
            if (out[i] == 0) given[out[++i]] = true;
    };
    for (int b = 0; b < 256; ++b) {
        feed({b});
        feed({27, b});
    }
    // The function and cursor keys with a letter or sign at the end, after Esc [, Esc O and Esc [
    // [. Shift, Ctrl and Alt are sent as a digit from 2 to 8, either as "1;5" before the final
    // byte or as the digit alone, so both forms are fed. The bare lead is fed as well, since it is
    // input of its own when nothing follows.
    for (int f = 0x40; f < 0x7f; ++f) {
        for (std::vector<int> lead : {std::vector<int>{27, '['}, {27, 'O'}, {27, '[', '['}}) {
            feed(lead);
            std::vector<int> s = lead;
            s.push_back(f);
            feed(s);
            for (int m = 2; m <= 8; ++m) {
                std::vector<int> p = lead;
                for (int c : {int('1'), int(';'), '0' + m, f}) p.push_back(c);
                feed(p);
                std::vector<int> q = lead;
                for (int c : {'0' + m, f}) q.push_back(c);
                feed(q);
            }
        }
    }
    // The keys with a number, such as Esc [ 15 ~. The modifier follows behind a semicolon and is
    // left out for 1, which means no modifier key. The other final bytes are the way some
    // terminals tell Shift and Ctrl without a modifier number.
    for (int n = 1; n <= 34; ++n)
        for (int m = 1; m <= 8; ++m)
            for (int f : {'~', '^', '$', '@'}) {
                std::vector<int> s = {27, '['};
                for (char c : std::to_string(n)) s.push_back(c);
                if (m > 1) {
                    s.push_back(';');
                    s.push_back('0' + m);
                }
                s.push_back(f);
                feed(s);
            }
    for (int scan = 0; scan < 256; ++scan)
        EXPECT_EQ(keyDecoderGivesScanCode(static_cast<uint8_t>(scan)), given[scan]) << scan;
}

TEST_F(SetupRun, WithoutATerminalAPasswordSourceMustBeGiven) {
    // A tool started from a script must not wait for keys. It stops with status 2 before anything
    // is written and names the three ways to give a password.
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(fake::err, "Die Standardeingabe ist kein Terminal: --password-stdin, --keep-password oder\r\n"
                         "--empty-password angeben.\r\n"
                         "Nichts geschrieben. Hilfe: vestrik-setup --help\r\n");
    EXPECT_FALSE(present("Vestrik.001"));
}

TEST_F(SetupRun, TheTerminalAsksTwiceAndBackspaceBeginsAnEntryAgain) {
    // First entry "xy", Backspace, then "abc"; the repeat "abc".
    EXPECT_EQ(runAtTerminal({}, "xy\babc\rabc\r"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
    EXPECT_NE(fake::out.find(toCp437("Paßwort: ")), std::string::npos);
    EXPECT_NE(fake::out.find(toCp437("Paßwort wiederholen: ")), std::string::npos);
    EXPECT_NE(fake::out.find(toCp437("Rücktaste: die Eingabe beginnt von vorn.")), std::string::npos);
    // Nothing typed is ever shown.
    EXPECT_EQ(fake::out.find("abc"), std::string::npos) << fake::out;
    // The stored codes stand for the password just as well as the keys do, so they must not appear
    // on the screen either.
    EXPECT_EQ(fake::out.find(abcCode), std::string::npos) << fake::out;
}

// Keys typed as soon as the prompt shows are read without echo and kept:
// the terminal is taken before the prompt, not at the first key read.
TEST_F(SetupRun, TheKeysAreTakenBeforeThePromptShows) {
    EXPECT_EQ(runAtTerminal({}, "abc\rabc\r"), 0) << fake::err;
    size_t prompt = fake::out.find(toCp437("Paßwort: "));
    ASSERT_NE(prompt, std::string::npos) << fake::out;
    EXPECT_LE(fake::outWhenKeysTaken, prompt) << fake::out;
}

TEST_F(SetupRun, ExtendedKeysAreTwoKeysAndTwentyOneKeysAreAccepted) {
    // F1 (0, 59) and 19 letters: 21 keys.
    std::string keys = std::string("\0;", 2) + std::string(19, 'a');
    // Two bytes for F1 and 19 letters make 21 keys, the largest number allowed. The code is 904496
    // and 19 times 044, 63 digits. The run succeeds, and the text on the error output is a note,
    // since the lock ends such an entry with its last key.
    EXPECT_EQ(runAtTerminal({}, keys + "\r" + keys + "\r"), 0) << fake::err;
    std::string code = "904496";
    for (int i = 0; i < 19; ++i) code += "044";
    EXPECT_EQ(readFile("Vestrik.001"), record(code, 255));
    EXPECT_EQ(fake::err, toCp437("Hinweis: bei 21 Tastenanschlägen endet die Eingabe an der Sperre mit dem\r\n"
                                 "letzten von selbst, ohne Enter.\r\n"));
}

TEST_F(SetupRun, TerminalEntriesThatAreRefused) {
    struct Case {
        std::string keys;
        const char* message;
    };
    const Case cases[] = {
        {"abc\rabd\rx\ry\rp\rq\r", "Die beiden Eingaben stimmten dreimal nicht überein: nichts geschrieben."},
        {std::string("\0;", 2) + std::string(20, 'a') + "\r", "Das Paßwort ist zu lang"},
        {"ab\x1f\r", "Die 3. Taste (Zeichen 31)"},
        {"abc\rab", "Die Eingabe endete vor Enter."},
    };
    for (const Case& c : cases) {
        fake::reset();
        EXPECT_EQ(runAtTerminal({}, c.keys), 2);
        EXPECT_NE(fake::err.find(toCp437(c.message)), std::string::npos) << fake::err;
        EXPECT_FALSE(present("Vestrik.001"));
        expectNoWorkFiles();
    }
}

// Two entries that differ are asked for again, in three rounds at most,
// as passwd does; a round that matches (or an empty first entry taken with
// J) writes its password, the third that differs ends the run with 2.
TEST_F(SetupRun, EntriesThatDifferAreAskedForAgainInThreeRounds) {
    const std::string again = "Die beiden Eingaben stimmen nicht überein; bitte beide noch einmal.\r\n";
    struct Case {
        const char* what;
        std::string keys;
        int status;
        std::string written;  // Vestrik.001's code, when written
        int rounds;           // the prompts for the first entry
        std::string err;      // UTF-8
    } cases[] = {
        {"the first round", "abc\rabc\r", 0, abcCode, 1, ""},
        {"the second", "abc\rabd\rabc\rabc\r", 0, abcCode, 2, again},
        {"the third", "x\ry\rx\rz\rabc\rabc\r", 0, abcCode, 3, again + again},
        {"an empty one in the second, J", "abc\rabd\r\rJ", 0, "", 2, again + "Hinweis: das Paßwort ist leer; an "
                                                                 "der Sperre öffnet Enter allein.\r\n"},
        {"none", "abc\rabd\rx\ry\rp\rq\r", 2, "-", 3,
         again + again + "Die beiden Eingaben stimmten dreimal nicht überein: nichts geschrieben.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyDirectoryForTest();
        fake::reset();
        EXPECT_EQ(runAtTerminal({}, c.keys), c.status);
        if (c.status == 0) {
            EXPECT_EQ(readFile("Vestrik.001"), record(c.written, 255));
        } else {
            EXPECT_FALSE(present("Vestrik.001"));
        }
        expectNoWorkFiles();
        int rounds = 0;
        for (size_t at = 0; (at = fake::out.find(toCp437("Paßwort: \r\n"), at)) != std::string::npos; ++at) ++rounds;
        EXPECT_EQ(rounds, c.rounds) << fake::out;
        EXPECT_EQ(fake::err, toCp437(c.err));
    }
}

TEST_F(SetupRun, KeysSharingACodeMatchInTheRepeat) {
    // Space and 255 have one code: the lock cannot tell them apart either.
    EXPECT_EQ(runAtTerminal({}, "a \ra\xff\r"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record("0449077", 255));
}

TEST_F(SetupRun, AFailedReplacementPutsTheOldFilesBack) {
    install("777", {"2", "2", "2", "2", "2", "2"}, "33", "00");
    // Copied in blocks: a password file longer than one block and not a
    // whole number of them comes back byte for byte.
    std::string longFile;
    for (int i = 0; i < 10245; ++i) longFile.push_back(static_cast<char>(i * 7 % 251));
    writeFile("Vestrik.001", longFile);
    std::string old1 = readFile("Vestrik.001"), old2 = readFile("Vestrik.002"), old3 = readFile("Vestrik.003");
    for (int failing = 0; failing < 3; ++failing) {
        fake::reset();
        // Vestrik.00(failing+1) cannot be replaced.
        std::string name = "Vestrik.00" + std::to_string(failing + 1);
        fileFaults::clear();
        fileFaults::makeReadOnly(name.c_str());
        EXPECT_EQ(runWithLine({"--password-stdin", "--attempts", "1"}, "abc"), 1) << failing;
        fileFaults::clear();
        EXPECT_EQ(readFile("Vestrik.001"), old1) << failing;
        EXPECT_EQ(readFile("Vestrik.002"), old2) << failing;
        EXPECT_EQ(readFile("Vestrik.003"), old3) << failing;
        expectNoWorkFiles();
        EXPECT_NE(fake::err.find(toCp437("Nichts geändert")), std::string::npos) << fake::err;
    }
}

// Each call of a change that writes to the disk fails in turn, as
// SQLite's tests fail each call of a transaction: a run that says it wrote
// leaves the new files (a copy or a mark it could not delete goes with the
// next run), one that fails says that nothing changed and leaves the old
// files and no work file.
TEST_F(SetupRun, AnyFileCallOfAChangeThatFailsLeavesAllOldOrAllNew) {
    using fileFaults::Operation;
    install(abcCode, {"2", "2", "2", "2", "2", "2"}, "33", "00");
    const std::map<std::string, std::string> old = {
        {"Vestrik.001", readFile("Vestrik.001")}, {"Vestrik.002", readFile("Vestrik.002")},
        {"Vestrik.003", readFile("Vestrik.003")}};
    const std::vector<std::string> change = {"--keep-password", "--attempts", "1"};
    auto installed = [] {
        std::map<std::string, std::string> m;
        for (const char* n : {"Vestrik.001", "Vestrik.002", "Vestrik.003"}) m[n] = readFile(n);
        return m;
    };
    auto layOld = [&] {
        emptyDirectoryForTest();
        for (const auto& f : old) writeFile(f.first, f.second);
    };
    // A run without a fault: the new files, and how many calls it makes.
    ASSERT_EQ(run(change), 0) << fake::err;
    const auto fresh = installed();
    const Operation operations[] = {Operation::create, Operation::write, Operation::commit, Operation::rename,
                                    Operation::remove};
    constexpr int kinds = sizeof operations / sizeof operations[0];
    uint32_t made[kinds];
    for (int i = 0; i < kinds; ++i) made[i] = fileFaults::calls(operations[i]);
    int failures = 0;
    for (int i = 0; i < kinds; ++i) {
        ASSERT_GT(made[i], 0u) << static_cast<int>(operations[i]);
        for (uint32_t k = 0; k < made[i]; ++k) {
            const std::string where = "call " + std::to_string(k) + " of operation " + std::to_string(i);
            layOld();
            fake::reset();
            fileFaults::clear();
            fileFaults::inject({operations[i], nullptr, dosError::writeFault, static_cast<uint16_t>(k), true});
            int status = run(change);
            fileFaults::clear();
            if (status == 0) {
                EXPECT_EQ(installed(), fresh) << where;
                ChangeOutcome outcome;
                EXPECT_EQ(completeOrUndoInterruptedChange(outcome), 0) << where;
                EXPECT_TRUE(outcome == ChangeOutcome::none || outcome == ChangeOutcome::completed) << where;
                EXPECT_EQ(installed(), fresh) << where;
            } else {
                ++failures;
                EXPECT_EQ(status, 1) << where << fake::err;
                EXPECT_EQ(installed(), old) << where << fake::err;
                EXPECT_NE(fake::err.find(toCp437("Nichts geändert: die bisherigen Dateien gelten weiter.")),
                          std::string::npos)
                    << where << fake::err;
            }
            expectNoWorkFiles();
        }
    }
    EXPECT_GT(failures, 20);
}

TEST_F(SetupRun, AFailedReplacementOfANewInstallationLeavesNoFiles) {
    // A directory stands in the place of the last file. The first two must be gone afterwards:
    // there was no old installation to put back, and a password file without the others would be a
    // half installation.
    ASSERT_EQ(mkdir("Vestrik.003", 0755), 0);  // the last file cannot be put in place
    EXPECT_EQ(runWithLine({"--password-stdin"}, "abc"), 1);
    EXPECT_FALSE(present("Vestrik.001"));
    EXPECT_FALSE(present("Vestrik.002"));
    expectNoWorkFiles();
}

TEST_F(SetupRun, ATemporaryThatCannotBeCreatedChangesNothing) {
    install("777", {"2", "2", "2", "2", "2", "2"}, "33", "00");
    std::string old1 = readFile("Vestrik.001");
    ASSERT_EQ(mkdir("Vestrik.n02", 0755), 0);
    EXPECT_EQ(runWithLine({"--password-stdin"}, "abc"), 1);
    EXPECT_EQ(readFile("Vestrik.001"), old1);
    EXPECT_FALSE(present("Vestrik.n01"));
    EXPECT_NE(flowing(fake::err).find("Fehler 5 (Zugriff verweigert) beim Anlegen von Vestrik.n02."), std::string::npos)
        << fake::err;
    EXPECT_NE(fake::err.find(toCp437("Nichts geändert: die bisherigen Dateien gelten weiter.")), std::string::npos)
        << fake::err;
}

TEST_F(SetupRun, ShowTellsTheLocksReadingAndNeverThePassword) {
    install(abcCode, {"2", "3", "2", "12", "01", ""}, "07", "07");
    EXPECT_EQ(run({"--show"}), 0) << fake::err;
    const char* lines[] = {
        "Paßwort:                      gesetzt\r\n",
        "Versuche bis zur Sperre:      2 (--attempts 2)\r\n",
        "Fehlversuche zeigen:          nie (--review never)\r\n",
        "Anzeige beim Tippen:          das Zeichen (--echo character)\r\n",
        "Bannerfarbe:                  12 hellrot (--banner-color 12)\r\n",
        "Farbe von Eingabe und Titel:  0 schwarz (Eintrag \"01\", nicht erkannt)\r\n",
        "Sperrzeit:                    7 Minuten (--lockout 7)\r\n",
        "Ausstehende Sperre:           7 Minuten, läuft beim nächsten Start\r\n",
    };
    // The whole output is compared, so the order of the rows and their columns count as well. The
    // words in brackets are the options that would give the same setting; for the colour "01"
    // there is none, and the row shows the stored text and the colour 0 used for it.
    std::string expected;
    for (const char* l : lines) expected += toCp437(l);
    EXPECT_EQ(fake::out, expected);
    EXPECT_EQ(fake::out.find("044"), std::string::npos);
}

TEST_F(SetupRun, ShowOfTextsTheToolWouldNotWrite) {
    // "12" cannot be split into codes of three or four digits, so no entry fits it. For the
    // settings the row tells what the lock makes of an unknown text: 3 attempts for "7", the
    // review each time for an empty text, no echo for "x". Showing this is no error, hence status
    // 0.
    install("12", {"7", "", "x", "9", "14", ""}, "5", "00");
    EXPECT_EQ(run({"--show"}), 0);
    EXPECT_NE(fake::out.find(toCp437("beschädigt (keine Eingabe paßt dazu)")), std::string::npos) << fake::out;
    EXPECT_NE(fake::out.find("3 (Eintrag \"7\", wie --attempts 3)"), std::string::npos) << fake::out;
    EXPECT_NE(fake::out.find("immer (Eintrag \"\", wie --review always)"), std::string::npos) << fake::out;
    EXPECT_NE(fake::out.find("nichts (Eintrag \"x\", wie --echo none)"), std::string::npos) << fake::out;
    // "5" is no minute count: the lock runs the longest lockout for it.
    EXPECT_NE(fake::out.find("99 Minuten (Eintrag \"5\", keine Minutenzahl"), std::string::npos) << fake::out;
}

TEST_F(SetupRun, ShowOfAMissingInstallationFails) {
    // One file is there and two are missing. The tool still shows what it can read and reports
    // each missing file by its name before it ends with status 1.
    writeFile("Vestrik.001", record("", 255));
    EXPECT_EQ(run({"--show"}), 1);
    EXPECT_NE(fake::out.find(toCp437("leer (Enter allein öffnet die Sperre)")), std::string::npos) << fake::out;
    EXPECT_NE(fake::err.find("Vestrik.002: Fehler 2 (Datei nicht gefunden)\r\n"), std::string::npos) << fake::err;
    EXPECT_NE(fake::err.find("Vestrik.003: Fehler 2 (Datei nicht gefunden)\r\n"), std::string::npos) << fake::err;
}

TEST_F(SetupRun, DirectoryOption) {
    ASSERT_EQ(mkdir("inner", 0755), 0);
    EXPECT_EQ(runWithLine({"--password-stdin", "--dir", "inner"}, "abc"), 0) << fake::err;
    // --dir changes the current directory of the whole test process, so the relative name already
    // means the file in "inner". The check after it uses the full path to prove that the files are
    // there and not in the scratch directory itself.
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));  // the tool is in "inner" now
    EXPECT_TRUE(fixture::exists(scratch + "/inner/Vestrik.003"));
    fake::reset();
    EXPECT_EQ(runWithLine({"--password-stdin", "--dir", "missing"}, "abc"), 1);
}

// A directory whose lock cannot be taken (one the tool may not read)
// stops every run before it reads or writes a file; it is never used
// unlocked. The message names the directory and the error.
TEST_F(SetupRun, ADirectoryThatCannotBeLockedIsNeverUsedUnlocked) {
    ASSERT_EQ(mkdir("inner", 0755), 0);
    const std::string files[] = {record(abcCode, 255), settingsBytes({"1", "1", "1", "9", "14", ""}), defaultLockout};
    for (const std::string& directory : {std::string("."), std::string("inner")})
        for (int i = 0; i < 3; ++i) writeFile(directory + "/Vestrik.00" + std::to_string(i + 1), files[i]);
    struct Case {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--keep-password", "--attempts", "2"}, "\"" + scratch + "\""},
        {{"--password-stdin"}, "\"" + scratch + "\""},
        {{"--show"}, "\"" + scratch + "\""},
        {{"--dir", "inner", "--keep-password", "--lockout", "7"}, "\"inner\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ASSERT_EQ(chdir(scratch.c_str()), 0);
        fake::reset();
        fileFaults::clear();
        fileFaults::inject({fileFaults::Operation::lock, nullptr, dosError::accessDenied});
        EXPECT_EQ(runWithLine(c.args, "xyz"), 1);
        fileFaults::clear();
        EXPECT_EQ(fake::out, "");
        EXPECT_NE(joinedLines(fake::err).find(toCp437("Verzeichnis " + c.named + ": Fehler 5 (Zugriff verweigert) "
                                                      "beim Sperren gegen gleichzeitige Änderungen")),
                  std::string::npos)
            << fake::err;
        for (const std::string& directory : {scratch, scratch + "/inner"})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(readFile(directory + "/Vestrik.00" + std::to_string(i + 1)), files[i]) << directory;
    }
}

TEST_F(SetupRun, LongMessagesAreBrokenAtBlanksToFitEightyColumns) {
    EXPECT_EQ(runWithLine({"--password-stdin", "--lockout", "100"}, "abc"), 2);
    EXPECT_EQ(fake::err, toCp437("--lockout: \"100\" ist kein erlaubter Wert; erlaubt sind 0 bis 99 (Minuten; 0 =\r\n"
                                 "keine Sperrzeit).\r\n"
                                 "Nichts geschrieben. Hilfe: vestrik-setup --help\r\n"));
}

namespace {
// While it lives, rename `n` of the file layer (counted from 0; -1: none)
// fails with 5, as a rename the system refuses (through the fault port).
struct FailingRename {
    explicit FailingRename(int n) {
        if (n >= 0)
            fileFaults::inject(fileFaults::Fault{fileFaults::Operation::rename, nullptr, dosError::accessDenied,
                                                 static_cast<uint16_t>(n), true});
    }
    ~FailingRename() { fileFaults::clear(); }
};
// While it lives with `full` set, the disk has room for 100 bytes more.
struct AlmostFullDisk {
    explicit AlmostFullDisk(bool full) {
        if (full) fileFaults::fillDisk(100);
    }
    ~AlmostFullDisk() { fileFaults::clear(); }
};
}  // namespace

// --- a change cut off ------------------------------------------------------------------------

namespace {

// The states a change passes through, each as the files on disk when a run
// is cut off there; the next run must find the installation all old or all
// new. "o1" "n1" stand for the old and the new Vestrik.001 and so on.
struct CutOff {
    // One row of the table: the files that lie on disk at the cut, whether the repair must end
    // with the new files, and the outcome it reports. expectNew alone would not tell a change that
    // never began from one that was taken back, as both end with the old files.
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool expectNew;
    ChangeOutcome outcome;
};

const std::vector<std::pair<std::string, std::string>> oldFiles = {
    {"Vestrik.001", "o1"}, {"Vestrik.002", "o2"}, {"Vestrik.003", "o3"}};
const std::vector<std::pair<std::string, std::string>> newFiles = {
    {"Vestrik.001", "n1"}, {"Vestrik.002", "n2"}, {"Vestrik.003", "n3"}};

// Lays the second list over the first: a name already in the base gets the new contents, another
// name is added. So with(oldFiles, {{"Vestrik.001", "n1"}}) is an old installation whose first
// file is already replaced. The base is passed by value, and the shared tables stay as they are.
std::vector<std::pair<std::string, std::string>> with(std::vector<std::pair<std::string, std::string>> base,
                                                      const std::vector<std::pair<std::string, std::string>>& more) {
    for (const auto& m : more) {
        bool replaced = false;
        for (auto& b : base)
            if (b.first == m.first) b.second = m.second, replaced = true;
        if (!replaced) base.push_back(m);
    }
    return base;
}

const std::vector<std::pair<std::string, std::string>> workNew = {
    {"Vestrik.n01", "n1"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"}};
const std::vector<std::pair<std::string, std::string>> copies = {
    {"Vestrik.o01", "o1"}, {"Vestrik.o02", "o2"}, {"Vestrik.o03", "o3"}};

// The bytes of a mark of a change of files of two bytes each (as in the
// table below), the old ones there or not.
std::string markOf(bool hadOld) {
    // The mark holds the sizes of the old and the new files, and the repair compares them with
    // what lies on disk. They have to be 2 here like "o1" and "n1", and 0 for a file that did not
    // exist before.
    ChangeMark m;
    for (int i = 0; i < 3; ++i) {
        m.hadOld[i] = hadOld;
        m.oldAttributes[i] = 0;
        m.oldSize[i] = hadOld ? 2 : 0;
        m.newSize[i] = 2;
    }
    uint8_t b[changeMarkSize];
    encodeChangeMark(m, b);
    return std::string(reinterpret_cast<const char*>(b), changeMarkSize);
}

// The order of the rows follows the change. New files and copies are made first, and until the
// mark stands whole as Vestrik.n00 the old files count. From then on the change is carried through
// to the new ones. Vestrik.o00 turns it round: where it exists, also beside n00, the old files
// come back.
std::vector<CutOff> cutOffs() {
    using V = std::vector<std::pair<std::string, std::string>>;
    V both = with(workNew, copies);
    const std::string rewrite = markOf(true), first = markOf(false);
    return {
        {"a new file half written", with(oldFiles, {{"Vestrik.n01", "n"}}), false, ChangeOutcome::discarded},
        {"the copies half made", with(with(oldFiles, workNew), {{"Vestrik.o01", "o1"}, {"Vestrik.o02", "o"}}),
         false, ChangeOutcome::discarded},
        {"the mark half written", with(with(oldFiles, both), {{"Vestrik.m00", rewrite.substr(0, 20)}}), false,
         ChangeOutcome::discarded},
        {"the mark set", with(with(oldFiles, both), {{"Vestrik.n00", rewrite}}), true, ChangeOutcome::completed},
        {"one file in place",
         with(oldFiles, {{"Vestrik.001", "n1"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"}, {"Vestrik.o01", "o1"},
                         {"Vestrik.o02", "o2"}, {"Vestrik.o03", "o3"}, {"Vestrik.n00", rewrite}}),
         true, ChangeOutcome::completed},
        {"DOS: an old file deleted, its new one not yet renamed",
         {{"Vestrik.001", "n1"}, {"Vestrik.003", "o3"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"},
          {"Vestrik.o01", "o1"}, {"Vestrik.o02", "o2"}, {"Vestrik.o03", "o3"}, {"Vestrik.n00", rewrite}},
         true, ChangeOutcome::completed},
        {"all in place, copies being deleted", with(newFiles, {{"Vestrik.o03", "o3"}, {"Vestrik.n00", rewrite}}),
         true, ChangeOutcome::completed},
        {"undo begun: both marks",
         with(oldFiles, {{"Vestrik.001", "n1"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"}, {"Vestrik.o01", "o1"},
                         {"Vestrik.o02", "o2"}, {"Vestrik.o03", "o3"}, {"Vestrik.n00", rewrite},
                         {"Vestrik.o00", rewrite}}),
         false, ChangeOutcome::undone},
        {"undo: the first copy renamed back",
         with(oldFiles, {{"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"}, {"Vestrik.o02", "o2"}, {"Vestrik.o03", "o3"},
                         {"Vestrik.o00", rewrite}}),
         false, ChangeOutcome::undone},
        {"DOS, undo: a new file deleted, its copy not yet renamed",
         {{"Vestrik.002", "o2"}, {"Vestrik.003", "o3"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"},
          {"Vestrik.o01", "o1"}, {"Vestrik.o02", "o2"}, {"Vestrik.o03", "o3"}, {"Vestrik.o00", rewrite}},
         false, ChangeOutcome::undone},
        {"undo done, work files being deleted", with(oldFiles, {{"Vestrik.n03", "n3"}, {"Vestrik.o03", "o3"}}),
         false, ChangeOutcome::discarded},
        {"a new installation, one file in place",
         {{"Vestrik.001", "n1"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"}, {"Vestrik.n00", first}}, true,
         ChangeOutcome::completed},
        {"a new installation undone",
         {{"Vestrik.001", "n1"}, {"Vestrik.n02", "n2"}, {"Vestrik.n03", "n3"}, {"Vestrik.o00", first}}, false,
         ChangeOutcome::undone},
    };
}

void emptyDirectory() {
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
}

void lay(const CutOff& c) {
    for (const auto& f : c.files) writeFile(f.first, f.second);
}

// The installation is all old (or, for a new installation, none) or all new.
void expectWhole(const CutOff& c) {
    // A state without any old contents is that of a first installation. All old then means that
    // none of the three files exists, as there is nothing to go back to.
    bool newInstallation = true;
    for (const auto& f : c.files)
        if (f.second == "o1" || f.second == "o2" || f.second == "o3") newInstallation = false;
    const auto& expected = c.expectNew ? newFiles : oldFiles;
    for (const auto& f : expected) {
        if (!c.expectNew && newInstallation) {
            EXPECT_FALSE(fixture::exists(f.first)) << c.what << ": " << f.first;
            continue;
        }
        EXPECT_EQ(readFile(f.first), f.second) << c.what << ": " << f.first;
    }
}

}  // namespace

TEST_F(SetupRun, EachStateACutCanLeaveIsRepairedToAllOldOrAllNew) {
    for (const CutOff& c : cutOffs()) {
        emptyDirectory();
        lay(c);
        // Told first, and left as it is for the repair to find.
        EXPECT_EQ(examineInterruptedChange(), c.outcome) << c.what;
        ChangeOutcome outcome;
        EXPECT_EQ(completeOrUndoInterruptedChange(outcome), 0) << c.what;
        EXPECT_EQ(outcome, c.outcome) << c.what;
        expectWhole(c);
        expectNoWorkFiles();
    }
}

TEST_F(SetupRun, AChangeOfTheToolFinishesAChangeCutOffAndSaysSo) {
    for (const CutOff& c : cutOffs()) {
        emptyDirectory();
        fake::reset();
        lay(c);
        // The exit status is not looked at: contents of two bytes are no valid records, so the
        // change asked for here cannot succeed. What counts is that the cut-off change is dealt
        // with first and reported. A discarded change is told in the same words as one that was
        // undone.
        run({"--keep-password"});
        expectNoWorkFiles();
        const char* said = c.expectNew ? "Unterbrochene Einrichtung abgeschlossen: die neuen Dateien gelten."
                                       : "Unterbrochene Einrichtung zurückgenommen: die bisherigen "
                                         "Dateien gelten.";
        EXPECT_NE(fake::out.find(toCp437(said)), std::string::npos) << c.what << fake::out;
    }
}

// A repair that a refused rename stops says that and where, and nothing
// of an outcome it did not reach; its marks stay for the next run.
TEST_F(SetupRun, AChangeCutOffThatCannotBeFinishedSaysSoAndWhere) {
    const CutOff undo = cutOffs()[7];
    ASSERT_EQ(undo.outcome, ChangeOutcome::undone);
    lay(undo);
    int status;
    {
        FailingRename failing(0);
        status = run({"--keep-password"});
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(fake::out, "");
    EXPECT_EQ(flowing(fake::err), flowing(toCp437("Verzeichnis \"" + scratch + "\": eine unterbrochene Einrichtung "
                                                  "ließ sich nicht zu Ende führen: Fehler 5 (Zugriff verweigert). Ihre "
                                                  "Reste bleiben für den nächsten Aufruf; nichts geschrieben.")));
    EXPECT_TRUE(present("Vestrik.o00"));
    // The next run finishes it (and then finds no password to keep in the
    // two-byte files of the table).
    fake::reset();
    run({"--keep-password"});
    EXPECT_NE(fake::out.find(toCp437("Unterbrochene Einrichtung zurückgenommen")), std::string::npos) << fake::out;
    expectWhole(undo);
    expectNoWorkFiles();
}

TEST_F(SetupRun, ShowingReportsAChangeCutOffAndChangesNothing) {
    for (const CutOff& c : cutOffs()) {
        emptyDirectory();
        fake::reset();
        lay(c);
        run({"--show"});
        // --show has to leave the remains as they are, whatever their state. The contents of the
        // laid files are compared, and the loop after it checks that no installation file or mark
        // has appeared or gone.
        for (const auto& f : c.files) EXPECT_EQ(readFile(f.first), f.second) << c.what << ": " << f.first;
        for (const char* n : {"Vestrik.001", "Vestrik.002", "Vestrik.003", "Vestrik.n00", "Vestrik.o00"}) {
            bool laid = false;
            for (const auto& f : c.files) laid = laid || f.first == n;
            EXPECT_EQ(present(n), laid) << c.what << ": " << n;
        }
        const char* said = c.outcome == ChangeOutcome::discarded ? "Reste einer nicht begonnenen Einrichtung"
                           : c.expectNew ? "setzt die neuen Dateien ein"
                                         : "setzt die bisherigen Dateien wieder ein";
        EXPECT_NE(fake::out.find(toCp437(said)), std::string::npos) << c.what << fake::out;
    }
}

TEST_F(SetupRun, TheLockFinishesAChangeCutOffBeforeItsCheckAndWaitsForEnter) {
    // The new password "abc" is in Vestrik.n01; the old one was "x".
    install("760", {"1", "3", "1", "9", "14", ""}, "00", "00");  // no review after the login
    writeFile("Vestrik.n01", record(abcCode, 255));
    // The state in the middle of a change: the first file is still the old one, with its new
    // version and its copy beside it.
    writeFile("Vestrik.o01", record("760", 255));
    // The other two in place already, their copies not yet deleted.
    writeFile("Vestrik.o02", readFile("Vestrik.002"));
    writeFile("Vestrik.o03", readFile("Vestrik.003"));
    // The sizes must be those of the files on disk, 256, 18 and 6 bytes, or the lock would take
    // the mark for one that does not fit and go on with the old password.
    ChangeMark m{{true, false, false}, {0, 0, 0}, {256, 0, 0}, {256, 0, 0}};
    m.hadOld[1] = m.hadOld[2] = true;
    m.oldSize[1] = m.newSize[1] = 18;
    m.oldSize[2] = m.newSize[2] = 6;
    uint8_t b[changeMarkSize];
    encodeChangeMark(m, b);
    writeFile("Vestrik.n00", std::string(reinterpret_cast<const char*>(b), changeMarkSize));
    sim::pushKeys("\r");  // the Enter after the notice
    sim::pushKeys("abc\r");
    // Keeps the screen at the first key read, which is the wait for Enter after the notice. Later
    // screens would not show whether the notice came before the password was asked for.
    std::string atFirstKey;
    sim::setObserver([&](sim::Event e, uint32_t) {
        if (e == sim::Event::KeyRead && atFirstKey.empty()) atFirstKey = sim::screenText();
    });
    sim::ProgramEnded ended = sim::runProgram();
    // The observer refers to local variables of this test, so it is taken away before they go out
    // of scope.
    sim::setObserver(nullptr);
    EXPECT_NE(atFirstKey.find(toCp437("Unterbrochene Einrichtung abgeschlossen: die neuen Dateien gelten.")),
              std::string::npos)
        << atFirstKey;
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
    expectNoWorkFiles();
    // The login worked at the first attempt: the log has no entry of a wrong password. So the new
    // file was in place before the lock read it; with the old one "abc" would have been refused.
    EXPECT_EQ(readFile("Logbuch.log").find(toCp437("Falsches")), std::string::npos);
}

// --- marks that do not fit the files -----------------------------------------------------------

namespace {

// A mark of a rewrite of the installation that install() lays out: every
// file there before, with the sizes of the tool's files.
ChangeMark rewriteMark() {
    ChangeMark m;
    const uint32_t sizes[3] = {256, 18, 6};
    for (int i = 0; i < 3; ++i) {
        m.hadOld[i] = true;
        m.oldAttributes[i] = 0;
        m.oldSize[i] = m.newSize[i] = sizes[i];
    }
    return m;
}

std::string bytesOf(const ChangeMark& m) {
    uint8_t b[changeMarkSize];
    encodeChangeMark(m, b);
    return std::string(reinterpret_cast<const char*>(b), changeMarkSize);
}

struct Forged {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* directory;  // a directory of this name too, or nullptr
    // Takes the write permission from Vestrik.001, which gives the lock an error of its own later
    // on.
    bool passwordReadOnly;
};

std::vector<Forged> forgedStates() {
    const std::string whole = bytesOf(rewriteMark());
    const std::string password = record(abcCode, 255), settings = settingsBytes({"1", "3", "1", "9", "14", ""});
    const std::string lockout = bytes({2, '0', '1', 2, '0', '1'});
    const std::vector<std::pair<std::string, std::string>> allNew = {
        {"Vestrik.n01", password}, {"Vestrik.n02", settings}, {"Vestrik.n03", lockout}};
    const std::vector<std::pair<std::string, std::string>> allCopies = {
        {"Vestrik.o01", record("760", 255)}, {"Vestrik.o02", settings}, {"Vestrik.o03", lockout}};
    // Marks that are whole in themselves and contradict the files: one says that there was no
    // third file before although its copy exists, the other gives 300 bytes for an old file of
    // 256. In the last one a single bit is turned, so that its check sum no longer fits.
    ChangeMark noThird = rewriteMark();
    noThird.hadOld[2] = false;
    ChangeMark otherSize = rewriteMark();
    otherSize.oldSize[0] = 300;
    std::string flipped = whole;
    flipped[5] = static_cast<char>(flipped[5] ^ 1);
    // Each row offers a reason to move or delete files and lacks a part that a real change would
    // have left: an empty or cut mark, a missing copy, a directory or another size where a new
    // file should be. Acting on such a state could replace the password or remove the pending
    // lockout, so in each case nothing may be touched.
    return {
        {"an empty Vestrik.o00", {{"Vestrik.o00", ""}}, nullptr, false},
        {"an empty VESTRIK.O00", {{"VESTRIK.O00", ""}}, nullptr, false},
        {"o00 and the copy of the password file alone", {{"Vestrik.o00", ""}, {"Vestrik.o01", password}}, nullptr,
         false},
        {"o00 and an empty o03", {{"Vestrik.o00", ""}, {"Vestrik.o03", ""}}, nullptr, false},
        {"o00 and a directory Vestrik.o01", {{"Vestrik.o00", ""}}, "Vestrik.o01", false},
        {"an empty n00 and n01, Vestrik.001 read-only", {{"Vestrik.n00", ""}, {"Vestrik.n01", password}}, nullptr,
         true},
        {"a whole forward mark, a copy missing",
         with(allNew, {{"Vestrik.n00", whole}, {"Vestrik.o01", record("760", 255)}, {"Vestrik.o03", lockout}}),
         nullptr, false},
        {"a whole forward mark, a new file of another size",
         with(with(allNew, allCopies), {{"Vestrik.n00", whole}, {"Vestrik.n02", settings.substr(1)}}), nullptr,
         false},
        {"a whole forward mark, a directory for a new file", with(allCopies, {{"Vestrik.n00", whole}}),
         "Vestrik.n02", false},
        {"a forward mark of a file that was not there, its copy there",
         with(with(allNew, allCopies), {{"Vestrik.n00", bytesOf(noThird)}}), nullptr, false},
        {"a backward mark whose sizes are not the files'", with(allNew, {{"Vestrik.o00", bytesOf(otherSize)}}),
         nullptr, false},
        {"a mark cut short", with(with(allNew, allCopies), {{"Vestrik.n00", whole.substr(0, 20)}}), nullptr, false},
        {"a mark with a wrong check sum", with(with(allNew, allCopies), {{"Vestrik.n00", flipped}}), nullptr, false},
    };
}

// The installation with a pending lockout of a minute, and the forged
// files beside it.
void layForged(const Forged& f) {
    emptyDirectoryForTest();
    // The lockout time is 5 minutes and one minute is pending. The pending minute is what the test
    // follows: it has to survive the remains of the change and then run.
    install("760", {"1", "3", "1", "9", "14", ""}, "05", "01");
    for (const auto& file : f.files) writeFile(file.first, file.second);
    if (f.directory != nullptr) std::filesystem::create_directory(f.directory);
    if (f.passwordReadOnly) {
        ASSERT_EQ(::chmod("Vestrik.001", 0444), 0);
    }
}

// The names with their contents, and a fixed word for a directory. Comparing two such maps finds a
// changed byte as well as a file added, deleted or renamed.
std::map<std::string, std::string> filesHere() {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator("."))
        m[e.path().filename().string()] = e.is_directory() ? "<directory>" : readFile(e.path().filename().string());
    return m;
}

}  // namespace

TEST_F(SetupRun, MarksThatDoNotFitTheFilesChangeNothingInTheToolOrTheLock) {
    const std::string notice = "Reste einer Einrichtung passen nicht zu den Dateien: nichts geändert.";  // the screen's UTF-8
    for (const Forged& f : forgedStates()) {
        // The repair itself.
        layForged(f);
        auto before = filesHere();
        ChangeOutcome outcome;
        EXPECT_EQ(completeOrUndoInterruptedChange(outcome), 0) << f.what;
        EXPECT_EQ(outcome, ChangeOutcome::mismatch) << f.what;
        EXPECT_EQ(filesHere(), before) << f.what;

        // The tool: --show and a change report it, tell how to clear it,
        // and change nothing.
        for (const char* command : {"--show", "--keep-password"}) {
            layForged(f);
            fake::reset();
            EXPECT_EQ(run({command}), 1) << f.what << " " << command;
            EXPECT_EQ(filesHere(), before) << f.what << " " << command;
            EXPECT_NE(fake::err.find("passen nicht zu Vestrik.001"), std::string::npos) << f.what << fake::err;
            EXPECT_NE(fake::err.find(toCp437("die Reste löschen")), std::string::npos) << f.what << fake::err;
        }

        // The lock says so in one line, waits for Enter, and goes on with
        // the installed files: the pending lockout runs, the password is
        // the installed one.
        layForged(f);
        sim::reset();
        sim::pushKeys("\r");
        sim::pushKeys("x\r");
        std::string atFirstKey;
        bool lockoutShown = false;
        sim::setObserver([&](sim::Event e, uint32_t) {
            if (e == sim::Event::KeyRead && atFirstKey.empty()) atFirstKey = sim::screenText();
            if (!lockoutShown && e == sim::Event::ClockRead)
                lockoutShown = sim::screenText().find("ausgeschaltet") != std::string::npos;
        });
        sim::ProgramEnded ended = sim::runProgram();
        sim::setObserver(nullptr);
        EXPECT_NE(atFirstKey.find(notice), std::string::npos) << f.what << atFirstKey;
        EXPECT_TRUE(lockoutShown) << f.what;
        EXPECT_EQ(ended.ending, sim::Ending::Exit) << f.what;
        // A read-only password file stops the lock with 5 when it is read,
        // after the lockout, as it does without any mark.
        EXPECT_EQ(ended.code, f.passwordReadOnly ? 5 : 0) << f.what;
        auto after = filesHere();
        before.erase("Vestrik.003");  // the lockout ran: nothing pending now
        after.erase("Vestrik.003");
        after.erase("Logbuch.log");
        after.erase("Vestrik.004");
        EXPECT_EQ(after, before) << f.what;
        EXPECT_EQ(readFile("Vestrik.003"), bytes({2, '0', '5', 2, '0', '0'})) << f.what;
        if (f.passwordReadOnly) ::chmod("Vestrik.001", 0644);
    }
}

// --- symbolic links ------------------------------------------------------------------------------

// A change makes no symbolic link and writes through none. A link under
// the name of a work file or of one of the three files, leading nowhere or
// to a file elsewhere, is refused by its name before anything is written;
// the link and what it leads to stay as they were. The lock takes a link
// among the work files for remains that are not a change's, says so, and
// goes on with the installed files.
TEST_F(SetupRun, NothingIsWrittenThroughASymbolicLinkNorIsOneReplaced) {
    const std::string installed[] = {record("760", 255), settingsBytes({"1", "3", "1", "9", "14", ""}),
                                     bytes({2, '0', '0', 2, '0', '0'})};
    const std::string notice = "Reste einer Einrichtung passen nicht zu den Dateien: nichts geändert.";
    for (const char* name : {"Vestrik.n01", "Vestrik.n02", "Vestrik.n03", "Vestrik.o01", "Vestrik.o02",
                             "Vestrik.o03", "Vestrik.m00", "VESTRIK.N01", "Vestrik.001", "Vestrik.002",
                             "Vestrik.003"}) {
        int file = name[8] == '0' ? name[10] - '1' : -1;  // one of the three files, or a work file
        for (bool leadsNowhere : {true, false}) {
            SCOPED_TRACE(std::string(name) + (leadsNowhere ? " leading nowhere" : " leading to a file"));
            const std::string target = leadsNowhere ? "outside/nothing" : "outside/file";
            // A file the link leads to: the installed file moved there, or one of its own.
            const std::string targetBytes = file >= 0 ? installed[file] : "not a change's";
            const std::vector<std::string> commands[] = {{"--password-stdin"}, {"--keep-password", "--attempts", "1"},
                                                         {"--show"}, {}};
            for (const std::vector<std::string>& command : commands) {
                bool lock = command.empty();
                if (file >= 0 && (lock || command[0] == "--show")) continue;  // they read through it
                emptyDirectoryForTest();
                fake::reset();
                install("760", {"1", "3", "1", "9", "14", ""}, "00", "00");
                ASSERT_EQ(mkdir("outside", 0755), 0);
                if (!leadsNowhere) writeFile(target, targetBytes);
                if (file >= 0) {
                    ASSERT_EQ(::unlink(name), 0);
                }
                ASSERT_EQ(::symlink(target.c_str(), name), 0);
                int status = -1;
                std::string atFirstKey;
                if (lock) {
                    sim::reset();
                    sim::pushKeys("\r");  // the Enter after the notice
                    sim::pushKeys("x\r");
                    sim::setObserver([&](sim::Event e, uint32_t) {
                        if (e == sim::Event::KeyRead && atFirstKey.empty()) atFirstKey = sim::screenText();
                    });
                    sim::ProgramEnded ended = sim::runProgram();
                    sim::setObserver(nullptr);
                    EXPECT_NE(atFirstKey.find(notice), std::string::npos) << atFirstKey;
                    EXPECT_EQ(ended.code, 0);
                } else {
                    status = runWithLine(command, "abc");
                    EXPECT_EQ(status, 1) << command[0];
                    // The name as the tool spells it, whatever the case of the entry.
                    std::string spelt = "Vestrik." + std::string(name + 8, 3);
                    spelt[8] = static_cast<char>(tolower(spelt[8]));
                    EXPECT_NE(joinedLines(fake::err).find(spelt + " ist eine symbolische " + toCp437("Verknüpfung")),
                              std::string::npos)
                        << command[0] << fake::err;
                }
                char led[64] = {};
                EXPECT_EQ(::readlink(name, led, sizeof led - 1), static_cast<ssize_t>(target.size()));
                EXPECT_EQ(std::string(led), target);
                if (leadsNowhere) {
                    EXPECT_FALSE(present(target.c_str()));
                } else {
                    EXPECT_EQ(readFile(target), targetBytes);
                }
                for (int i = 0; i < 3; ++i) {
                    std::string installedName = "Vestrik.00" + std::to_string(i + 1);
                    if (i == file) continue;
                    EXPECT_EQ(readFile(installedName), installed[i]) << installedName;
                }
                for (const char* work : {"Vestrik.n00", "Vestrik.n01", "Vestrik.n02", "Vestrik.n03", "Vestrik.o00",
                                         "Vestrik.o01", "Vestrik.o02", "Vestrik.o03", "Vestrik.m00"}) {
                    if (strcmp(work, name) == 0) continue;
                    EXPECT_FALSE(present(work)) << work;
                }
            }
        }
    }
}

// --- help, version, permissions, error texts, spelling ---------------------------------------

namespace {

// Cuts the text at CR LF. A line end at the very end gives no further empty line, so the number of
// lines is the number of rows on the screen.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> namesHere() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    // A directory is read in no fixed order; sorting makes two lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

const char* const everyOption[] = {"--password-stdin", "--keep-password", "--empty-password", "--attempts", "--review",
                                   "--echo",           "--banner-color",  "--prompt-color", "--lockout",
                                   "--dir",            "--show",          "--help",       "--version"};

}  // namespace

// Esc as the first key of an entry, also after Backspace and in the
// repeat, leaves the tool; later in an entry it is a key of the password.
TEST_F(SetupRun, EscAsTheFirstKeyOfAnEntryLeavesAndLaterIsAPasswordKey) {
    // Esc comes as the very first key, after Backspace has begun the entry again, and as the first
    // key of the repeat. The literals are split behind "\x1b" since the letters a, b and c are
    // hexadecimal digits and would join the escape.
    for (const char* keys : {"\x1b" "abc\rabc\r", "xy\b\x1b" "abc\r", "abc\r\x1b" "abc\r"}) {
        fake::reset();
        EXPECT_EQ(runAtTerminal({}, keys), 2) << keys;
        EXPECT_EQ(fake::err, "Abgebrochen mit Esc: nichts geschrieben.\r\n");
        EXPECT_TRUE(namesHere().empty());
    }
    fake::reset();
    EXPECT_EQ(runAtTerminal({}, "a\x1b\ra\x1b\r"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record("044" + codeOf("\x1b"), 255));
    // A password that begins with Esc comes from standard input.
    fake::reset();
    EXPECT_EQ(runWithLine({"--password-stdin"}, "\x1b" "ab"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(codeOf("\x1b" "ab"), 255));
}

// An empty password is written only when it is asked for explicitly.
TEST_F(SetupRun, AnEmptyPasswordOnlyWithTheOptionOrTheAnswerJ) {
    struct Case {
        std::vector<std::string> args;
        bool terminal;
        std::string input;  // the keys, or the line of standard input
        int status;
    };
    // --empty-password permits an empty line but does not force one: with "abc" on standard input
    // that password is written. At the terminal an empty entry leads to a question that takes J or
    // j; n, Enter, Esc and the end of the keys leave nothing written. The option on its own asks
    // for no entry at all.
    const Case cases[] = {
        {{"--password-stdin"}, false, "", 2},
        {{"--password-stdin", "--empty-password"}, false, "", 0},
        {{"--password-stdin", "--empty-password"}, false, "abc", 0},
        {{"--empty-password"}, false, "", 0},
        {{"--empty-password"}, true, "", 0},
        {{}, true, "\rJ", 0},
        {{}, true, "\rj", 0},
        {{}, true, "\rn", 2},
        {{}, true, "\r\r", 2},
        {{}, true, "\r\x1b", 2},
        {{}, true, "\r", 2},
    };
    for (const Case& c : cases) {
        emptyDirectoryForTest();
        fake::reset();
        std::string what = std::to_string(c.args.size()) + " options, input \"" + c.input + "\"";
        int status = c.terminal ? runAtTerminal(c.args, c.input) : runWithLine(c.args, c.input);
        EXPECT_EQ(status, c.status) << what << "\n" << fake::err;
        if (c.status != 0) {
            EXPECT_TRUE(namesHere().empty()) << what;
            continue;
        }
        EXPECT_EQ(readFile("Vestrik.001"), record(c.input == "abc" ? abcCode : "", 255)) << what;
        // An empty password is not asked for a second time, since the option or the answer has
        // already confirmed it.
        EXPECT_EQ(fake::out.find("wiederholen"), std::string::npos) << what;
    }
    fake::reset();
    EXPECT_EQ(runWithLine({"--password-stdin"}, ""), 2);
    EXPECT_EQ(fake::err, toCp437("Die Zeile ist leer. Ein leeres Paßwort (Enter allein öffnet die Sperre) nur mit\r\n"
                                 "--empty-password.\r\n"
                                 "Nichts geschrieben. Hilfe: vestrik-setup --help\r\n"));
    fake::reset();
    EXPECT_EQ(runAtTerminal({}, "\rn"), 2);
    EXPECT_NE(fake::out.find(toCp437("Wirklich leer lassen? (J/N) ")), std::string::npos) << fake::out;
    EXPECT_EQ(fake::err, "Kein leeres Pa\xe1wort: nichts geschrieben.\r\n");
}

TEST_F(SetupRun, OnDosEachPageOfTheHelpFitsTheScreenAndNamesVsetup) {
    std::string both;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/?"}, {"/?", "2"}, {"--help", "1"}, {"-h", "2"}}) {
        fake::reset();
        fake::dos = true;
        EXPECT_EQ(run(args), 0) << args[0];
        // The screen has 25 rows; with the command line above and the prompt below, 23 are left
        // for a page. The lines may have 79 characters, since one of 80 could move the cursor to
        // the next row and cost a row more.
        std::vector<std::string> lines = linesOf(fake::out);
        // The command line above and the prompt below take the other two rows.
        EXPECT_LE(lines.size(), 23u) << args[0] << "\n" << fake::out;
        EXPECT_GT(lines.size(), 15u) << args[0];
        for (const auto& l : lines) EXPECT_LE(l.size(), 79u) << l;
        EXPECT_EQ(fake::out.find("vestrik-setup"), std::string::npos) << fake::out;
        if (args.size() == 1) {
            EXPECT_EQ(lines[2], "Aufruf: VSETUP [Angaben]");
            EXPECT_EQ(lines.back().rfind("Weiter: VSETUP /? 2", 0), 0u) << lines.back();
        }
        // Collects the first page from the call without a number and the second from the calls
        // with 2. An option may stand on either page, so the names are looked for in both
        // together.
        if (args.size() == 1 || args[1] == "2") both += fake::out;
    }
    for (const char* option : everyOption) EXPECT_NE(both.find(option), std::string::npos) << option;
    EXPECT_NE(both.find("(VSETUP --password-stdin < DATEI)"), std::string::npos);
    EXPECT_TRUE(namesHere().empty());
}

TEST_F(SetupRun, OnLinuxTheHelpIsWholeAndNamesVestrikSetup) {
    EXPECT_EQ(run({"--help"}), 0);
    for (const char* option : everyOption) EXPECT_NE(fake::out.find(option), std::string::npos) << option;
    EXPECT_NE(fake::out.find("Aufruf: vestrik-setup [Angaben]\r\n"), std::string::npos);
    EXPECT_EQ(fake::out.find("VSETUP"), std::string::npos) << fake::out;
    EXPECT_EQ(fake::out.find("Weiter:"), std::string::npos);
    for (const auto& l : linesOf(fake::out)) EXPECT_LE(l.size(), 79u) << l;
}

TEST_F(SetupRun, VersionPrintsTheVersionAndTouchesNoFile) {
    // Even a change cut off stays as it is: --version reads and writes nothing.
    install("760", {"1", "3", "1", "9", "14", ""}, "00", "00");
    writeFile("Vestrik.n01", record(abcCode, 255));
    // An empty mark that fits nothing: a run that looked for interrupted changes would report it,
    // so the empty error output below also shows that no such search took place.
    writeFile("Vestrik.n00", "");
    std::vector<std::string> before = namesHere();
    std::string old1 = readFile("Vestrik.001");
    for (bool dos : {false, true}) {
        fake::reset();
        fake::dos = dos;
        EXPECT_EQ(run({"--version"}), 0);
        EXPECT_EQ(fake::out, std::string(dos ? "VSETUP" : "vestrik-setup") + " (Vestrik 3.40)\r\n" +
                                 toCp437("Copyright (c) 2026 die Entwickler von Vestrik. Lizenz: MIT, ohne Gewähr.\r\n"));
        EXPECT_EQ(fake::err, "");
    }
    EXPECT_EQ(namesHere(), before);
    EXPECT_EQ(readFile("Vestrik.001"), old1);
}

TEST_F(SetupRun, ThePasswordFileIsTheOwnersAloneAndReplacedFilesKeepTheirMode) {
    ::umask(022);
    ASSERT_EQ(runWithLine({"--password-stdin"}, "abc"), 0);
    struct stat st;
    ASSERT_EQ(::stat("Vestrik.001", &st), 0);
    // With this umask an ordinary new file gets 0644, as the settings file does. The password file
    // is created narrower, readable and writable for its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat("Vestrik.002", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Modes chosen to differ from those of new files. The tool puts new files in the place of the
    // old ones, so the mode has to be carried over on purpose; otherwise these would come back as
    // 0600 and 0644.
    ASSERT_EQ(::chmod("Vestrik.001", 0640), 0);
    ASSERT_EQ(::chmod("Vestrik.003", 0660), 0);
    fake::reset();
    ASSERT_EQ(run({"--keep-password", "--attempts", "2"}), 0);
    ASSERT_EQ(::stat("Vestrik.001", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat("Vestrik.003", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    expectNoWorkFiles();
}

// Errors are told by their DOS number and its German meaning, never in the
// system's English words.
TEST_F(SetupRun, ErrorsAreShownWithTheGermanMeaningOfTheirNumber) {
    writeFile("plain", "x");
    EXPECT_EQ(run({"--dir", "plain/sub", "--show"}), 1);
    EXPECT_EQ(fake::err, "Verzeichnis \"plain/sub\": Fehler 3 (Pfad nicht gefunden)\r\n");
    fake::reset();
    EXPECT_EQ(run({"--dir", "missing", "--show"}), 1);
    EXPECT_EQ(fake::err, "Verzeichnis \"missing\": Fehler 3 (Pfad nicht gefunden)\r\n");
    // A file is no directory, and the message says so.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dir", "plain", "--show"}, {"--dir", "plain", "--password-stdin"}}) {
        fake::reset();
        EXPECT_EQ(runWithLine(args, "abc"), 1);
        EXPECT_EQ(flowing(fake::err), "\"plain\" ist eine Datei, kein Verzeichnis: --dir nennt das Verzeichnis, in dem "
                                      "Vestrik.001, Vestrik.002 und Vestrik.003 liegen.");
        EXPECT_EQ(readFile("plain"), "x");
    }
    fake::reset();
    fileFaults::fillDisk(100);  // the 256-byte password record does not fit
    EXPECT_EQ(runWithLine({"--password-stdin"}, "abc"), 1);
    EXPECT_EQ(flowing(fake::err), flowing(toCp437("Verzeichnis \"" + scratch + "\": Fehler 101 (Schreibfehler: "
                                                  "Datenträger voll) beim Schreiben von Vestrik.n01.\r\n"
                                                  "Nichts geschrieben.\r\n")));
    expectNoWorkFiles();
}


// A file that cannot be made, written or put in place: the message names
// the directory (as --dir gives it, else the current one), the error and
// what was tried; it speaks of the earlier files only where there were
// some. Nothing is changed.
TEST_F(SetupRun, AFailedWriteNamesTheDirectoryAndWhatWasTried) {
    struct Case {
        const char* what;
        const char* tried;  // the end of the first line
        int failingRename;
        bool sizeLimit;
    } cases[] = {
        {"a new file that cannot be made", "Fehler 5 (Zugriff verweigert) beim Anlegen von Vestrik.n01.", -1, false},
        {"a new file that cannot be written", "Fehler 101 (Schreibfehler: Datenträger voll) beim Schreiben von Vestrik.n01.",
         -1, true},
        {"a file that cannot be put in place", "Fehler 5 (Zugriff verweigert) beim Ersetzen von Vestrik.002.", 2, false},
    };
    ASSERT_EQ(mkdir("inner", 0755), 0);
    for (const Case& c : cases) {
        for (bool earlier : {false, true}) {
            for (bool given : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (earlier ? ", an installation there" : ", none there") +
                             (given ? ", --dir" : ""));
                ASSERT_EQ(chdir((scratch + "/inner").c_str()), 0);
                emptyDirectoryForTest();
                if (earlier) install("777", {"1", "3", "1", "9", "14", ""}, "33", "00");
                std::map<std::string, std::string> before = filesHere();
                if (c.failingRename < 0 && !c.sizeLimit) {
                    ASSERT_EQ(mkdir("Vestrik.n01", 0755), 0);
                }
                if (given) {
                    ASSERT_EQ(chdir(scratch.c_str()), 0);
                }
                fake::reset();
                std::vector<std::string> args = {"--password-stdin"};
                if (given) args = {"--dir", "inner", "--password-stdin"};
                int status;
                {
                    AlmostFullDisk full(c.sizeLimit);
                    FailingRename failing(c.failingRename);
                    status = runWithLine(args, "abc");
                }
                EXPECT_EQ(status, 1);
                std::string named = given ? "inner" : scratch + "/inner";
                EXPECT_EQ(flowing(fake::err),
                          flowing(toCp437("Verzeichnis \"" + named + "\": " + c.tried + "\r\n" +
                                          (earlier ? "Nichts geändert: die bisherigen Dateien gelten weiter.\r\n"
                                                   : "Nichts geschrieben.\r\n"))));
                ASSERT_EQ(chdir((scratch + "/inner").c_str()), 0);
                std::filesystem::remove("Vestrik.n01");
                EXPECT_EQ(filesHere(), before);
            }
        }
    }
}

// The tool's own texts are in the lock's spelling (ß after a long vowel and
// at the end of a word or syllable): no form of the newer spelling is left.
TEST(SetupTexts, OneSpellingThroughout) {
    const char* const newer[] = {"lässt", "passt", "muss", "dass", "müsst", "Schluss", "gewiss", "bisschen",
                                 "Anlass", "gemäss", "Passwort", "Ausschluss"};
    std::vector<std::string> files = {std::string(VESTRIK_SOURCE_DIR) + "/src/control/configuration_change.cpp"};
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VESTRIK_SOURCE_DIR) + "/tools/setup"))
        if (entry.path().extension() == ".cpp") files.push_back(entry.path().string());
    // Makes sure that the sources were found. With a wrong or empty directory the loops below
    // would check next to nothing and the test would pass.
    ASSERT_GT(files.size(), 6u);
    for (const std::string& file : files) {
        std::string text = readFile(file);
        ASSERT_FALSE(text.empty()) << file;
        // Only the texts in quotes: identifiers and comments are English.
        std::string quoted;
        bool in = false;
        for (size_t i = 0; i < text.size(); ++i) {
            // Three cases in this order: the character literal of a quote is stepped over, a quote
            // without a backslash before it begins or ends a text, and characters inside a text
            // are collected. Taken for a quote, the literal would swap inside and outside for the
            // rest of the file.
            if (text.compare(i, 3, "'\"'") == 0) i += 2;  // the character literal of a quote
            else if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) in = !in;
            else if (in) quoted += text[i];
        }
        for (const char* w : newer) EXPECT_EQ(quoted.find(w), std::string::npos) << file << ": " << w;
    }
}

// --- the hashed form ---------------------------------------------------------------------------

namespace {

// The fields of a hashed Vestrik.001, checked: one 256-byte record whose
// text decodes, and whose hash is the derivation of `code` from its own
// salt and count.
HashedPassword expectHashedFile(const std::string& code, uint32_t iterations) {
    std::string file = readFile("Vestrik.001");
    // Set to zero, so that a file of the wrong size gives the caller defined fields back after the
    // failed check.
    HashedPassword fields{};
    EXPECT_EQ(file.size(), 256u);
    if (file.size() != 256u) return fields;
    std::string text = file.substr(1, static_cast<uint8_t>(file[0]));
    EXPECT_EQ(decodePasswordForm(viewOf(text), fields), PasswordForm::hashed) << text;
    EXPECT_EQ(fields.iterations, iterations);
    uint8_t hash[32];
    // Derives the hash again from the digits of the key codes, not from the keys themselves, with
    // the salt and the count found in the file. This is why codes already stored can be turned
    // into a hash without the password being typed.
    pbkdf2Sha256(reinterpret_cast<const uint8_t*>(code.data()), static_cast<uint16_t>(code.size()), fields.salt, 16,
                 fields.iterations, hash, 32);
    EXPECT_TRUE(std::equal(hash, hash + 32, fields.hash)) << text;
    // Neither the password nor its codes are in the file.
    EXPECT_EQ(file.find(code), std::string::npos);
    return fields;
}

std::string storedText() {
    std::string file = readFile("Vestrik.001");
    return file.substr(1, static_cast<uint8_t>(file[0]));
}

// Asks the lock's own comparison with the entry on one side and the text of Vestrik.001 on the
// other. It works for both forms of the file, since passwordAccepted gets the stored text as it
// is.
bool opens(const std::string& keys) {
    PasswordCode entered = passwordCode(codeOf(keys)), stored = passwordCode(storedText());
    return passwordAccepted(entered, stored);
}

}  // namespace

TEST(SetupOptions, StoreAndIterations) {
    SetupOptions o;
    // The largest count that is accepted; 1000001 is refused below. --iterations without --store
    // passes the parser too, because it depends on the installation whether the password is kept
    // as a hash.
    EXPECT_EQ(parse({"--store", "hashed", "--iterations", "1000000"}, o), "");
    EXPECT_TRUE(o.store.formGiven && o.store.hashed && o.store.iterationsGiven);
    EXPECT_EQ(o.store.iterations, 1000000u);
    EXPECT_EQ(parse({"--store=CODES"}, o), "");
    EXPECT_TRUE(o.store.formGiven && !o.store.hashed);
    EXPECT_EQ(parse({}, o), "");
    EXPECT_FALSE(o.store.formGiven || o.store.iterationsGiven);

    struct Case {
        std::vector<std::string> args;
        const char* message;  // UTF-8
    } cases[] = {
        {{"--store", "hash"}, "--store: \"hash\" ist kein erlaubter Wert; erlaubt sind codes oder hashed."},
        {{"--iterations", "0"}, "--iterations: \"0\" ist kein erlaubter Wert; erlaubt sind 1 bis 1000000 Durchläufe."},
        {{"--iterations", "1000001"},
         "--iterations: \"1000001\" ist kein erlaubter Wert; erlaubt sind 1 bis 1000000 Durchläufe."},
        {{"--iterations", "1e3"}, "--iterations: \"1e3\" ist kein erlaubter Wert; erlaubt sind 1 bis 1000000 Durchläufe."},
        {{"--store"}, "--store verlangt einen Wert."},
        {{"--store", "codes", "--iterations", "5"}, "--iterations gilt nur für --store hashed."},
        {{"--store", "codes", "--store", "hashed"}, "Doppelte Angabe \"--store\"."},
        {{"--show", "--store", "hashed"}, "--show zeigt nur an; es geht nur mit --dir zusammen."},
        {{"--show", "--iterations", "5"}, "--show zeigt nur an; es geht nur mit --dir zusammen."},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.args, o), toCp437(c.message)) << c.args[0];
}

TEST_F(SetupRun, AHashedInstallationHoldsNeitherThePasswordNorItsCodes) {
    ASSERT_EQ(runWithLine({"--password-stdin", "--store", "hashed", "--iterations", "3"}, "abc"), 0) << fake::err;
    HashedPassword first = expectHashedFile(abcCode, 3);
    EXPECT_EQ(readFile("Vestrik.002"), defaultSettings);
    EXPECT_EQ(readFile("Vestrik.003"), defaultLockout);
    EXPECT_TRUE(opens("abc"));
    EXPECT_FALSE(opens("abd"));
    EXPECT_FALSE(opens("ABC"));
    EXPECT_FALSE(opens(""));
    // A second installation of the same password gets another salt.
    fake::reset();
    ASSERT_EQ(runWithLine({"--password-stdin", "--store", "hashed", "--iterations", "3"}, "abc"), 0) << fake::err;
    // The same password and the same count: only the salt drawn for each run makes the two files
    // differ. With equal salts the hashes would be equal as well and show that two installations
    // share a password.
    HashedPassword second = expectHashedFile(abcCode, 3);
    EXPECT_FALSE(std::equal(first.salt, first.salt + 16, second.salt));
    EXPECT_FALSE(std::equal(first.hash, first.hash + 32, second.hash));
}

TEST_F(SetupRun, HashedCharactersThatShareACodeStayInterchangeable) {
    // 176 and 177 (the two light shades) share a code.
    ASSERT_EQ(runWithLine({"--password-stdin", "--store", "hashed", "--iterations", "2"}, "x\xB0y"), 0) << fake::err;
    // The hash is made from the codes, so characters with one code stay interchangeable as they
    // are in the codes form. 178 has another code and is refused.
    EXPECT_TRUE(opens("x\xB0y"));
    EXPECT_TRUE(opens("x\xB1y"));
    EXPECT_FALSE(opens("x\xB2y"));
}

TEST_F(SetupRun, TheHostsDefaultCountIsTheOneOfA386) {
    ASSERT_EQ(runWithLine({"--password-stdin", "--store", "hashed"}, "abc"), 0) << fake::err;
    expectHashedFile(abcCode, iterationsForA386);
    // The form stays hashed when a new password comes without --store.
    fake::reset();
    ASSERT_EQ(runWithLine({"--password-stdin", "--iterations", "4"}, "xyz"), 0) << fake::err;
    expectHashedFile(codeOf("xyz"), 4);
    fake::reset();
    // The form is taken over from the installation, the count is not: after the run with 4 a new
    // password without --iterations gets the default again.
    ASSERT_EQ(runWithLine({"--password-stdin"}, "xyz"), 0) << fake::err;
    expectHashedFile(codeOf("xyz"), iterationsForA386);
    // --store codes goes back to the codes form with a new password.
    fake::reset();
    ASSERT_EQ(runWithLine({"--password-stdin", "--store", "codes"}, "abc"), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
}

TEST_F(SetupRun, KeepPasswordKeepsAHashAndConvertsCodes) {
    install(abcCode, {"1", "1", "1", "9", "14", ""}, "05", "00");
    // Codes kept as codes: the file as it was.
    ASSERT_EQ(run({"--keep-password", "--attempts", "2"}), 0) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
    // Codes turned into a hash: the stored codes are what is hashed.
    fake::reset();
    // No password is typed here. What becomes a hash is the stored text of codes, and "abc" opens
    // the lock afterwards because an entry is turned into the same codes before it is compared.
    ASSERT_EQ(run({"--keep-password", "--store", "hashed", "--iterations", "2"}), 0) << fake::err;
    expectHashedFile(abcCode, 2);
    EXPECT_TRUE(opens("abc"));
    // A hash kept: byte for byte, also with the form named.
    std::string hashed = readFile("Vestrik.001");
    // Naming the form that is already there changes nothing. The text has to stay byte for byte,
    // since a new salt or count would need the codes, and these are no longer in the file.
    for (std::vector<std::string> args : {std::vector<std::string>{"--keep-password", "--attempts", "3"},
                                          std::vector<std::string>{"--keep-password", "--store", "hashed"}}) {
        fake::reset();
        ASSERT_EQ(run(args), 0) << fake::err;
        EXPECT_EQ(readFile("Vestrik.001"), hashed) << args.back();
        EXPECT_EQ(fake::err.find("Hinweis"), std::string::npos) << fake::err;
    }
}

TEST_F(SetupRun, AHashCannotBeTurnedBackIntoCodesNorGivenANewCount) {
    ASSERT_EQ(runWithLine({"--password-stdin", "--store", "hashed", "--iterations", "2"}, "abc"), 0) << fake::err;
    std::string old1 = readFile("Vestrik.001"), old2 = readFile("Vestrik.002");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--keep-password", "--store", "codes"}, "--store codes mit --keep-password geht nicht"},
        {{"--keep-password", "--iterations", "9", "--attempts", "1"}, "--iterations mit --keep-password geht nicht"},
    };
    for (const Case& c : cases) {
        fake::reset();
        EXPECT_EQ(run(c.args), 2) << c.args[1];
        EXPECT_NE(fake::err.find(toCp437(c.says)), std::string::npos) << fake::err;
        EXPECT_EQ(readFile("Vestrik.001"), old1);
        EXPECT_EQ(readFile("Vestrik.002"), old2);
    }
    // --iterations with a codes installation and no --store: refused before
    // the password is asked for.
    install(abcCode, {"1", "1", "1", "9", "14", ""}, "05", "00");
    fake::reset();
    // The installation stores codes and no form was named, so a count has nothing to apply to. The
    // message points to --store hashed, and the old password stays.
    EXPECT_EQ(runWithLine({"--password-stdin", "--iterations", "5"}, "abc"), 2);
    EXPECT_NE(fake::err.find("--store hashed"), std::string::npos) << fake::err;
    EXPECT_EQ(readFile("Vestrik.001"), record(abcCode, 255));
}

// No step turns a password that no entry can open into one that --show
// reports as good. Hashing kept codes that no entry produces is refused
// (exit 1, nothing written): the hash would look whole. Every other way
// keeps the record as it was, still shown as damaged.
TEST_F(SetupRun, APasswordNoEntryCanOpenIsNeverMadeToLookWhole) {
    const char* const codesShown = "beschädigt (keine Eingabe paßt dazu)";
    const char* const hashShown = "beschädigt (Hash unlesbar, keine Eingabe paßt)";
    const std::string damagedHash = "#1:0:000102030405060708090a0b0c0d0e0f:00";
    struct Case {
        std::string stored;
        std::vector<std::string> args;
        int status;
        const char* shown;  // what --show says of the password before and after
    } cases[] = {
        {"12", {"--keep-password", "--store", "hashed"}, 1, codesShown},
        {"12", {"--keep-password", "--store", "hashed", "--iterations", "2", "--attempts", "1"}, 1, codesShown},
        {"044x", {"--keep-password", "--store", "hashed"}, 1, codesShown},
        {"12", {"--keep-password", "--attempts", "1"}, 0, codesShown},
        {"12", {"--keep-password", "--store", "codes", "--lockout", "9"}, 0, codesShown},
        {damagedHash, {"--keep-password", "--store", "hashed"}, 0, hashShown},
        {damagedHash, {"--keep-password", "--attempts", "1"}, 0, hashShown},
        {damagedHash, {"--keep-password", "--store", "codes"}, 2, hashShown},
        {damagedHash, {"--keep-password", "--iterations", "3"}, 2, hashShown},
    };
    const std::string shownLine = "Paßwort:                      ";
    for (const Case& c : cases) {
        std::string label = c.stored;
        for (const std::string& a : c.args) label += " " + a;
        SCOPED_TRACE(label);
        install(c.stored, {"1", "3", "1", "9", "14", ""}, "05", "00");
        fake::reset();
        ASSERT_EQ(run({"--show"}), 0);
        EXPECT_EQ(fake::out.substr(0, fake::out.find('\r')), toCp437(shownLine + c.shown));
        std::string settings = readFile("Vestrik.002");

        fake::reset();
        EXPECT_EQ(run(c.args), c.status) << fake::err;
        EXPECT_EQ(readFile("Vestrik.001"), record(c.stored, 255));
        if (c.status != 0) {
            EXPECT_EQ(readFile("Vestrik.002"), settings);
        }
        if (c.status == 1) {
            EXPECT_NE(joinedLines(fake::err).find(toCp437("Das behaltene Paßwort ist beschädigt (keine Eingabe paßt "
                                                          "dazu); als Hash sähe es heil aus")),
                      std::string::npos)
                << fake::err;
            EXPECT_NE(fake::err.find("Nichts geschrieben."), std::string::npos) << fake::err;
        }

        fake::reset();
        EXPECT_EQ(run({"--show"}), 0);
        EXPECT_EQ(fake::out.substr(0, fake::out.find('\r')), toCp437(shownLine + c.shown));
    }
}

TEST_F(SetupRun, ShowNamesTheHashedFormAndADamagedOne) {
    // The text of the hashed form: "#1", the count, the salt in 32 hexadecimal digits and the hash
    // in 64, parted by colons. --show needs the count alone and cannot tell whether a password
    // fits.
    install("#1:3:000102030405060708090a0b0c0d0e0f:"
            "29f409fa95a7e797fc62731f8b63b5a46ca568f06dfeb802559bd375d580654e",
            {"2", "3", "2", "12", "14", ""}, "07", "00");
    EXPECT_EQ(run({"--show"}), 0) << fake::err;
    EXPECT_EQ(fake::out.substr(0, fake::out.find('\r')),
              toCp437("Paßwort:                      Hash, 3 Durchläufe (--store hashed)"));
    // A count of 0, a text that ends after its first character, and another number behind "#".
    // Each is a whole record, so the file can be read and --show ends with 0; it is the text in it
    // that no entry can match.
    for (const char* damaged : {"#1:0:000102030405060708090a0b0c0d0e0f:00", "#", "#9:3:00:00"}) {
        writeFile("Vestrik.001", record(damaged, 255));
        fake::reset();
        EXPECT_EQ(run({"--show"}), 0) << fake::err;
        EXPECT_EQ(fake::out.substr(0, fake::out.find('\r')),
                  toCp437("Paßwort:                      beschädigt (Hash unlesbar, keine Eingabe paßt)"))
            << damaged;
        // Kept, it stays as it was, with a warning.
        fake::reset();
        // Keeping means leaving the record alone even when no password opens it. The run succeeds
        // so that other settings can still be changed, and the warning tells that a new password
        // is needed.
        EXPECT_EQ(run({"--keep-password"}), 0) << fake::err;
        EXPECT_EQ(readFile("Vestrik.001"), record(damaged, 255));
        EXPECT_NE(fake::err.find(toCp437("das behaltene Paßwort ist beschädigt")), std::string::npos) << fake::err;
    }
}

// --- the salt's pool and its seed file (VSETUP.COM) ----------------------------------------

namespace {

// The salt drawn after a PC offered `machine`, with the seed files as they
// lie; the seed file is renewed.
std::string drawSalt(const std::string& machine, uint16_t* error = nullptr) {
    addToSaltPool(machine.data(), static_cast<uint16_t>(machine.size()));
    addSeedFilesToPool();
    uint8_t salt[passwordSaltBytes];
    uint16_t drawn = drawSaltRenewingSeed(salt);
    if (error != nullptr) *error = drawn;
    return std::string(reinterpret_cast<const char*>(salt), sizeof salt);
}

// One PC, disk and run, as the DOS tool measures them: everything but the
// seed files is the same from draw to draw.
const std::string samePc = "serial 1234-ABCD, free 1200 clusters, ticks 00:12:34";

std::string seedFile() { return readFile(seedFileName); }

// What a PC without any seed file draws.
std::string saltWithoutSeed() {
    std::filesystem::create_directory("none");
    EXPECT_EQ(chdir("none"), 0);
    std::string salt = drawSalt(samePc);
    EXPECT_EQ(chdir(".."), 0);
    std::filesystem::remove_all("none");
    return salt;
}

}  // namespace

TEST_F(SetupRun, EachSaltRenewsTheSeedFileSoTheNextOneDiffers) {
    std::string first = drawSalt(samePc);
    std::string seed = seedFile();
    EXPECT_EQ(seed.size(), seedBytes);
    EXPECT_FALSE(present(newSeedFileName));
    // The seed is no copy of the salt, nor holds it.
    EXPECT_EQ(seed.find(first), std::string::npos);
    std::string second = drawSalt(samePc);
    EXPECT_NE(second, first);
    EXPECT_NE(seedFile(), seed);
    EXPECT_EQ(seedFile().find(second), std::string::npos);
    // The difference is the seed's: the same seed on the same PC gives the
    // same salt again.
    writeFile(seedFileName, seed);
    EXPECT_EQ(drawSalt(samePc), second);
}

TEST_F(SetupRun, AMissingOrDamagedSeedFileIsRenewedAndWhatItHeldCounts) {
    const std::string none = saltWithoutSeed();
    const std::string seed(seedBytes, 's');
    struct Case {
        const char* what;
        const char* seed;     // Vestrik.rnd, or none
        const char* newSeed;  // Vestrik.nrd, or none
        bool counts;          // the salt is not that of a PC without a seed
    } cases[] = {
        {"no seed file", nullptr, nullptr, false},
        {"an empty one", "", nullptr, false},
        {"a short one", "12345", nullptr, true},
        {"a long one", "0123456789abcdef0123456789abcdef0123456789abcdef", nullptr, true},
        {"only the new seed of a renewal cut off (DOS deleted the old one)", nullptr, seed.c_str(), true},
        {"the old seed and a new one of a renewal cut off", seed.c_str(), "new", true},
    };
    std::string salts[sizeof cases / sizeof cases[0]];
    int i = 0;
    for (const Case& c : cases) {
        emptyDirectoryForTest();
        if (c.seed) writeFile(seedFileName, c.seed);
        if (c.newSeed) writeFile(newSeedFileName, c.newSeed);
        std::string salt = drawSalt(samePc);
        EXPECT_EQ(seedFile().size(), seedBytes) << c.what;
        EXPECT_NE(seedFile(), c.seed ? c.seed : "") << c.what;
        EXPECT_FALSE(present(newSeedFileName)) << c.what;
        EXPECT_EQ(salt != none, c.counts) << c.what;
        salts[i++] = salt;
    }
    // The new seed of a renewal cut off counts beside the old one.
    EXPECT_NE(salts[5], salts[4]);
}

TEST_F(SetupRun, ASeedFileThatCannotBeRenewedEndsTheRunBeforeTheInstallationChanges) {
    install(abcCode, {"1", "1", "1", "9", "14", ""}, "05", "00");
    std::string files[] = {readFile("Vestrik.001"), readFile("Vestrik.002"), readFile("Vestrik.003")};
    std::filesystem::create_directory(seedFileName);
    uint16_t error = 0;
    drawSalt(samePc, &error);
    EXPECT_EQ(error, dosError::accessDenied);  // the run ends with it (test_salts: the message on DOS)
    EXPECT_EQ(readFile("Vestrik.001"), files[0]);
    EXPECT_EQ(readFile("Vestrik.002"), files[1]);
    EXPECT_EQ(readFile("Vestrik.003"), files[2]);
    EXPECT_FALSE(present(newSeedFileName));
}

// A renewal cut off at each of its file operations: the installation is as
// it was, and the next draw renews the seed from what the cut left, which
// always holds a seed (the old one or the new one).
TEST_F(SetupRun, ARenewalCutOffLeavesTheInstallationWholeAndLosesNoSeed) {
    const std::string none = saltWithoutSeed();
    install(abcCode, {"1", "1", "1", "9", "14", ""}, "05", "00");
    std::map<std::string, std::string> before;
    for (const char* name : {"Vestrik.001", "Vestrik.002", "Vestrik.003"}) before[name] = readFile(name);
    const std::string oldSeed(seedBytes, 'o');
    struct PlainFileCalls {
        ~PlainFileCalls() { cut::dosRename = cut::tearWrite = false; }
    } afterwards;
    for (bool dosRename : {false, true}) {
        for (bool tearWrite : {false, true}) {
            cut::dosRename = dosRename;
            cut::tearWrite = tearWrite;
            std::string how = std::string(dosRename ? "DOS renames" : "renames") + (tearWrite ? ", writes torn" : "");
            int cuts = 0;
            for (int limit = 0;; ++limit) {
                ASSERT_LT(limit, 20) << how << ": the renewal never got through";
                writeFile(seedFileName, oldSeed);
                std::filesystem::remove(newSeedFileName);
                int status;
                bool cutOff = runCutOff(
                    [] {
                        drawSalt(samePc);
                        return 0;
                    },
                    limit, status);
                std::string where = how + ", cut before operation " + std::to_string(limit);
                for (const auto& f : before) EXPECT_EQ(readFile(f.first), f.second) << where << ": " << f.first;
                if (!cutOff) {
                    EXPECT_EQ(status, 0) << where;
                    break;
                }
                ++cuts;
                EXPECT_NE(drawSalt(samePc), none) << where << ": the seed was lost";
                EXPECT_EQ(seedFile().size(), seedBytes) << where;
                EXPECT_FALSE(present(newSeedFileName)) << where;
            }
            EXPECT_GE(cuts, 3) << how;
        }
    }
}

// --- every message in lines of at most 79 columns -------------------------------------------

namespace {

// A path under `base` as long as a path the tool takes (1023 characters),
// of folders named by `letter`.
std::string longestPath(const std::string& base, char letter) {
    std::string path = base;
    while (path.size() < 1023) {
        size_t room = 1023 - path.size() - 1;
        path += "/" + std::string(room > 200 ? 200 : room, letter);
    }
    return path;
}

// The texts of the tool's sources: each string literal (pieces written one
// after the other joined), as the code page 437 text it gives.
std::vector<std::string> literalsOf(const std::string& source) {
    std::vector<std::string> found;
    std::string current;
    bool open = false;  // a literal is being joined
    for (size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (source.compare(i, 8, "#include") == 0 || source.compare(i, 13, "static_assert") == 0) {
            i = source.find('\n', i);
            continue;
        }
        if (c == '\'') {  // a character literal
            i = source.find('\'', i + (source[i + 1] == '\\' ? 2 : 1) + 1);
            continue;
        }
        if (c == '"') {
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\') {
                    ++i;
                    current += source[i] == 'r' ? '\r' : source[i] == 'n' ? '\n' : source[i];
                } else {
                    current += source[i];
                }
            }
            open = true;
            continue;
        }
        if (open && !isspace(static_cast<unsigned char>(c))) {
            found.push_back(fixture::cp437(current));
            current.clear();
            open = false;
        }
    }
    return found;
}

// Texts that no run below can bring out: without two file operations
// that fail in a row, a kernel without a random source, and the DOS salt's
// seed file, which is no part of the tool on Linux (test_salts brings out
// its message on the FreeDOS PC); their lines are put together as every
// other message is. And what is no message.
const char* const notBroughtOut[] = {
    "\nAchtung: die Änderung ist nur zum Teil geschehen; der nächste Aufruf, der die Dateien ändert, oder die "
    "Sperre führt sie zu Ende oder nimmt sie zurück.",
    "Die Zufallsquelle des Systems liefert kein Salz für den Hash.",
    " beim Erneuern von ",
    "0123456789ABCDEF",  // the digits of a byte shown in hexadecimal
};

}  // namespace

// Runs that together bring out every text of the tool, with the longest
// fields it can meet: the directory, named by --dir or the current one, as
// long as a path the tool takes; an option or value as long as an
// argument; a file size of ten digits, a count of rounds of seven. Every
// line the tool prints fits 79 columns, under both of its names (Linux,
// DOS: VSETUP, its help in pages, ATTRIB -R).
TEST_F(SetupRun, EveryMessageComesInLinesOfAtMost79Columns) {
    const std::string longest = longestPath(scratch, 'd'), missing = longestPath(scratch, 'm');
    ASSERT_EQ(longest.size(), 1023u);
    const std::string argument(1023 - 12, 'v');
    const std::string hashed1 = "#1:1:000102030405060708090a0b0c0d0e0f:" + std::string(64, '0');
    const std::string hashedMost = "#1:1000000:000102030405060708090a0b0c0d0e0f:" + std::string(64, '0');
    const std::vector<std::string> plain = {"1", "3", "1", "9", "14", ""};
    auto installed = [](const std::string& code, std::vector<std::string> settings, const std::string& duration,
                        const std::string& pending) {
        return [=] { install(code, settings, duration, pending); };
    };
    auto withFile = [](const std::string& name, const std::string& bytes) {
        return [=] {
            install(abcCode, {"1", "3", "1", "9", "14", ""}, "05", "00");
            writeFile(name, bytes);
        };
    };
    auto nothing = [] {};
    enum class In { nothing, line, raw, keys };
    struct Run {
        const char* what;
        std::function<void()> lay;  // what lies in the directory before
        std::vector<std::string> args;
        In in;
        std::string input;
        bool terminalLock;
        int failingRename = -1;  // FailingRename
        bool sizeLimit = false;  // a file-size limit of 100 bytes
    };
    std::vector<Run> runs = {
        {"the help", nothing, {"--help"}, In::nothing, "", false},
        {"the help's second page", nothing, {"/?", "2"}, In::nothing, "", false},
        {"the version", nothing, {"--version"}, In::nothing, "", false},
        {"an unknown option", nothing, {"--" + argument + "xxxxxxxxxx"}, In::nothing, "", false},
        {"no directory", nothing, {"--dir="}, In::nothing, "", false},
        {"twice", nothing, {"--echo", "none", "--echo=none"}, In::nothing, "", false},
        {"a value where none is taken", nothing, {"--show=" + argument}, In::nothing, "", false},
        {"no value", nothing, {"--attempts"}, In::nothing, "", false},
        {"no directory named", nothing, {"--dir"}, In::nothing, "", false},
        {"no count", nothing, {"--iterations"}, In::nothing, "", false},
        {"stdin and keep", nothing, {"--password-stdin", "--keep-password"}, In::nothing, "", false},
        {"empty and keep", nothing, {"--empty-password", "--keep-password"}, In::nothing, "", false},
        {"show and a setting", nothing, {"--show", "--attempts", "1"}, In::nothing, "", false},
        {"a form", nothing, {"--store", argument}, In::nothing, "", false},
        {"a count", nothing, {"--iterations", argument}, In::nothing, "", false},
        {"a count for codes", nothing, {"--store", "codes", "--iterations", "5"}, In::nothing, "", false},
        {"a count for an installation of codes", installed(abcCode, plain, "05", "00"),
         {"--password-stdin", "--iterations", "5"}, In::line, "abc", false},
        {"a hash kept as codes", installed(hashed1, plain, "05", "00"), {"--keep-password", "--store", "codes"},
         In::nothing, "", false},
        {"a hash kept with a new count", installed(hashed1, plain, "05", "00"),
         {"--keep-password", "--iterations", "3"}, In::nothing, "", false},
        {"no password source", nothing, {}, In::nothing, "", false},
        {"a missing directory", nothing, {"--dir", missing, "--show"}, In::nothing, "", false},
        {"a file for a directory", [missing] {
             std::filesystem::create_directories(std::filesystem::path(missing).parent_path());
             writeFile(missing, "x");
         },
         {"--dir", missing, "--show"}, In::nothing, "", false},
        {"a password typed twice, Backspace between", nothing, {}, In::keys, "xy\babc\rabc\r", false},
        {"an entry cut short", nothing, {}, In::keys, "abc\rab", false},
        {"Esc", nothing, {}, In::keys, "\x1b", false},
        {"an empty entry, not J", nothing, {}, In::keys, "\rn", false},
        {"two entries that differ, three times", nothing, {}, In::keys, "abc\rabd\rx\ry\rp\rq\r", false},
        {"22 keys", nothing, {}, In::keys, std::string(22, 'k') + "\r", false},
        {"character 31", nothing, {}, In::keys, "ab\x1f\r", false},
        {"Backspace in a line", nothing, {"--password-stdin"}, In::line, "ab\bc", false},
        {"Enter as a scan code", nothing, {"--password-stdin"}, In::line, std::string("\0\r", 2), false},
        {"character 127 for the terminal's lock", nothing, {"--password-stdin"}, In::line, "ab\x7f", true},
        {"character 0 for the terminal's lock", nothing, {"--password-stdin"}, In::line, std::string("\0\x01", 2),
         true},
        {"a byte 0 at the end", nothing, {"--password-stdin"}, In::raw, std::string("ab\0", 3), false},
        {"no character", nothing, {"--password-stdin"}, In::line, "a\xff", false},
        {"no line", nothing, {"--password-stdin"}, In::nothing, "", false},
        {"an empty line", nothing, {"--password-stdin"}, In::line, "", false},
        {"21 keys, written and shown", nothing, {"--password-stdin"}, In::line, std::string(21, 'b'), false},
        {"an empty password", nothing, {"--empty-password", "--banner-color", "9", "--prompt-color", "1"},
         In::nothing, "", false},
        {"a kept password no entry opens, colours 0, a lockout pending",
         installed("12", {"1", "2", "0", "x", "y", ""}, "05", "01"), {"--keep-password"}, In::nothing, "", false},
        {"a kept password never hashed", installed("12", plain, "05", "00"),
         {"--keep-password", "--store", "hashed"}, In::nothing, "", false},
        {"no password to keep", nothing, {"--keep-password"}, In::nothing, "", false},
        {"show: codes, settings as the tool writes them", installed(abcCode, {"2", "3", "2", "12", "01", ""}, "07", "07"),
         {"--show"}, In::nothing, "", false},
        {"show: texts the tool would not write", installed("12", {"7", "", "x", "9", "14", ""}, "5", "  "),
         {"--show"}, In::nothing, "", false},
        {"show: other values", installed("", {"1", "2", "1", "0", "15", ""}, "01", "01"), {"--show"}, In::nothing, "",
         false},
        {"show: a hash of one round, records unreadable", installed(hashed1, plain, "\x03" "05", "00"), {"--show"},
         In::nothing, "", false},
        {"show: the most rounds, a lockout of none", installed(hashedMost, plain, "00", "\x03" "05"), {"--show"},
         In::nothing, "", false},
        {"show: a damaged hash, an empty Vestrik.003", withFile("Vestrik.001", record("#1:0:00:00", 255)), {"--show"},
         In::nothing, "", false},
        {"show: nothing there", nothing, {"--show"}, In::nothing, "", false},
        {"show: an empty Vestrik.003", withFile("Vestrik.003", ""), {"--show"}, In::nothing, "", false},
        {"show: files cut short", [] {
             writeFile("Vestrik.001", record("12", 255).substr(0, 9));
             writeFile("Vestrik.002", record("1", 2));
             writeFile("Vestrik.003", bytes({2, '0'}));
         },
         {"--show"}, In::nothing, "", false},
        {"an empty Vestrik.003", withFile("Vestrik.003", ""), {"--password-stdin"}, In::line, "abc", false},
        {"a torn Vestrik.003 of a byte", withFile("Vestrik.003", "\x02"), {"--password-stdin"}, In::line, "abc",
         false},
        {"a torn Vestrik.003 of many", withFile("Vestrik.003", std::string(14, '\x02')), {"--password-stdin"},
         In::line, "abc", false},
        {"a torn Vestrik.003 of ten digits", [] {
             install(abcCode, {"1", "3", "1", "9", "14", ""}, "05", "00");
             ASSERT_EQ(::truncate("Vestrik.003", 4294967294LL), 0);
         },
         {"--password-stdin"}, In::line, "abc", false},
        {"a Vestrik.002 cut short", withFile("Vestrik.002", std::string(7, '\x01')), {"--password-stdin"}, In::line,
         "abc", false},
        {"a Vestrik.002 that cannot be read", [] {
             install(abcCode, {"1", "3", "1", "9", "14", ""}, "05", "00");
             fileFaults::inject({fileFaults::Operation::read, "Vestrik.002", dosError::failedOnCriticalError});
         },
         {"--password-stdin"}, In::line, "abc", false},
        {"a link in a file's place", [] {
             install(abcCode, {"1", "3", "1", "9", "14", ""}, "05", "00");
             ASSERT_EQ(::unlink("Vestrik.002"), 0);
             ASSERT_EQ(::symlink("elsewhere", "Vestrik.002"), 0);
         },
         {"--password-stdin"}, In::line, "abc", false},
        {"a read-only file", [] {
             install(abcCode, {"1", "3", "1", "9", "14", ""}, "05", "00");
             ASSERT_EQ(::chmod("Vestrik.001", 0444), 0);
         },
         {"--password-stdin"}, In::line, "abc", false},
        {"a directory in a file's place", [] { ASSERT_EQ(mkdir("Vestrik.002", 0755), 0); }, {"--password-stdin"},
         In::line, "abc", false},
        {"a link among the change's files", [] {
             install(abcCode, {"1", "3", "1", "9", "14", ""}, "05", "00");
             ASSERT_EQ(::symlink("elsewhere", "Vestrik.n01"), 0);
         },
         {"--password-stdin"}, In::line, "abc", false},
        {"marks that do not fit", withFile("Vestrik.o00", ""), {"--password-stdin"}, In::line, "abc", false},
        {"a new file that cannot be made", [] { ASSERT_EQ(mkdir("Vestrik.n02", 0755), 0); }, {"--password-stdin"},
         In::line, "abc", false},
        {"a new file that cannot be written", nothing, {"--password-stdin"}, In::line, "abc", false, -1, true},
        {"a file that cannot be put in place", installed(abcCode, plain, "05", "00"), {"--password-stdin"}, In::line,
         "abc", false, 2},
        {"a change cut off that cannot be finished", [] { lay(cutOffs()[7]); }, {"--keep-password"}, In::nothing, "",
         false, 0},
    };
    for (const char* option : {"--attempts", "--review", "--echo", "--banner-color", "--prompt-color", "--lockout"})
        runs.push_back({"a refused value", nothing, {option, argument}, In::nothing, "", false});
    for (const CutOff& c : cutOffs()) {
        runs.push_back({"a change cut off, shown", [c] { lay(c); }, {"--show"}, In::nothing, "", false});
        runs.push_back({"a change cut off, finished", [c] { lay(c); }, {"--keep-password"}, In::nothing, "", false});
    }

    std::string everything;  // all that every run printed
    auto judge = [&](const std::string& what, const std::string& printed) {
        for (const std::string& line : linesOf(printed))
            EXPECT_LE(line.size(), 79u) << what << ":\n" << line;
        everything += printed + "\n";
    };
    for (bool dos : {false, true}) {
        for (const Run& r : runs) {
            SCOPED_TRACE(std::string(r.what) + (dos ? " (DOS)" : ""));
            ASSERT_EQ(chdir(scratch.c_str()), 0);
            emptyDirectoryForTest();
            fake::reset();
            fake::dos = dos;
            fake::terminalLock = r.terminalLock;
            fake::refusedCharacter = 0xFF;
            r.lay();
            if (r.in == In::line) {
                fake::hasInputLine = true;
                fake::inputLine = r.input;
            } else if (r.in == In::raw) {
                fake::rawInputGiven = true;
                fake::rawInput = r.input;
            } else if (r.in == In::keys) {
                fake::terminal = true;
                fake::keys = r.input;
            }
            {
                AlmostFullDisk full(r.sizeLimit);
                FailingRename failing(r.failingRename);
                run(r.args);
            }
            judge(r.what, fake::out);
            judge(r.what, fake::err);
        }
        // The directory named in full: given by --dir, or the current one.
        emptyDirectoryForTest();
        ASSERT_TRUE(std::filesystem::create_directories(longest));
        for (bool given : {true, false}) {
            ASSERT_EQ(chdir(given ? scratch.c_str() : longest.c_str()), 0);
            fake::reset();
            fake::dos = dos;
            {
                // The installation's lock refused, as when no descriptor is free.
                fileFaults::inject(fileFaults::Fault{fileFaults::Operation::lock, nullptr, dosError::tooManyOpenFiles});
                run(given ? std::vector<std::string>{"--dir", longest, "--show"} : std::vector<std::string>{"--show"});
                fileFaults::clear();
            }
            EXPECT_NE(flowing(fake::err).find("Verzeichnis \"" + longest.substr(0, 60)), std::string::npos) << fake::err;
            judge("the directory not locked", fake::err);
        }
        ASSERT_EQ(chdir(scratch.c_str()), 0);
        // Another run holds the installation.
        {
            int held = open(".", O_RDONLY | O_DIRECTORY);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
            fake::reset();
            fake::dos = dos;
            run({"--show"});
            close(held);
            judge("held by another run", fake::err);
        }
    }

    // Together the runs brought out every text of the tool.
    const std::string shown = flowing(everything);
    int texts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VESTRIK_SOURCE_DIR) + "/tools/setup")) {
        std::string name = entry.path().filename().string();
        // The ports of DOS and the Linux terminal run in the end-to-end tests.
        if (entry.path().extension() != ".cpp" || name.rfind("port_", 0) == 0 || name == "password_dos.cpp") continue;
        for (const std::string& literal : literalsOf(readFile(entry.path().string()))) {
            std::string text = flowing(literal);
            bool words = std::any_of(text.begin(), text.end(), [](char c) { return isalpha(static_cast<unsigned char>(c)); });
            if (!words || text.size() < 3) continue;
            if (std::any_of(std::begin(notBroughtOut), std::end(notBroughtOut),
                            [&](const char* t) { return flowing(fixture::cp437(t)) == text; }))
                continue;
            ++texts;
            EXPECT_NE(shown.find(text), std::string::npos) << name << ": no run brought out \"" << literal << "\"";
        }
    }
    EXPECT_GT(texts, 150);
}
