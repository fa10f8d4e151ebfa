// The password prompt: rows, colours, echo modes, Backspace, the end of an
// entry, and the attempts with their limit.
#include "src/config/config.h"
#include "src/config/password_form.h"
#include "src/entry/entry.h"
#include "src/platform/console.h"
#include "src/screen/screen.h"
#include "tests/unit/fixture.h"

using fixture::captureScreen;
using fixture::ExpectedScreen;

namespace {

// Gives the coded form in which storedPassword and enteredPassword hold a password, so the tests
// compare code with code. Each key becomes four digits: the longest entry, 21 keys, gives 84.
std::string codeOf(const std::string& keys) { return fixture::passwordCodeOf(keys); }

// The prompt works on program-wide state (settings, storedPassword, enteredPassword, keyCount). A
// test that runs several cases therefore clears both that state and the simulated machine before
// it configures the next one.
class PromptTest : public fixture::SimTest {
protected:
    // Brings the screen and the settings to the point where the first attempt begins. It also sets
    // storedPassword, so a test that needs another stored form must assign it after this call.
    void configure(const char* echo, uint8_t attempts, const std::string& password) {
        consoleStart(stopForWantOfKeys);
        setForeground(7);
        setBackground(0);
        clearScreen();
        settings.attemptLimit = attempts;
        settings.echoMode.assign(TextView{reinterpret_cast<const uint8_t*>(echo), static_cast<uint16_t>(strlen(echo))});
        settings.bannerColor = 1;
        settings.promptColor = 14;
        std::string c = codeOf(password);
        storedPassword.assign(TextView{reinterpret_cast<const uint8_t*>(c.data()), static_cast<uint16_t>(c.size())});
        // Drawn after the settings because both colours show on the screen: banner colour 1 gives
        // attribute 01h, prompt colour 14 gives 0Eh. The title line comes last, as the first
        // attempt starts with the colour it leaves.
        DrawBanner();
        DrawTitleLine();
    }
    std::string entered() {
        return std::string(reinterpret_cast<const char*>(enteredPassword.text), enteredPassword.length);
    }
    // The start screen with the prompt rows as given (row, echo text).
    ExpectedScreen screenWithRows(std::initializer_list<std::pair<int, std::string>> rows) {
        ExpectedScreen e(0x07);
        // Later calls overwrite earlier ones, so the shading of columns 2 to 79 comes first and
        // the frame is laid over it. The frame's interior holds character 0, not a space, which
        // lets tests tell an untouched cell from a blanked one.
        for (int row = 2; row <= 23; ++row) e.fill(1, row, 1, ' ', 0x01).fill(2, row, 78, 0xB1, 0x01);
        e.fill(21, 11, 1, 0xC9, 0x01).fill(22, 11, 38, 0xCD, 0x01).fill(60, 11, 1, 0xBB, 0x01);
        for (int row = 12; row <= 14; ++row)
            e.fill(21, row, 1, 0xBA, 0x01).fill(22, row, 38, 0, 0x01).fill(60, row, 1, 0xBA, 0x01);
        e.fill(21, 15, 1, 0xC8, 0x01).fill(22, 15, 38, 0xCD, 0x01).fill(60, 15, 1, 0xBC, 0x01);
        e.fill(2, 1, 78, ' ', 0x1E).text(29, 1, "Vestrik 3.40", 0x1E);
        // The label fills columns 26 to 33, so the echo starts in column 34. The 20 blanks must go
        // in before the echo, or they would wipe it out.
        for (auto& [row, echo] : rows) {
            // The blanking spaces take the colour current when the attempt
            // began: the prompt colour on black, as the title line leaves it.
            e.fill(34, row, 20, ' ', 0x0E);
            e.text(26, row, "Paßwort:", 0x0E);
            e.text(34, row, echo, 0x0E);
        }
        return e;
    }
};

// The echo mode changes only what is seen: the entered code and the key count are the same in all
// five cases.
TEST_F(PromptTest, EchoModesShowAsterisksTheCharacterOrNothing) {
    // With an echo the cursor moves on one column for each key, from 34 to 38 after four keys;
    // without one it stays at 34.
    struct Case {
        const char* mode;
        std::string shown;
        int cursorAfter;
    } cases[] = {{"1", "****", 38}, {"2", "abc!", 38}, {"", "", 34}, {"3", "", 34}, {"0", "", 34}};
    for (auto& c : cases) {
        clearProgramState();
        sim::reset();
        configure(c.mode, 3, "zzz");
        sim::pushKeys("abc!");
        int column = 0;
        // The column is taken at the moment Enter is read, while the cursor still stands behind
        // the echo; the end of the entry may move it.
        sim::setObserver([&](sim::Event e, uint32_t key) {
            if (e == sim::Event::KeyRead && key == 13) column = cursorColumn();
        });
        sim::pushKey(13);
        enterPassword(12);
        EXPECT_EQ(column, c.cursorAfter) << c.mode;
        EXPECT_SCREEN(screenWithRows({{12, c.shown}}), captureScreen());
        EXPECT_EQ(entered(), codeOf("abc!"));
        EXPECT_EQ(keyCount, 4);
    }
}

TEST_F(PromptTest, EnterAndCharacter31EndTheEntryWithoutBeingEncoded) {
    for (uint8_t end : {uint8_t(13), uint8_t(31)}) {
        clearProgramState();
        sim::reset();
        configure("1", 3, "x");
        sim::pushKeys("pq");
        sim::pushKey(end);
        // Keys behind the end key must stay in the queue: all four of them are still there
        // afterwards.
        sim::pushKeys("rest");
        enterPassword(12);
        EXPECT_EQ(entered(), codeOf("pq"));
        EXPECT_EQ(sim::keysLeft(), 4u);
    }
}

TEST_F(PromptTest, TheTwentyFirstKeyEndsTheEntryByItself) {
    configure("1", 3, "x");
    sim::pushKeys(std::string(25, 'k'));
    enterPassword(13);
    EXPECT_EQ(keyCount, 21);
    EXPECT_EQ(entered(), codeOf(std::string(21, 'k')));
    EXPECT_EQ(sim::keysLeft(), 4u);  // the 22nd key is never read
    // 21 asterisks: the last one in column 54, over the frame's interior.
    EXPECT_EQ(sim::rowBytes(13).substr(33, 21), std::string(21, '*'));
    // Only columns 34 to 53 are blanked, so column 55 still holds the frame interior's 0 and shows
    // that nothing was echoed past the 21st key.
    EXPECT_EQ(sim::charAt(55, 13), 0);
}

// Backspace comes here as the 21st key read, yet it does not end the entry: the count starts again
// from zero and only "ok" is encoded.
TEST_F(PromptTest, BackspaceAfterTwentyKeysStartsTheAttemptAgain) {
    configure("2", 3, "x");
    sim::pushKeys(std::string(20, 'w'));
    sim::pushKey(8);
    sim::pushKeys("ok");
    sim::pushKey(13);
    enterPassword(12);
    EXPECT_EQ(entered(), codeOf("ok"));
    EXPECT_EQ(keyCount, 2);
    // The row is blanked again on the restart, so none of the 20 echoed letters remain behind
    // "ok".
    EXPECT_SCREEN(screenWithRows({{12, "ok"}}), captureScreen());
    // Starting again is not a failed attempt, so neither the journal nor the log is written.
    EXPECT_FALSE(fixture::exists("Vestrik.004"));
    EXPECT_FALSE(fixture::exists("Logbuch.log"));
}

TEST_F(PromptTest, AnExtendedKeyIsTwoKeys) {
    configure("1", 3, "x");
    sim::pushKey(0);
    sim::pushKey(72);  // cursor up
    sim::pushKey(13);
    enterPassword(12);
    EXPECT_EQ(keyCount, 2);
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(entered(), codeOf(std::string("\x00\x48", 2)));
    EXPECT_EQ(sim::rowBytes(12).substr(33, 3), "** ");
}

TEST_F(PromptTest, EchoOfControlCharactersActsLikeConsoleOutput) {
    configure("2", 3, "x");
    sim::pushKey(7);
    sim::pushKey(13);
    enterPassword(12);
    EXPECT_EQ(sim::beeps(), 1);
    EXPECT_EQ(keyCount, 1);
}

TEST_F(PromptTest, FailedAttemptsStayVisibleAndTheNextUsesTheNextRow) {
    configure("1", 3, "right");
    sim::pushKeys("wrong\rbad\rright\r");
    sim::ProgramEnded ended{};
    bool granted = false;
    // runUntilEnd tells only whether the step returned rather than ending the program; the verdict
    // of runAttempts comes out through the captured variable.
    ASSERT_TRUE(sim::runUntilEnd([&] { granted = runAttempts(); }, ended));
    EXPECT_TRUE(granted);
    EXPECT_SCREEN(screenWithRows({{12, "*****"}, {13, "***"}, {14, "*****"}}), captureScreen());
    // Two failures booked: two journal lines.
    std::string journal = fixture::readFile("Vestrik.004");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 2);
}

TEST_F(PromptTest, TheAttemptLimitDecidesWhenAccessIsDenied) {
    struct Case {
        uint8_t limit;
        int failuresBeforeDenial;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}};
    for (auto& c : cases) {
        // The journal is only ever appended to, so lines left by the previous case would be
        // counted with this one's.
        std::filesystem::remove("Vestrik.004");
        std::filesystem::remove("Logbuch.log");
        clearProgramState();
        sim::reset();
        configure("1", c.limit, "right");
        sim::pushKeys("no\rno\rno\rno\r");
        // Starts as the opposite of the expected result, so the check cannot pass unless
        // runAttempts has set it.
        bool granted = true;
        sim::ProgramEnded ended{};
        ASSERT_TRUE(sim::runUntilEnd([&] { granted = runAttempts(); }, ended));
        EXPECT_FALSE(granted);
        // Each "no" with its Enter is three keys, twelve in all. With a limit of 1, three are read
        // and 3 * (4 - 1) = 9 remain.
        EXPECT_EQ(sim::keysLeft(), static_cast<size_t>(3 * (4 - c.failuresBeforeDenial)));
        std::string journal = fixture::readFile("Vestrik.004");
        EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), c.failuresBeforeDenial);
        // The row after the last failure is never drawn.
        if (c.failuresBeforeDenial < 3) {
            EXPECT_EQ(sim::charAt(26, 12 + c.failuresBeforeDenial), 0);
        }
    }
}

TEST_F(PromptTest, AnEmptyStoredPasswordMatchesEnterAlone) {
    configure("1", 3, "");
    sim::pushKey(13);
    bool granted = false;
    sim::ProgramEnded ended{};
    ASSERT_TRUE(sim::runUntilEnd([&] { granted = runAttempts(); }, ended));
    EXPECT_TRUE(granted);
}

TEST_F(PromptTest, AStoredCodeLongerThan84DigitsCanNeverMatch) {
    configure("1", 1, "");
    // The 84 digits of the longest entry and one more: the entry is a
    // prefix of the stored code, and still no match.
    std::string digits = codeOf(std::string(21, 'b')) + "0";
    ASSERT_EQ(digits.size(), 85u);
    storedPassword.assign(TextView{reinterpret_cast<const uint8_t*>(digits.data()), 85});
    // All 21 keys are taken without an Enter, and the limit of 1 makes this single failure final.
    sim::pushKeys(std::string(21, 'b'));  // the longest possible entry
    bool granted = true;
    sim::ProgramEnded ended{};
    ASSERT_TRUE(sim::runUntilEnd([&] { granted = runAttempts(); }, ended));
    EXPECT_FALSE(granted);
}

TEST_F(PromptTest, AHashedStoredPasswordOpensForItsCodesOnly) {
    configure("1", 3, "");
    const uint8_t salt[passwordSaltBytes] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    std::string code = codeOf("right");
    // Replaces the empty code that configure has just stored, so it must come after that call.
    hashPasswordCode(TextView{reinterpret_cast<const uint8_t*>(code.data()), static_cast<uint16_t>(code.size())}, 2,
                     salt, storedPassword);
    // The code of "right" is 20 digits, which still fits in one entry; a code of more than 21
    // digits would be split over two attempts.
    sim::pushKeys("Right\r" + code + "\rright\r");  // the other case, the codes typed as keys, the password
    bool granted = false;
    sim::ProgramEnded ended{};
    ASSERT_TRUE(sim::runUntilEnd([&] { granted = runAttempts(); }, ended));
    EXPECT_TRUE(granted);
    std::string journal = fixture::readFile("Vestrik.004");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 2);
}

TEST_F(PromptTest, ADamagedHashedRecordOpensForNoEntry) {
    configure("1", 3, "");
    // A count of 0 rounds: every attempt fails, Enter alone included.
    std::string damaged = "#1:0:000102030405060708090a0b0c0d0e0f:" + std::string(64, '0');
    storedPassword.assign(TextView{reinterpret_cast<const uint8_t*>(damaged.data()), static_cast<uint16_t>(damaged.size())});
    // Three failures use up the limit: an empty entry, the first 20 characters of the record
    // itself, and an ordinary password.
    sim::pushKeys("\r" + damaged.substr(0, 20) + "\rright\r");
    bool granted = true;
    sim::ProgramEnded ended{};
    ASSERT_TRUE(sim::runUntilEnd([&] { granted = runAttempts(); }, ended));
    EXPECT_FALSE(granted);
}

}  // namespace
