// The lockout screen and countdown: the box minute, the later minutes at
// random places, the pace of the steps, the mark in the lockout file, and
// the lockout that resumes at start.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "tests/unit/fixture.h"

using fixture::bytes;
using fixture::captureScreen;
using fixture::ExpectedScreen;
using fixture::readFile;
using fixture::Screen;
using fixture::writeFile;

namespace {
// The lockout of a refused boot, with the lines before its restart.
void runRestartLockout() { RunLockout(restartLine22(), restartLine23()); }
}  // namespace

namespace {

const char* const lockoutLine22 = "       Der Computer wird nach Ablauf der Zeit selbstständig neu gestartet.";
const char* const lockoutLine23 = "       Eine erneute Paßworteingabe ist erst nach Ablauf der Zeit möglich.";
const char* const startLine22 = "   Der Computer wurde ausgeschaltet bevor die angegebene Zeit abgelaufen war.";
const char* const startLine23 = " Eine erneute Paßworteingabe ist erst nach Ablauf der angegebenen Zeit möglich.";

std::string lockoutPair(const std::string& duration, const std::string& pending) {
    return fixture::record(duration, 2) + fixture::record(pending, 2);
}

ShortString<2> shortString(const std::string& text) {
    ShortString<2> s{};
    s.assign(TextView{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size())});
    return s;
}

// One picture of the countdown: the screen as it stood at the first clock
// reading after a time was written, that is, while its step waited.
struct Picture {
    uint64_t ms;  // virtual time of that reading
    std::string text;  // the time as shown
    int column, row;   // where it begins
    bool onlyText;     // nothing else on the screen but blanks in white on black
};

// The time of a picture: in the box (row 11 from column 29) while the box
// is drawn, else the one text on the cleared screen.
void readPicture(const Screen& s, Picture& p) {
    if (s.ch[10][26] == 0xBA) {  // the box's left bar
        p.column = 29;
        p.row = 11;
        std::string inside(reinterpret_cast<const char*>(&s.ch[10][28]), 24);
        const std::string label = "Verbleibende Zeit ";
        p.text = inside.compare(0, label.size(), label) == 0 ? inside.substr(label.size()) : inside;
        while (!p.text.empty() && p.text.back() == ' ') p.text.pop_back();
        p.onlyText = false;
        return;
    }
    p.text.clear();
    p.column = p.row = 0;
    p.onlyText = true;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            if (s.attr[r][c] != 0x0F) p.onlyText = false;
            if (s.ch[r][c] == ' ') continue;
            if (p.text.empty() || (r + 1 == p.row && c + 1 == p.column + static_cast<int>(p.text.size()))) {
                if (p.text.empty()) {
                    p.column = c + 1;
                    p.row = r + 1;
                }
                p.text.push_back(static_cast<char>(s.ch[r][c]));
            } else {
                p.onlyText = false;  // a second text somewhere
            }
        }
}

class Recorder {
public:
    explicit Recorder(size_t keepScreens = 200, uint64_t limitMs = 100ull * 60 * 1000) : keep_(keepScreens), limit_(limitMs) {
        std::memcpy(last_, screenCells(), sizeof last_);
        sim::setObserver([this](sim::Event e, uint32_t) {
            if (e == sim::Event::KeyRead) {
                ++keyReads;
                if (onKeyRead) onKeyRead();
            }
            if (e != sim::Event::ClockRead) return;
            ++clockReads;
            if (sim::elapsedMs() > limit_) throw sim::ProgramEnded{sim::Ending::KeysExhausted, -2};
            if (std::memcmp(last_, screenCells(), sizeof last_) == 0) return;
            std::memcpy(last_, screenCells(), sizeof last_);
            Picture p;
            p.ms = sim::elapsedMs();
            Screen screen = captureScreen();
            readPicture(screen, p);
            if (p.text.empty()) return;  // the screen before the first time is written
            if (screens.size() < keep_) screens.push_back(screen);
            pictures.push_back(p);
            if (onPicture) onPicture(pictures.back());
        });
    }
    ~Recorder() { sim::setObserver(nullptr); }
    std::vector<Picture> pictures;
    std::vector<Screen> screens;  // of the first pictures
    std::function<void(const Picture&)> onPicture;
    std::function<void()> onKeyRead;
    int clockReads = 0;
    int keyReads = 0;

private:
    size_t keep_;
    uint64_t limit_;
    uint16_t last_[80 * 25];
};

// "m:ss" for a number of seconds.
std::string timeText(int seconds) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

// The lockout screen: title, the two lines, the box and its time, over a
// screen cleared in `base`.
ExpectedScreen lockoutScreen(uint8_t base, const char* line22, const char* line23, const std::string& time) {
    ExpectedScreen e(base);
    e.fill(1, 2, 28, ' ', 0x0F).text(29, 2, "Vestrik 3.40", 0x0F);
    e.text(1, 22, line22, 0x0F).text(1, 23, line23, 0x0F);
    e.fill(27, 10, 1, 0xC9, 0x4F).fill(28, 10, 25, 0xCD, 0x4F).fill(53, 10, 1, 0xBB, 0x4F);
    e.fill(27, 11, 1, 0xBA, 0x4F).fill(28, 11, 25, ' ', 0x4F).fill(53, 11, 1, 0xBA, 0x4F);
    e.fill(27, 12, 1, 0xC8, 0x4F).fill(28, 12, 25, 0xCD, 0x4F).fill(53, 12, 1, 0xBC, 0x4F);
    if (!time.empty()) e.text(29, 11, "Verbleibende Zeit " + time, 0x4F);
    return e;
}

// The places of the later minutes' steps, as the generator gives them
// (column first, then row), from a fresh start of the generator.
std::vector<std::pair<int, int>> randomPlaces(size_t steps) {
    resetRandom();
    std::vector<std::pair<int, int>> places;
    for (size_t i = 0; i < steps; ++i) {
        int column = randomBelow(75);
        int row = randomBelow(25);
        places.emplace_back(column, row);
    }
    resetRandom();
    return places;
}

class CountdownTest : public fixture::ConsoleTest {
protected:
    // As the wipe before a lockout leaves it: black on black.
    void blackScreen() {
        setForeground(0);
        setBackground(0);
        clearScreen();
    }
    // As the main flow leaves it at start: light grey on black, cleared.
    void startScreen() {
        setForeground(7);
        setBackground(0);
        clearScreen();
    }
    void countdown(const std::string& pending) {
        ShortString<2> p = shortString(pending);
        RunCountdown(p, TEXT("       Der Computer wird nach Ablauf der Zeit selbstständig neu gestartet."),
                     TEXT("       Eine erneute Paßworteingabe ist erst nach Ablauf der Zeit möglich."));
    }
};

// --- the countdown ----------------------------------------------------------------

TEST_F(CountdownTest, OneMinuteIsShownInTheBoxOnlyFrom059To000) {
    writeFile("Vestrik.003", lockoutPair("01", "00"));
    blackScreen();
    Recorder rec;
    ASSERT_EQ(run(runRestartLockout), -1);

    ASSERT_EQ(rec.pictures.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(rec.pictures[i].text, timeText(59 - i)) << "step " << i;
    EXPECT_SCREEN(lockoutScreen(0x00, lockoutLine22, lockoutLine23, "0:59"), rec.screens[0]);
    // The last picture stays; the colours are light grey on black.
    EXPECT_SCREEN(lockoutScreen(0x00, lockoutLine22, lockoutLine23, "0:00"), captureScreen());
    EXPECT_EQ(currentAttribute(), 0x07);
}

TEST_F(CountdownTest, TwoMinutesShowTheBoxThenRandomPlacesOnAClearedScreen) {
    blackScreen();
    std::vector<std::pair<int, int>> places = randomPlaces(60);
    int stepsAtHome = 0;
    for (auto [column, row] : places) stepsAtHome += (column == 0 || row == 0);
    // The generator's first 60 places include a column or row of 0, so the
    // place (1,1) is checked below.
    ASSERT_GT(stepsAtHome, 0);

    Recorder rec;
    ASSERT_EQ(run([&] { countdown("02"); }), -1);
    ASSERT_EQ(rec.pictures.size(), 120u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(rec.pictures[i].text, timeText(119 - i)) << "box step " << i;
        EXPECT_EQ(rec.pictures[i].row, 11);
    }
    for (int i = 0; i < 60; ++i) {
        const Picture& p = rec.pictures[60 + i];
        auto [column, row] = places[i];
        if (column == 0 || row == 0) column = row = 1;  // the position is ignored
        EXPECT_EQ(p.text, timeText(59 - i)) << "step " << i;
        EXPECT_EQ(p.column, column) << "step " << i;
        EXPECT_EQ(p.row, row) << "step " << i;
        EXPECT_TRUE(p.onlyText) << "step " << i;
    }
    // One of them as a whole screen: the text in white on a black screen.
    ExpectedScreen e(0x0F);
    auto [column, row] = places[0];
    if (column == 0 || row == 0) column = row = 1;
    e.text(column, row, "0:59", 0x0F);
    EXPECT_SCREEN(e, rec.screens[60]);
}

TEST_F(CountdownTest, EachPendingValueGivesItsMinutesAndOtherValuesTheLongestLockout) {
    struct Case {
        std::string pending;
        std::string firstInBox;
        size_t steps;
    } cases[] = {
        {"10", "9:59", 600},
        {"99", "98:59", 5940},
        // No minute count: the longest lockout.
        {"5", "98:59", 5940},
        {"0", "98:59", 5940},
        {"a1", "98:59", 5940},
        {"0 ", "98:59", 5940},
        {"??", "98:59", 5940},
    };
    for (const Case& c : cases) {
        sim::reset();
        consoleStart(stopForWantOfKeys);
        blackScreen();
        Recorder rec(1);
        ASSERT_EQ(run([&] { countdown(c.pending); }), -1) << c.pending;
        ASSERT_EQ(rec.pictures.size(), c.steps) << c.pending;
        EXPECT_EQ(rec.pictures.front().text, c.firstInBox) << c.pending;
        EXPECT_EQ(rec.pictures[59].text, c.firstInBox.substr(0, c.firstInBox.size() - 2) + "00") << c.pending;
        EXPECT_TRUE(rec.pictures[60].onlyText) << c.pending;  // the later minutes leave the box
        EXPECT_EQ(rec.pictures.back().text, "0:00") << c.pending;
    }
}

TEST_F(CountdownTest, NinetyNineMinutesEndInColumn51InsideTheBox) {
    blackScreen();
    Recorder rec(1);
    ASSERT_EQ(run([&] { countdown("99"); }), -1);
    EXPECT_SCREEN(lockoutScreen(0x00, lockoutLine22, lockoutLine23, "98:59"), rec.screens[0]);
    const Screen& s = rec.screens[0];
    EXPECT_EQ(s.ch[10][50], '9');  // column 51: the last digit
    EXPECT_EQ(s.ch[10][51], ' ');  // column 52: the inside's last cell
}

TEST_F(CountdownTest, StepsEndAtEachChangeOfTheSecondAlsoAcrossMidnight) {
    // Half a second before 0:00: the first step lasts only the rest of its
    // second, every later one a whole second.
    sim::setClock(1996, 6, 5, 23, 59, 30, 50);
    blackScreen();
    Recorder rec;
    ASSERT_EQ(run([&] { countdown("02"); }), -1);
    ASSERT_EQ(rec.pictures.size(), 120u);
    EXPECT_LT(rec.pictures[0].ms, 100u);
    uint64_t firstGap = rec.pictures[1].ms - rec.pictures[0].ms;
    EXPECT_TRUE(firstGap >= 480 && firstGap <= 510) << firstGap << " ms";
    for (size_t i = 2; i < rec.pictures.size(); ++i) {
        uint64_t gap = rec.pictures[i].ms - rec.pictures[i - 1].ms;
        EXPECT_TRUE(gap >= 990 && gap <= 1010) << "step " << i << " after " << gap << " ms";
    }
    // 120 steps in 119.5 seconds, ending in the next day.
    EXPECT_GE(sim::elapsedMs(), 119500u);
    EXPECT_LE(sim::elapsedMs(), 119600u);
    TimeStamp t;
    readDate(t);
    EXPECT_EQ(t.day, 6);
    EXPECT_EQ(rec.pictures.back().text, "0:00");
}

TEST_F(CountdownTest, TwoSpacesOrAnEmptyValueDrawTheScreenAndRunNoTime) {
    for (const std::string pending : {"  ", ""}) {
        sim::reset();
        consoleStart(stopForWantOfKeys);
        blackScreen();
        Recorder rec;
        ASSERT_EQ(run([&] { countdown(pending); }), -1);
        EXPECT_EQ(rec.clockReads, 0);
        EXPECT_SCREEN(lockoutScreen(0x00, lockoutLine22, lockoutLine23, ""), captureScreen());
    }
}

TEST_F(CountdownTest, KeysTypedMeanwhileStayQueuedAndChangeNothing) {
    writeFile("Vestrik.003", lockoutPair("01", "00"));
    blackScreen();
    sim::pushKeys("abc\r");
    sim::pushKey(3);  // Ctrl-C
    Recorder rec;
    ASSERT_EQ(run(runRestartLockout), -1);
    EXPECT_EQ(rec.keyReads, 0);
    EXPECT_EQ(sim::keysLeft(), 5u);
    ASSERT_EQ(rec.pictures.size(), 60u);
    EXPECT_EQ(rec.pictures.back().text, "0:00");
}

// --- the lockout after a denial ----------------------------------------------------------

TEST_F(CountdownTest, TheLockoutIsMarkedDuringTheCountdownAndClearedAfterIt) {
    writeFile("Vestrik.003", bytes({0x02, 0x30, 0x35, 0x02, 0x30, 0x30}));
    blackScreen();
    Recorder rec(1);
    std::vector<std::string> fileDuringSteps;
    rec.onPicture = [&](const Picture&) { fileDuringSteps.push_back(readFile("Vestrik.003")); };
    ASSERT_EQ(run(runRestartLockout), -1);

    ASSERT_EQ(rec.pictures.size(), 300u);
    EXPECT_EQ(rec.pictures[0].text, "4:59");
    for (size_t i = 0; i < fileDuringSteps.size(); ++i)
        ASSERT_EQ(fileDuringSteps[i], bytes({0x02, 0x30, 0x35, 0x02, 0x30, 0x35})) << "step " << i;
    EXPECT_EQ(readFile("Vestrik.003"), bytes({0x02, 0x30, 0x35, 0x02, 0x30, 0x30}));
}

// --- the lockout resumed at start ------------------------------------------------------------

TEST_F(CountdownTest, AtStartAPendingLockoutRunsInFullWithItsOwnLines) {
    // The pending value counts, not the lockout time.
    writeFile("Vestrik.003", lockoutPair("10", "02"));
    startScreen();
    sim::pushKeys("geheim");
    Recorder rec(1);
    ASSERT_EQ(run(ResumeInterruptedLockout), -1);
    ASSERT_EQ(rec.pictures.size(), 120u);
    EXPECT_SCREEN(lockoutScreen(0x07, startLine22, startLine23, "1:59"), rec.screens[0]);
    EXPECT_EQ(rec.pictures[60].text, "0:59");
    EXPECT_EQ(rec.pictures.back().text, "0:00");
    // Afterwards: the mark removed, a cleared light grey screen, the cursor
    // at (1,1), and the keys typed meanwhile still waiting for the prompt.
    EXPECT_EQ(readFile("Vestrik.003"), lockoutPair("10", "00"));
    EXPECT_SCREEN(ExpectedScreen(0x07), captureScreen());
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 1);
    EXPECT_EQ(currentAttribute(), 0x07);
    EXPECT_EQ(sim::keysLeft(), 6u);
}

TEST_F(CountdownTest, AnUnreadableLockoutTimeIsWrittenBackAsItWasRead) {
    // A length byte of 3: no two-character text. At start nothing is
    // pending, and the file is written back unchanged.
    const std::string file = bytes({0x03, '0', '5', 0x02, '0', '0'});
    writeFile("Vestrik.003", file);
    startScreen();
    {
        Recorder rec;
        ASSERT_EQ(run(ResumeInterruptedLockout), -1);
        EXPECT_EQ(rec.clockReads, 0);
    }
    EXPECT_EQ(readFile("Vestrik.003"), file);

    // A denial marks it with the longest lockout; the lockout time's
    // record stays as it was throughout.
    clearProgramState();
    blackScreen();
    Recorder rec(1);
    std::string during;
    rec.onPicture = [&](const Picture&) {
        if (during.empty()) during = readFile("Vestrik.003");
    };
    ASSERT_EQ(run(runRestartLockout), -1);
    EXPECT_EQ(rec.pictures.size(), 5940u);
    EXPECT_EQ(during, bytes({0x03, '0', '5', 0x02, '?', '?'}));
    EXPECT_EQ(readFile("Vestrik.003"), file);
}

TEST_F(CountdownTest, AtStartACountdownCutShortRunsAgainInFullAtTheNextStart) {
    writeFile("Vestrik.003", lockoutPair("03", "03"));
    startScreen();
    // Power off in the middle of the second minute.
    {
        Recorder rec(1);
        rec.onPicture = [&](const Picture&) {
            if (rec.pictures.size() == 90) throw sim::ProgramEnded{sim::Ending::KeysExhausted, -3};
        };
        EXPECT_EQ(run(ResumeInterruptedLockout), -3);
        EXPECT_EQ(rec.pictures.back().text, "1:30");
    }
    EXPECT_EQ(readFile("Vestrik.003"), lockoutPair("03", "03"));
    // The next start shows the whole time again.
    sim::reset();
    consoleStart(stopForWantOfKeys);
    startScreen();
    Recorder rec(1);
    ASSERT_EQ(run(ResumeInterruptedLockout), -1);
    ASSERT_EQ(rec.pictures.size(), 180u);
    EXPECT_EQ(rec.pictures[0].text, "2:59");
    EXPECT_EQ(readFile("Vestrik.003"), lockoutPair("03", "00"));
}

// --- the lockout file as it lies ---------------------------------------------------------

// What each of the two steps does with the lockout file when there is
// nothing to count down, none to read, no record in it, or it cannot be
// written (each write it cannot make says "Fehler beim Erzeugen der
// Datei." and waits for an Enter of its own).
enum class Lay { file, none, directory };

struct Situation {
    const char* what;
    void (*step)();
    std::string before;            // the file's bytes
    Lay lay = Lay::file;
    bool readOnly = false;
    const char* shownBefore = nullptr;  // a text on the screen before the step, which goes
    int code = -1;                 // the exit status, -1 when the step returns
    int enters = 0;                // the Enters read, one for each message
    size_t steps = 0;              // of the countdown
    std::string after = before;    // the file's bytes afterwards (Lay::file)
    // Checks of the screen while the first message waited, and at the
    // end; nullptr: none.
    void (*screens)(const Screen& waiting, const Screen& end) = nullptr;
};

// Cleared black on black, the colours light grey on black afterwards.
void clearedInBlack(const Screen&, const Screen& end) {
    EXPECT_SCREEN(ExpectedScreen(0x00), end);
    EXPECT_EQ(currentAttribute(), 0x07);
}

void clearedInLightGrey(const Screen&, const Screen& end) { EXPECT_SCREEN(ExpectedScreen(0x07), end); }

void theLockoutScreenWithoutATime(const Screen&, const Screen& end) {
    EXPECT_SCREEN(lockoutScreen(0x00, lockoutLine22, lockoutLine23, ""), end);
}

// At a lockout time of 00 both writes report, one while the screen is
// cleared before the countdown, one where that clearing left the cursor.
void bothWritesReport(const Screen&, const Screen& end) {
    int messages = 0;
    for (int row = 0; row < 25; ++row)
        messages += std::string(reinterpret_cast<const char*>(end.ch[row]), 31) == "Fehler beim Erzeugen der Datei.";
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(end.ch[0]), 31), "Fehler beim Erzeugen der Datei.");
}

// The screen as it stands before the write, with the message at the
// cursor, which the box's last corner left in column 54 of row 12.
void theScreenBeforeTheWrite(const Screen& waiting, const Screen&) {
    ExpectedScreen e = lockoutScreen(0x07, startLine22, startLine23, "");
    e.text(54, 12, "Fehler beim Erzeugen der Da", 0x07).text(1, 13, "tei.", 0x07);
    EXPECT_SCREEN(e, waiting);
}

const std::string nothingPending = lockoutPair("05", "00");
const std::string fourRecords = lockoutPair("07", "07") + nothingPending;

const Situation situations[] = {
    // A denial.
    {.what = "a lockout time of 00: the screen cleared only", .step = runRestartLockout, .before = lockoutPair("00", "00"),
     .shownBefore = "alt", .screens = clearedInBlack},
    {.what = "an empty lockout time: the screen without a time, the mark removed at once", .step = runRestartLockout,
     .before = lockoutPair("  ", "00"), .screens = theLockoutScreenWithoutATime},
    {.what = "no record: the longest lockout", .step = runRestartLockout, .before = "", .steps = 5940,
     .after = lockoutPair("99", "00")},
    {.what = "missing", .step = runRestartLockout, .before = "", .lay = Lay::none, .code = 2},
    {.what = "a directory", .step = runRestartLockout, .before = "", .lay = Lay::directory, .code = 5},
    {.what = "read-only at a lockout time of 00: both writes report", .step = runRestartLockout,
     .before = lockoutPair("00", "00"), .readOnly = true, .enters = 2, .screens = bothWritesReport},
    // The mark is refused: the value read back is "00", so no countdown runs.
    {.what = "read-only", .step = runRestartLockout, .before = nothingPending, .readOnly = true, .enters = 2},
    // The start.
    {.what = "nothing pending, at start: one write of the last pair, nothing shown",
     .step = ResumeInterruptedLockout, .before = fourRecords, .shownBefore = "vorher", .after = nothingPending,
     .screens = clearedInLightGrey},
    {.what = "two spaces pending, at start: the screen a moment, the mark removed", .step = ResumeInterruptedLockout,
     .before = lockoutPair("05", "  "), .after = nothingPending, .screens = clearedInLightGrey},
    {.what = "no record, at start: nothing is run", .step = ResumeInterruptedLockout, .before = "",
     .after = lockoutPair("99", "00"), .screens = clearedInLightGrey},
    // Found only along PATH at the installation check: the bare-name open
    // in the current directory fails, and no file is made here.
    {.what = "missing, at start", .step = ResumeInterruptedLockout, .before = "", .lay = Lay::none, .code = 2},
    {.what = "a directory, at start", .step = ResumeInterruptedLockout, .before = "", .lay = Lay::directory,
     .code = 5},
    {.what = "read-only, nothing pending, at start: written once", .step = ResumeInterruptedLockout,
     .before = fourRecords, .readOnly = true, .enters = 1},
    {.what = "read-only, two spaces pending, at start: still pending", .step = ResumeInterruptedLockout,
     .before = lockoutPair("05", "  "), .readOnly = true, .enters = 1, .screens = theScreenBeforeTheWrite},
};

TEST_F(CountdownTest, TheLockoutFileAsItLies) {
    for (const Situation& c : situations) {
        SCOPED_TRACE(c.what);
        sim::reset();
        fileFaults::clear();
        std::filesystem::remove_all("Vestrik.003");
        if (c.lay == Lay::file) writeFile("Vestrik.003", c.before);
        if (c.lay == Lay::directory) {
            ASSERT_TRUE(std::filesystem::create_directory("Vestrik.003"));
        }
        if (c.readOnly) fileFaults::makeReadOnly("Vestrik.003");
        consoleStart(stopForWantOfKeys);
        if (c.step == runRestartLockout) blackScreen();
        else startScreen();
        if (c.shownBefore != nullptr) {
            moveCursor(3, 3);
            write(TextView{reinterpret_cast<const uint8_t*>(c.shownBefore),
                           static_cast<uint16_t>(strlen(c.shownBefore))});
        }
        // One Enter more than the messages take.
        sim::pushKeys(std::string(static_cast<size_t>(c.enters) + 1, '\r'));
        Recorder rec(1);
        Screen waiting{};
        rec.onKeyRead = [&] {
            if (rec.keyReads == 1) waiting = captureScreen();
        };
        EXPECT_EQ(run(c.step), c.code);
        EXPECT_EQ(rec.keyReads, c.enters);
        EXPECT_EQ(rec.pictures.size(), c.steps);
        EXPECT_EQ(rec.clockReads == 0, c.steps == 0);
        if (c.steps > 0) {
            EXPECT_EQ(rec.pictures.front().text, "98:59");
        }
        if (c.lay == Lay::file) {
            EXPECT_EQ(readFile("Vestrik.003"), c.after);
        } else {
            EXPECT_EQ(std::filesystem::is_directory("Vestrik.003"), c.lay == Lay::directory);
            EXPECT_EQ(fixture::exists("Vestrik.003"), c.lay == Lay::directory);
        }
        if (c.screens != nullptr) c.screens(waiting, captureScreen());
    }
}

}  // namespace
