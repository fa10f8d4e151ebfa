// The denial: the message over the prompt screen, the three wipes around the
// lockout, the restart notice, the restart entry and the cold restart.
#include <vector>

#include "src/config/config.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/screen/screen.h"
#include "tests/unit/fixture.h"

using fixture::captureScreen;
using fixture::ExpectedScreen;
using fixture::readFile;
using fixture::record;
using fixture::Screen;
using fixture::writeFile;

namespace {

std::string lockoutPair(const std::string& duration, const std::string& pending) {
    return record(duration, 2) + record(pending, 2);
}

std::string codeOf(const std::string& keys) {
    PasswordCode p;
    p.clear();
    for (char c : keys) appendKeyCode(p, static_cast<uint8_t>(c));
    return std::string(reinterpret_cast<const char*>(p.text), p.length);
}

// The notice with the counter as given, on the black the wipe left.
ExpectedScreen noticeScreen(int counter) {
    ExpectedScreen e(0x00);
    e.fill(1, 13, 20, ' ', 0x0F).text(21, 13, "Die Daten wurden im Logbuch gespeichert.", 0x0F).fill(61, 13, 7, ' ', 0x0F);
    e.fill(1, 14, 17, ' ', 0x0F)
        .text(18, 14, "Der Computer wird in " + std::to_string(counter) + " Sekunden neu gestartet.", 0x0F)
        .fill(64, 14, 17, ' ', 0x0F);
    e.fill(1, 10, 29, ' ', 0x0F).text(30, 10, "Vestrik 3.40", 0x0F).fill(42, 10, 1, ' ', 0x0F);
    return e;
}

// What the system did, in order: delays with their length, and the clock
// readings between them counted.
struct Step {
    sim::Event event;
    uint32_t value;
};

class DenialTest : public fixture::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        consoleStart(stopForWantOfKeys);
    }
    void recordSteps() {
        sim::setObserver([this](sim::Event e, uint32_t v) {
            if (e == sim::Event::ClockRead && !steps.empty() && steps.back().event == sim::Event::ClockRead) {
                ++steps.back().value;
                return;
            }
            steps.push_back({e, e == sim::Event::ClockRead ? 1u : v});
        });
    }
    void TearDown() override {
        sim::setObserver(nullptr);
        SimTest::TearDown();
    }
    std::vector<Step> steps;
};

TEST_F(DenialTest, TheMessageBlinksOverThePromptScreenForThreeSeconds) {
    writeFile("Vestrik.003", lockoutPair("00", "00"));
    setForeground(7);
    setBackground(0);
    clearScreen();
    settings.bannerColor = 1;
    settings.promptColor = 14;
    DrawBanner();
    DrawTitleLine();
    setForeground(14);
    moveCursor(26, 12);
    write(TEXT("Paßwort:"));
    Screen before = captureScreen();

    Screen during{};
    int column = 0, row = 0;
    uint8_t attribute = 0;
    uint32_t firstDelay = 0;
    sim::setObserver([&](sim::Event e, uint32_t ms) {
        if (e != sim::Event::Delay || firstDelay != 0) return;
        firstDelay = ms;
        during = captureScreen();
        column = cursorColumn();
        row = cursorRow();
        attribute = currentAttribute();
    });
    sim::ProgramEnded ended{};
    ASSERT_FALSE(sim::runUntilEnd(DenyAccess, ended));
    EXPECT_EQ(ended.ending, sim::Ending::ColdRestart);

    EXPECT_EQ(firstDelay, 3000u);
    ExpectedScreen e(0x07);
    e.s = before;
    e.text(30, 18, "» ZUGRIFF VERWEIGERT «", 0xCF);  // only these 22 cells change
    EXPECT_SCREEN(e, during);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(attribute, 0xCF);
}

TEST_F(DenialTest, TheRestartNoticeCountsFromNineToZeroOncePerSecond) {
    setForeground(0);
    setBackground(0);
    clearScreen();
    std::vector<Screen> atDelay;
    std::vector<uint32_t> delays;
    sim::setObserver([&](sim::Event e, uint32_t ms) {
        if (e != sim::Event::Delay) return;
        delays.push_back(ms);
        atDelay.push_back(captureScreen());
    });
    ShowRestartNotice();

    // A second before each picture, none after the last.
    EXPECT_EQ(delays, std::vector<uint32_t>(10, 1000));
    ASSERT_EQ(atDelay.size(), 10u);
    EXPECT_SCREEN(ExpectedScreen(0x00), atDelay[0]);
    for (int i = 1; i < 10; ++i) EXPECT_SCREEN(noticeScreen(10 - i), atDelay[i]);
    EXPECT_SCREEN(noticeScreen(0), captureScreen());
    EXPECT_EQ(sim::charAt(39, 14), '0');
}

TEST_F(DenialTest, WithALockoutTimeOf00TheWipesFollowEachOtherWithoutALockoutScreen) {
    writeFile("Vestrik.003", lockoutPair("00", "00"));
    recordSteps();
    sim::ProgramEnded ended{};
    ASSERT_FALSE(sim::runUntilEnd(DenyAccess, ended));
    EXPECT_EQ(ended.ending, sim::Ending::ColdRestart);

    // 3000, a wipe, no clock reading (no countdown), a wipe, ten seconds of
    // notice, a wipe; the restart entry reads the clock at the end.
    std::vector<uint32_t> wipe(11, 70);
    wipe.push_back(200);
    std::vector<uint32_t> expected{3000};
    expected.insert(expected.end(), wipe.begin(), wipe.end());
    expected.insert(expected.end(), wipe.begin(), wipe.end());
    for (int i = 0; i < 10; ++i) expected.push_back(1000);
    expected.insert(expected.end(), wipe.begin(), wipe.end());
    std::vector<uint32_t> delays;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].event == sim::Event::Delay) delays.push_back(steps[i].value);
        if (steps[i].event == sim::Event::ClockRead) {
            EXPECT_EQ(i, steps.size() - 1) << "a clock reading before the end";
        }
    }
    EXPECT_EQ(delays, expected);
    EXPECT_EQ(sim::totalDelayMs(), 3000u + 3 * 970 + 10000);
    EXPECT_EQ(readFile("Vestrik.003"), lockoutPair("00", "00"));
}

TEST_F(DenialTest, AWrongPasswordAtTheLimitEndsInAColdRestartAfterTheWholeSequence) {
    writeFile("Vestrik.001", record(codeOf("123"), 255));
    std::string settingsFile;
    for (const char* t : {"1", "2", "1", "1", "14", "0"}) settingsFile += record(t, 2, ' ');
    writeFile("Vestrik.002", settingsFile);
    writeFile("Vestrik.003", lockoutPair("01", "00"));
    sim::pushKeys("999\r");

    std::vector<std::string> fileDuringCountdown;
    std::vector<uint32_t> delays;
    sim::setObserver([&](sim::Event e, uint32_t ms) {
        if (e == sim::Event::Delay) delays.push_back(ms);
        // Clock readings between the first wipe and the second are the countdown's.
        if (e == sim::Event::ClockRead && delays.size() == 13) fileDuringCountdown.push_back(readFile("Vestrik.003"));
    });
    sim::ProgramEnded ended = sim::runProgram();
    sim::setObserver(nullptr);
    EXPECT_EQ(ended.ending, sim::Ending::ColdRestart);
    EXPECT_EQ(ended.code, 250);

    // The mark stood for the whole countdown and is gone afterwards.
    ASSERT_GT(fileDuringCountdown.size(), 60u * 50);
    for (const std::string& f : fileDuringCountdown) ASSERT_EQ(f, lockoutPair("01", "01"));
    EXPECT_EQ(readFile("Vestrik.003"), lockoutPair("01", "00"));
    EXPECT_EQ(delays.size(), 1u + 12 + 12 + 10 + 12);
    EXPECT_EQ(sim::keysLeft(), 0u);

    // The restart entry follows the wrong-password entry directly.
    std::string log = readFile("Logbuch.log");
    std::string label = fixture::cp437("Falsches Paßwort: ");
    size_t at = log.rfind(label);
    ASSERT_NE(at, std::string::npos) << log;
    std::string bottom = "    " + std::string(1, '\xC0') + std::string(68, '\xC4') + std::string(1, '\xD9') + "  ";
    EXPECT_EQ(log.substr(at + label.size()), "\r\n\r\n" + std::string(26, ' ') + "Computer wurde neu gestartet \r\n" +
                                                 std::string(24, ' ') + "Mittwoch der 5.6.1996 um 8:06 Uhr\r\n" +
                                                 bottom + "\r\n");
    EXPECT_EQ(log.find(label), at);  // one failure only: the attempt limit is 1

    // The last wipe leaves black rows; of the notice only column 80 of its
    // full-width row keeps its colour.
    ExpectedScreen e(0x00);
    e.fill(80, 14, 1, ' ', 0x0F);
    EXPECT_SCREEN(e, captureScreen());
}

// A log that cannot be written when the restart is to be logged: the run
// stops with the error, and its report stands readable on the black the
// last wipe left, not black on black.
TEST_F(DenialTest, AnErrorStopAfterTheWipeIsReportedInLightGreyOnBlack) {
    writeFile("Vestrik.003", lockoutPair("00", "00"));
    writeFile("Logbuch.log", "");
    fileFaults::makeReadOnly("Logbuch.log");
    sim::ProgramEnded ended{};
    ASSERT_FALSE(sim::runUntilEnd(DenyAccess, ended));
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 5);
    ExpectedScreen e(0x00);
    e.fill(80, 14, 1, ' ', 0x0F);
    e.text(1, 14, "Laufzeitfehler 5: Zugriff verweigert.", 0x07);
    EXPECT_SCREEN(e, captureScreen());
    EXPECT_EQ(readFile("Logbuch.log"), "");
}

}  // namespace
