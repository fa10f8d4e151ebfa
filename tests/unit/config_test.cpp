// Reading Vestrik.001 and Vestrik.002 and decoding the settings.
#include <sys/stat.h>

#include "src/config/config.h"
#include "tests/unit/fixture.h"

using fixture::record;
using fixture::writeFile;

namespace {

// Tests of the two readers and the decoder. Each call goes through run, which gives -1 when the
// code returns normally and otherwise the number the program stopped with.
class ConfigTest : public fixture::ConsoleTest {
protected:
    // Takes exactly the stored length, so leftover bytes behind the password cannot slip into a
    // comparison.
    std::string stored() {
        return std::string(reinterpret_cast<const char*>(storedPassword.text), storedPassword.length);
    }
};

// Each text becomes a 3-byte record, a length byte and two characters padded with blanks, so six
// texts make one group of 18 bytes.
std::string settingsFile(std::initializer_list<std::string> texts) {
    std::string s;
    for (const auto& t : texts) s += record(t, 2, ' ');
    return s;
}

TEST_F(ConfigTest, PasswordFileOfOneRecordIsTheStoredPassword) {
    // The filler x shows that the text ends where the length byte says, after 10 characters, and
    // not at the end of the record.
    writeFile("Vestrik.001", record("0449040770", 255, 'x'));
    EXPECT_EQ(run(readPasswordFile), -1);
    EXPECT_EQ(stored(), "0449040770");
}

TEST_F(ConfigTest, TheLastRecordOfThePasswordFileWins) {
    // The longer second text has to replace both the characters and the length of the first.
    writeFile("Vestrik.001", record("111", 255) + record("2222", 255));
    EXPECT_EQ(run(readPasswordFile), -1);
    EXPECT_EQ(stored(), "2222");
}

TEST_F(ConfigTest, AnEmptyPasswordFileLeavesTheStoredPasswordEmpty) {
    // No record at all is a normal end of file, unlike a record cut short, which stops with 100.
    writeFile("Vestrik.001", "");
    EXPECT_EQ(run(readPasswordFile), -1);
    EXPECT_EQ(storedPassword.length, 0);
}

TEST_F(ConfigTest, ALengthByteOf255UsesTheWholeRecord) {
    // 256 bytes are one length byte and 255 characters, the longest password a record can hold.
    std::string r(256, '7');
    r[0] = static_cast<char>(255);
    writeFile("Vestrik.001", r);
    EXPECT_EQ(run(readPasswordFile), -1);
    EXPECT_EQ(stored(), std::string(255, '7'));
}

// Files of 100 MB read as fast as small ones and with the same results: the
// last record or group wins, a group cut short at the end stops with 100.
TEST_F(ConfigTest, HugeFilesGiveWhatTheirLastRecordsGive) {
    const uint64_t mb100 = 100ull * 1024 * 1024;
    // 104857600 bytes are exactly 409600 records of 256, so the file ends on a record boundary.
    ASSERT_TRUE(fixture::writeHugeFile("Vestrik.001", mb100 / 256 * 256, record("0449040770", 255)));
    EXPECT_EQ(run(readPasswordFile), -1);
    EXPECT_EQ(stored(), "0449040770");

    const std::string last = settingsFile({"1", "2", "1", "9", "14", "0"});
    // Rounding down to whole groups gives 104857596 bytes, which puts the last group on a group
    // boundary.
    ASSERT_TRUE(fixture::writeHugeFile("Vestrik.002", mb100 / 18 * 18, last));
    EXPECT_EQ(run(readSettingsFile), -1);
    decodeSettings();
    EXPECT_EQ(settings.attemptLimit, 1);
    EXPECT_EQ(settings.bannerColor, 9);
    EXPECT_EQ(settings.promptColor, 14);

    // 100 MB is not a multiple of 18; 100 MB and 255 bytes not one of 256.
    ASSERT_NE(mb100 % 18, 0u);
    // The 4 bytes beyond the last whole group are an incomplete group, hence 100. Likewise the
    // password file below ends in 255 bytes, one short of a record.
    ASSERT_TRUE(fixture::writeHugeFile("Vestrik.002", mb100, last));
    EXPECT_EQ(run(readSettingsFile), 100);
    ASSERT_TRUE(fixture::writeHugeFile("Vestrik.001", mb100 + 255, record("1", 254)));
    EXPECT_EQ(run(readPasswordFile), 100);
}

TEST_F(ConfigTest, FileFailuresStopWithTheErrorNumber) {
    struct Case {
        const char* what;
        // Seven records are 21 bytes, a whole group and 3 bytes of a second; 17 bytes are one
        // short of a single group. Both stop with 100, so complete data before the cut does not
        // help.
        std::function<void()> prepare;
        std::function<void()> read;
        int code;
    } cases[] = {
        {"password file missing", [] {}, readPasswordFile, 2},
        {"settings file missing", [] {}, readSettingsFile, 2},
        {"password record cut short", [] { writeFile("Vestrik.001", record("1", 255) + "abc"); },
         readPasswordFile, 100},
        {"settings file of 7 records",
         [] { writeFile("Vestrik.002", settingsFile({"1", "1", "1", "1", "1", "1", "2"})); }, readSettingsFile,
         100},
        {"settings file of 17 bytes",
         [] { writeFile("Vestrik.002", settingsFile({"1", "1", "1", "1", "1", "1"}).substr(0, 17)); },
         readSettingsFile, 100},
        {"password file is a directory", [] { mkdir("Vestrik.001", 0755); }, readPasswordFile, 5},
    };
    for (auto& c : cases) {
        // The missing-file cases need both names absent, and remove_all also clears a directory
        // left under the name.
        std::filesystem::remove_all("Vestrik.001");
        std::filesystem::remove_all("Vestrik.002");
        clearProgramState();
        c.prepare();
        EXPECT_EQ(run(c.read), c.code) << c.what;
    }
}

TEST_F(ConfigTest, AReadOnlyPasswordFileCannotBeOpenedForWriting) {
    writeFile("Vestrik.001", record("123", 255));
    fileFaults::makeReadOnly("Vestrik.001");
    // The test only reads, yet gets 5 (access denied), because the reader's open asks for write
    // access too.
    EXPECT_EQ(run(readPasswordFile), 5);
}

// The review and echo settings stay texts as read, while the attempt limit and the colours are
// decoded to numbers.
struct Decoded {
    int attempts;
    std::string review, echo;
    int banner, prompt;
};

std::string text(const ShortString<2>& s) { return std::string(reinterpret_cast<const char*>(s.text), s.length); }

TEST_F(ConfigTest, SettingsAreDecodedByWholeTextComparison) {
    // The texts stand in the order attempts, review, echo, banner, prompt; the sixth is not
    // compared. Unrecognised attempts give 3 and unrecognised colours 0, so "01" as a banner is 0,
    // not 1.
    struct Case {
        std::string file;
        Decoded expected;
    } cases[] = {
        {settingsFile({"1", "3", "1", "9", "14", "0"}), {1, "3", "1", 9, 14}},
        {settingsFile({"2", "2", "2", "15", "1", ""}), {2, "2", "2", 15, 1}},
        {settingsFile({"3", "1", "0", "10", "7", "x"}), {3, "1", "0", 10, 7}},
        // Not recognised: a leading zero or blank, an empty text, 16, 0.
        {settingsFile({"01", " 2", "", "01", " 5", ""}), {3, " 2", "", 0, 0}},
        {settingsFile({"x", "", "3", "16", "0", ""}), {3, "", "3", 0, 0}},
        // An empty file: every field its default.
        {"", {3, "", "", 0, 0}},
        // Two groups of six: the last one wins.
        {settingsFile({"1", "3", "1", "9", "14", "0"}) + settingsFile({"2", "2", "2", "4", "5", "0"}),
         {2, "2", "2", 4, 5}},
        // Length bytes above 2 are no recognised text: 03 '1' '5' is not "15".
        {fixture::bytes({3, '2', ' ', 3, '3', ' ', 3, '1', ' ', 3, '1', '5', 200, '1', '4', 1, '0', ' '}),
         {3, "", "", 0, 0}},
    };
    for (auto& c : cases) {
        // Without this, the empty file would show the settings of the case before instead of the
        // defaults.
        clearProgramState();
        writeFile("Vestrik.002", c.file);
        // Decoding works on what the reader stored, so both run in this order within one run.
        ASSERT_EQ(run([] {
                      readSettingsFile();
                      decodeSettings();
                  }),
                  -1);
        EXPECT_EQ(settings.attemptLimit, c.expected.attempts);
        EXPECT_EQ(text(settings.journalReview), c.expected.review);
        EXPECT_EQ(text(settings.echoMode), c.expected.echo);
        EXPECT_EQ(settings.bannerColor, c.expected.banner);
        EXPECT_EQ(settings.promptColor, c.expected.prompt);
    }
}

TEST_F(ConfigTest, RecordCodecsKeepTheFormat) {
    uint8_t r[3];
    encodeShortStringRecord(TEXT("05"), 2, r);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r), 3), fixture::bytes({2, '0', '5'}));
    encodeShortStringRecord(TEXT("7"), 2, r);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], '7');
    uint8_t out[2];
    uint8_t length;
    // The length byte claims 9 characters where only 2 follow. The decoder cuts it to 2, which
    // also keeps the copy within out.
    const uint8_t longRecord[] = {9, 'a', 'b'};
    decodeShortStringRecord(longRecord, 2, out, length);
    EXPECT_EQ(length, 2);  // never more than the record holds
}

}  // namespace
