// The installation check at start, and what follows from the bare-name
// opens after it.
#include <stdlib.h>
#include <sys/stat.h>

#include <vector>

#include "src/platform/console.h"
#include "src/platform/system.h"
#include "tests/unit/fixture.h"

using fixture::record;
using fixture::writeFile;

namespace {

// The texts are static so that the returned pointer outlives the call. It holds until the next
// call with the same number; n must be 0 to 3.
const char* message(int n) {
    static std::string texts[4];
    texts[n] = "Datei VESTRIK.00" + std::to_string(n) + " nicht gefunden ! Installieren Sie Vestrik erneut.";
    return texts[n].c_str();
}

class InstallationTest : public fixture::SimTest {
protected:
    // PATH is removed so that files in some directory of the tester's own PATH cannot satisfy the
    // check. Tests that need a search path set their own.
    void SetUp() override {
        SimTest::SetUp();
        const char* p = getenv("PATH");
        savedPath = p ? p : "";
        // Kept apart from savedPath, because an unset PATH and an empty one both leave that string
        // empty.
        hadPath = p != nullptr;
        unsetenv("PATH");
        // Something on the screen already, as at a real start.
        uint16_t cells[80 * 25];
        // Each cell holds the character in the low byte and the attribute in the high byte.
        for (auto& c : cells) c = ' ' | (0x07 << 8);
        const char* prompt = "C:\\>";
        for (int i = 0; prompt[i]; ++i) cells[80 * 4 + i] = static_cast<uint8_t>(prompt[i]) | (0x07 << 8);
        // Positions are 0-based here: the prompt fills columns 0-3 of row 4, and the cursor
        // follows at column 4. The 1-based sim::rowBytes and cursorRow call this row 5.
        sim::setInitialScreen(cells, 4, 4);
    }
    // PATH returns before the base teardown, whose undoUnwritable may run chattr by its bare name
    // through the shell.
    void TearDown() override {
        if (hadPath) setenv("PATH", savedPath.c_str(), 1);
        SimTest::TearDown();
    }
    void writeAll() {
        writeFile("Vestrik.001", record("", 255));
        writeFile("Vestrik.002", std::string(18, '\0'));
        writeFile("Vestrik.003", fixture::bytes({2, '0', '5', 2, '0', '0'}));
    }
    std::string savedPath;
    bool hadPath = false;
};

// The files are checked in number order and the first one missing is named: with 001 and 003
// present the message is for 002. The present files are empty, so this stage asks only whether
// they exist.
TEST_F(InstallationTest, AMissingFileEndsTheRunWithItsMessageAndExitCode2) {
    struct Case {
        const char* what;
        std::vector<std::string> present;
        int expectedMessage;
    } cases[] = {
        {"nothing installed", {}, 1},
        {"only the settings file", {"Vestrik.002"}, 1},
        {"password and lockout files", {"Vestrik.001", "Vestrik.003"}, 2},
        {"no lockout file", {"Vestrik.001", "Vestrik.002"}, 3},
    };
    for (auto& c : cases) {
        // The cases share one directory, so files of the previous case have to go first.
        for (const char* f : {"Vestrik.001", "Vestrik.002", "Vestrik.003"}) std::filesystem::remove(f);
        for (auto& f : c.present) writeFile(f, "");
        sim::ProgramEnded ended = sim::runProgram();
        EXPECT_EQ(ended.ending, sim::Ending::Exit) << c.what;
        EXPECT_EQ(ended.code, 2) << c.what;
        // The message at the cursor on the screen as found, no line end.
        std::string row = sim::rowBytes(5);
        EXPECT_EQ(row.substr(0, 4), "C:\\>") << c.what;
        std::string m = message(c.expectedMessage);
        // The numbers below rest on this length: 4 for the prompt plus 67 leaves 9 blanks in the
        // row, and the cursor stands in column 72.
        ASSERT_EQ(m.size(), 67u);
        EXPECT_EQ(row.substr(4), m + std::string(80 - 4 - 67, ' ')) << c.what;
        EXPECT_EQ(cursorColumn(), 4 + 67 + 1) << c.what;
        EXPECT_EQ(cursorRow(), 5) << c.what;
        EXPECT_FALSE(fixture::exists("Logbuch.log")) << c.what;  // nothing logged
    }
}

// The other two files are in place, so the directory alone can cause the message for 002.
TEST_F(InstallationTest, ADirectoryOfThatNameDoesNotCount) {
    writeAll();
    std::filesystem::remove("Vestrik.002");
    mkdir("Vestrik.002", 0755);
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.code, 2);
    EXPECT_NE(sim::rowBytes(5).find("VESTRIK.002"), std::string::npos);
}

// The check searches along PATH, but later opens use the bare name in the current directory. The
// files lie only in elsewhere while the program runs in run, so the check passes and the open
// fails.
TEST_F(InstallationTest, FilesFoundOnlyAlongThePathPassTheCheckAndFailAtTheirFirstOpen) {
    std::filesystem::create_directory("elsewhere");
    std::filesystem::create_directory("run");
    ASSERT_EQ(chdir("elsewhere"), 0);
    writeAll();
    ASSERT_EQ(chdir("../run"), 0);
    std::string dir = scratch + "/elsewhere";
    setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 2);  // Vestrik.003 is opened first, by bare name
    EXPECT_LT(sim::elapsedMs(), 1000u);  // at once: no lockout ran for it
    // The start was logged before the failure, in the current directory.
    EXPECT_TRUE(fixture::exists("Logbuch.log"));
    ASSERT_EQ(chdir(".."), 0);
}

TEST_F(InstallationTest, ThePathIsSearchedInOrderAfterTheCurrentDirectory) {
    std::filesystem::create_directories("a");
    std::filesystem::create_directories("b/Vestrik.001");  // a directory: does not count
    writeFile("a/Vestrik.001", "");
    PathText list, result;
    // The first entry ends in a slash and the second does not; the expected result has exactly one
    // slash before the file name.
    std::string value = scratch + "/b/:" + scratch + "/a";
    snprintf(list.text, sizeof list.text, "%s", value.c_str());
    list.length = static_cast<uint16_t>(value.size());
    searchFile("Vestrik.001", list, result);
    EXPECT_EQ(std::string(result.text, result.length), scratch + "/a/Vestrik.001");
    // Now the current directory has the file too. It wins over the list, and the result is the
    // bare name without a directory.
    writeFile("Vestrik.001", "");
    searchFile("Vestrik.001", list, result);
    EXPECT_EQ(std::string(result.text, result.length), "Vestrik.001");
}

}  // namespace
