// The installer's rules for the start-up files: a table of start-up files
// and the text the install writes for each (or its refusal), then what the
// texts give when installed again, uninstalled, examined, and the batch
// file's earlier start of the lock.
//
// The record line's length and CRC-32 are checked on their own (the length
// of the text, the CRC-32 of the text with its digits read as zeros) and
// then stand as LLLLLLLL and CCCCCCCC in the expected texts.
#include <string>
#include <vector>

#include "src/crypto/crc32.h"
#include "tests/unit/fixture.h"
#include "tools/install/startup_rules.h"

namespace {

using fixture::viewOf;

const char gate[] = "C:\\VESTRIK\\VSTART.COM";

std::string text(const StartupText& t) { return std::string(reinterpret_cast<const char*>(t.bytes), t.length); }
std::string text(TextView t) { return std::string(reinterpret_cast<const char*>(t.data), t.length); }

std::string lines(const std::vector<std::string>& list, const std::string& end = "\r\n") {
    std::string s;
    for (const auto& l : list) s += l + end;
    return s;
}

// The record line as the install writes it (UTF-8 here).
std::string recordLine(const std::string& what, const std::string& fields) {
    return fixture::cp437("REM Vestrik-Sperre (VINSTALL): Start über INSTALL=" + what + " [V1 " + fields +
                          " L=LLLLLLLL C=CCCCCCCC]");
}

// The text with its record's length and check sum verified and replaced
// by the placeholders; the reason when they are wrong.
std::string withPlaceholders(std::string t, std::string& wrong) {
    size_t l = t.find(" L="), c = t.find(" C=");
    if (l == std::string::npos || c == std::string::npos) return t;
    std::string lengthDigits = t.substr(l + 3, 8), crcDigits = t.substr(c + 3, 8);
    char expected[9];
    snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(t.size()));
    if (lengthDigits != expected) wrong += "length " + lengthDigits + " of a text of " + expected + "; ";
    std::string zeroed = t;
    zeroed.replace(c + 3, 8, "00000000");
    uint32_t crc = crc32End(crc32Add(crc32Begin, reinterpret_cast<const uint8_t*>(zeroed.data()), zeroed.size()));
    snprintf(expected, sizeof expected, "%08X", crc);
    if (crcDigits != expected) wrong += "CRC " + crcDigits + ", not " + expected + "; ";
    t.replace(l + 3, 8, "LLLLLLLL");
    t.replace(c + 3, 8, "CCCCCCCC");
    return t;
}

struct Case {
    const char* what;
    Dialect dialect;
    std::string before;
    const char* choice;
    bool existed;
    std::string expected;  // empty: a refusal
    Refusal refusal = Refusal::none;
    uint16_t line = 0;
};

const std::string rem = "REM das bleibt";

std::vector<Case> cases() {
    const Dialect fd = Dialect::freedos, ms = Dialect::msdos;
    std::string freedos13 = lines({"!LASTDRIVE=Z", "!BUFFERS=20", "!MENUCOLOR=7,0", "", "MENUDEFAULT=1,5",
                                   "MENU 1 - Load FreeDOS with its drivers", "MENU 2 - Safe Mode", "MENU 3 - Emergency",
                                   "", "12?DOS=HIGH", "3?DOS=LOW", "1?SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT",
                                   "23?SHELL=C:\\COMMAND.COM C:\\ /E:512 /P=C:\\FDAUTO.BAT"});
    return {
        {"plain", fd, lines({"FILES=20", "SHELL=C:\\COMMAND.COM /P"}), "", true,
         lines({recordLine(", /N dazu, Original FDCONFIG.VBK", "W=- N=1 B=1"), "SWITCHES=/N", "FILES=20",
                "SHELL=C:\\COMMAND.COM /P", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"SWITCHES without /N", fd, lines({"switches=/F", "FILES=20"}), "", true,
         lines({recordLine(", /N dazu, Original FDCONFIG.VBK", "W=- N=1 B=1"), "switches=/F /N", "FILES=20",
                "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"SWITCHES=/N already", fd, lines({"FILES=20", "SWITCHES=/K /n", rem}), "", true,
         lines({recordLine(", Original FDCONFIG.VBK", "W=- N=0 B=1"), "FILES=20", "SWITCHES=/K /n", rem,
                "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"a FreeDOS menu with its default", fd, freedos13, "", true,
         lines({recordLine(", /N dazu, Menü flach, Original FDCONFIG.VBK", "W=1 N=1 B=1"), "SET CONFIG=1",
                "SWITCHES=/N", "!LASTDRIVE=Z", "!BUFFERS=20", "", "", "DOS=HIGH",
                "SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"a FreeDOS menu, choice 3 asked for", fd, freedos13, "3", true,
         lines({recordLine(", /N dazu, Menü flach, Original FDCONFIG.VBK", "W=3 N=1 B=1"), "SET CONFIG=3",
                "SWITCHES=/N", "!LASTDRIVE=Z", "!BUFFERS=20", "", "", "DOS=LOW",
                "SHELL=C:\\COMMAND.COM C:\\ /E:512 /P=C:\\FDAUTO.BAT", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"a FreeDOS menu without a default", fd, lines({"MENU 1 - one", "MENU 2 - two", "1?DEVICE=ONE.SYS"}), "", true, "",
         Refusal::noDefaultChoice, 0},
        {"a FreeDOS menu without a default, choice 2", fd,
         lines({"MENU 1 - one", "MENU 2 - two", "1?DEVICE=ONE.SYS", "12?DEVICE=BOTH.SYS", "SWITCHES=/N"}), "2", true,
         lines({recordLine(", Menü flach, Original FDCONFIG.VBK", "W=2 N=0 B=1"), "SET CONFIG=2",
                "DEVICE=BOTH.SYS", "SWITCHES=/N", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"a FreeDOS menu, a choice it lacks", fd, freedos13, "7", true, "", Refusal::unknownChoice, 0},
        {"an MS-DOS 6 menu", ms,
         lines({"DEVICE=C:\\DOS\\HIMEM.SYS", "[MENU]", "MENUITEM=NET, Mit Netz", "MENUITEM=NONET, Ohne Netz",
                "MENUDEFAULT=NONET, 10", "MENUCOLOR=7,1", "NUMLOCK=OFF", "[COMMON]", "FILES=30", "[NET]",
                "DEVICE=C:\\NET\\NET.SYS", "[NONET]", "DEVICE=C:\\DOS\\ANSI.SYS", "[common]", "SHELL=C:\\COMMAND.COM /P"}),
         "", true,
         lines({recordLine(", /N dazu, Menü flach, Original CONFIG.VBK", "W=NONET N=1 B=1"),
                "SET CONFIG=NONET", "SWITCHES=/N", "DEVICE=C:\\DOS\\HIMEM.SYS", "NUMLOCK=OFF", "FILES=30",
                "DEVICE=C:\\DOS\\ANSI.SYS", "SHELL=C:\\COMMAND.COM /P", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"an MS-DOS 6 menu, block NET asked for", ms,
         lines({"[MENU]", "MENUITEM=NET", "MENUITEM=NONET", "[NET]", "DEVICE=NET.SYS", "[NONET]", "DEVICE=ANSI.SYS"}),
         "net", true,
         lines({recordLine(", /N dazu, Menü flach, Original CONFIG.VBK", "W=net N=1 B=1"),
                "SET CONFIG=net", "SWITCHES=/N", "DEVICE=NET.SYS", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"an MS-DOS 6 menu without a default", ms, lines({"[MENU]", "MENUITEM=A", "[A]", "FILES=20"}), "", true, "",
         Refusal::noDefaultChoice, 0},
        {"an MS-DOS 6 submenu", ms, lines({"[MENU]", "MENUITEM=A", "SUBMENU=B", "[A]", "[B]"}), "A", true, "",
         Refusal::submenu, 3},
        {"MENUITEM outside the menu block", ms, lines({"[COMMON]", "MENUITEM=A", "[A]"}), "A", true, "",
         Refusal::menuNotUnderstood, 2},
        {"blocks in a FreeDOS file", fd, lines({"FILES=20", "[COMMON]"}), "", true, "", Refusal::menuNotUnderstood, 2},
        {"an earlier gate line elsewhere, two SHELL lines", fd,
         lines({"SHELL=C:\\OLD.COM /P", "INSTALL=D:\\OLD\\VSTART.COM", "SWITCHES=/N", "SHELLHIGH=C:\\COMMAND.COM /P"}), "",
         true,
         lines({recordLine(", Original FDCONFIG.VBK", "W=- N=0 B=1"), "SWITCHES=/N", "SHELLHIGH=C:\\COMMAND.COM /P",
                "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"an INCLUDE", ms, lines({"FILES=20", "[MENU]", "MENUITEM=A", "[A]", "INCLUDE=B", "[B]"}), "A", true, "",
         Refusal::include, 5},
        {"CR-only line ends", fd, "FILES=20\rSHELL=C:\\COMMAND.COM /P\r", "", true, "", Refusal::bareCarriageReturn, 1},
        {"LF-only line ends, the last without one", fd, "FILES=20\nSWITCHES=/N\nBUFFERS=10", "", true,
         lines({recordLine(", Original FDCONFIG.VBK", "W=- N=0 B=1"), "FILES=20", "SWITCHES=/N", "BUFFERS=10",
                "INSTALL=C:\\VESTRIK\\VSTART.COM"},
               "\n")},
        {"no file", fd, "", "", false,
         lines({recordLine(", /N dazu, vorher keine Datei", "W=- N=1 B=0"), "SWITCHES=/N", "INSTALL=C:\\VESTRIK\\VSTART.COM"})},
        {"an end-of-file mark and what follows it", fd, "FILES=20\r\n\x1a" "rest", "", true,
         lines({recordLine(", /N dazu, Original FDCONFIG.VBK", "W=- N=1 B=1"), "SWITCHES=/N", "FILES=20",
                "INSTALL=C:\\VESTRIK\\VSTART.COM"}) +
             "\x1a" "rest"},
        {"too long", fd, std::string(maxStartupBytes + 1, 'x'), "", true, "", Refusal::tooLong, 0},
    };
}

InstallRequest requestFor(const Case& c, const std::string& choice) {
    return InstallRequest{c.dialect, asciiView(gate), viewOf(choice),
                          c.dialect == Dialect::msdos ? TEXT("CONFIG.VBK") : TEXT("FDCONFIG.VBK"), c.existed};
}

TEST(InstallRules, TheTableOfStartupFiles) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        std::string choice = c.choice;
        StartupText after;
        InstallOutcome o;
        composeInstall(viewOf(c.before), requestFor(c, choice), after, o);
        if (c.expected.empty()) {
            EXPECT_EQ(o.refusal, c.refusal);
            EXPECT_EQ(o.line, c.line);
            EXPECT_EQ(after.length, 0);
            EXPECT_FALSE(o.changed);
            continue;
        }
        ASSERT_EQ(o.refusal, Refusal::none);
        std::string wrong;
        EXPECT_EQ(withPlaceholders(text(after), wrong), c.expected);
        EXPECT_EQ(wrong, "");
        EXPECT_TRUE(o.changed);

        // Installed again: nothing changes, and it says so.
        StartupText again;
        InstallOutcome o2;
        composeInstall(after.view(), requestFor(c, ""), again, o2);
        EXPECT_EQ(o2.refusal, Refusal::none);
        EXPECT_FALSE(o2.changed);
        EXPECT_TRUE(o2.recordCarried);
        EXPECT_EQ(text(again), text(after));

        // The text as written: the uninstall puts the file before back.
        InstallRecord record;
        findInstallRecord(after.view(), record);
        EXPECT_TRUE(record.found && record.matches);
        StartupText none;
        UninstallOutcome u;
        composeUninstall(after.view(), c.dialect, none, u);
        EXPECT_EQ(u.way, c.existed ? UninstallWay::restoreBackup : UninstallWay::deleteFile);

        // The text as the kernel runs it now.
        StartupFindings f;
        examineStartup(after.view(), c.dialect, f);
        EXPECT_EQ(f.unreadable, Refusal::none);
        EXPECT_EQ(f.gateLines, 1);
        EXPECT_TRUE(f.switchesOff);
        EXPECT_FALSE(f.menu);
        EXPECT_TRUE(f.record);
        EXPECT_EQ(text(f.lockDirectory), "C:\\VESTRIK");
    }
}

// After a line was added by hand the uninstall takes out only the
// install's lines: a text without a menu comes back as it was, with the
// new line.
TEST(InstallRules, UninstallOfAChangedTextTakesOutOnlyTheInstallsLines) {
    struct Changed {
        const char* what;
        std::string before;
        bool removesSwitches;
    } table[] = {
        {"SWITCHES added", lines({"FILES=20", "SHELL=C:\\COMMAND.COM /P"}), true},
        {"/N added to SWITCHES", lines({"SWITCHES=/F", "FILES=20"}), true},
        {"/N was there", lines({"SWITCHES=/N /F", "FILES=20"}), false},
        {"LF-only", "FILES=20\nSET CONFIG=1\n", true},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        StartupText after;
        InstallOutcome o;
        composeInstall(viewOf(c.before), InstallRequest{Dialect::freedos, asciiView(gate), {}, TEXT("FDCONFIG.VBK"), true},
                       after, o);
        std::string edited = text(after) + (c.before.find("\r\n") != std::string::npos ? "BUFFERS=30\r\n" : "BUFFERS=30\n");
        StartupText back;
        UninstallOutcome u;
        composeUninstall(viewOf(edited), Dialect::freedos, back, u);
        EXPECT_EQ(u.way, UninstallWay::removeLines);
        EXPECT_EQ(u.gateLinesRemoved, 1);
        EXPECT_EQ(u.switchesRemoved, c.removesSwitches);
        EXPECT_EQ(text(back), c.before + (c.before.find("\r\n") != std::string::npos ? "BUFFERS=30\r\n" : "BUFFERS=30\n"));
    }
}

TEST(InstallRules, UninstallOfAChangedFlatMenuNamesTheBackupAndDropsTheConfigVariable) {
    std::string before = lines({"MENUDEFAULT=2", "MENU 1 - a", "MENU 2 - b", "1?FILES=10", "2?FILES=20"});
    StartupText after;
    InstallOutcome o;
    composeInstall(viewOf(before), InstallRequest{Dialect::freedos, asciiView(gate), {}, TEXT("FDCONFIG.VBK"), true}, after, o);
    std::string edited = text(after) + "REM neu\r\n";
    StartupText back;
    UninstallOutcome u;
    composeUninstall(viewOf(edited), Dialect::freedos, back, u);
    EXPECT_EQ(u.way, UninstallWay::removeLines);
    EXPECT_TRUE(u.menuInBackup);
    EXPECT_EQ(text(u.choice.view()), "2");
    EXPECT_EQ(text(back), lines({"FILES=20", "REM neu"}));
}

TEST(InstallRules, UninstallWithoutARecordTakesOutTheGateAndKeepsSwitches) {
    std::string byHand = lines({"SWITCHES=/N", "INSTALL=C:\\VESTRIK\\VSTART.COM", "FILES=20"});
    StartupText back;
    UninstallOutcome u;
    composeUninstall(viewOf(byHand), Dialect::freedos, back, u);
    EXPECT_EQ(u.way, UninstallWay::removeLines);
    EXPECT_TRUE(u.switchesUnknown);
    EXPECT_EQ(text(back), lines({"SWITCHES=/N", "FILES=20"}));
    composeUninstall(viewOf(lines({"FILES=20"})), Dialect::freedos, back, u);
    EXPECT_EQ(u.way, UninstallWay::notInstalled);
}

TEST(InstallRules, AnInstalledTextForAnotherDirectoryGetsTheNewGateAndKeepsItsRecord) {
    std::string before = lines({"MENUDEFAULT=1", "MENU 1 - a", "1?FILES=10"});
    StartupText first, second;
    InstallOutcome o;
    composeInstall(viewOf(before), InstallRequest{Dialect::freedos, asciiView(gate), {}, TEXT("FDCONFIG.VBK"), true}, first, o);
    composeInstall(first.view(),
                   InstallRequest{Dialect::freedos, TEXT("D:\\LOCK\\VSTART.COM"), {}, TEXT("FDCONFIG.VBK"), true}, second, o);
    EXPECT_TRUE(o.changed);
    EXPECT_TRUE(o.recordCarried);
    EXPECT_EQ(o.gateLinesReplaced, 1);
    std::string wrong;
    EXPECT_EQ(withPlaceholders(text(second), wrong),
              lines({recordLine(", /N dazu, Menü flach, Original FDCONFIG.VBK", "W=1 N=1 B=1"),
                     "SET CONFIG=1", "SWITCHES=/N", "FILES=10", "INSTALL=D:\\LOCK\\VSTART.COM"}));
    EXPECT_EQ(wrong, "");
    // Its uninstall still restores the file before the first install.
    StartupText back;
    UninstallOutcome u;
    composeUninstall(second.view(), Dialect::freedos, back, u);
    EXPECT_EQ(u.way, UninstallWay::restoreBackup);
}

TEST(InstallRules, TheRecordNoLongerMatchesWhenAByteChanged) {
    StartupText after;
    InstallOutcome o;
    composeInstall(viewOf(lines({"FILES=20"})), InstallRequest{Dialect::freedos, asciiView(gate), {}, TEXT("FDCONFIG.VBK"), true},
                   after, o);
    std::string t = text(after);
    for (size_t at : {t.size() - 3, size_t{0}, t.find("FILES") + 1}) {
        std::string changed = t;
        changed[at] = changed[at] == 'X' ? 'Y' : 'X';
        InstallRecord r;
        findInstallRecord(viewOf(changed), r);
        EXPECT_FALSE(r.found && r.matches) << "byte " << at;
    }
    InstallRecord r;
    findInstallRecord(viewOf(t + "\r\n"), r);
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.matches);
}

// What the check reads from start-up texts that the install did not write.
TEST(InstallRules, ExamineStartup) {
    struct Examined {
        const char* what;
        Dialect dialect;
        std::string text;
        uint8_t gates;
        bool asks, inChoice, switchesOff, menu;
        const char* lockDirectory;
    } table[] = {
        {"nothing", Dialect::freedos, lines({"FILES=20"}), 0, false, false, false, false, ""},
        {"the guide's lines", Dialect::freedos, lines({"SWITCHES=/N", "INSTALL=C:\\VESTRIK\\VSTART.COM"}), 1, false, false,
         true, false, "C:\\VESTRIK"},
        {"the lock's directory named", Dialect::freedos, lines({"INSTALL=A:\\VSTART.COM C:\\VESTRIK"}), 1, false, false, false,
         false, "C:\\VESTRIK"},
        {"in the root", Dialect::freedos, lines({"installhigh=C:\\vstart.com"}), 1, false, false, false, false, "C:\\"},
        {"asked in front", Dialect::freedos, lines({"?INSTALL=C:\\V\\VSTART.COM"}), 1, true, false, false, false, "C:\\V"},
        {"asked before the =", Dialect::msdos, lines({"INSTALL?=C:\\V\\VSTART.COM"}), 1, true, false, false, false, "C:\\V"},
        {"in a choice", Dialect::freedos, lines({"MENU 1 - a", "1?INSTALL=C:\\V\\VSTART.COM", "SWITCHES=/N"}), 1, false, true,
         true, true, "C:\\V"},
        {"in a block", Dialect::msdos, lines({"[MENU]", "MENUITEM=A", "[A]", "INSTALL=C:\\V\\VSTART.COM"}), 1, false, true,
         false, true, "C:\\V"},
        {"another program", Dialect::freedos, lines({"INSTALL=C:\\DOS\\SHARE.EXE", "SWITCHES=/F"}), 0, false, false, false,
         false, ""},
    };
    for (const auto& e : table) {
        SCOPED_TRACE(e.what);
        StartupFindings f;
        examineStartup(viewOf(e.text), e.dialect, f);
        EXPECT_EQ(f.gateLines, e.gates);
        EXPECT_EQ(f.gateAsks, e.asks);
        EXPECT_EQ(f.gateInChoice, e.inChoice);
        EXPECT_EQ(f.switchesOff, e.switchesOff);
        EXPECT_EQ(f.menu, e.menu);
        EXPECT_EQ(text(f.lockDirectory), e.lockDirectory);
    }
}

TEST(InstallRules, TheStartupBatchFile) {
    EXPECT_EQ(text(startupBatchOf(viewOf(lines({"SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT"})), Dialect::freedos)),
              "C:\\FDAUTO.BAT");
    EXPECT_EQ(text(startupBatchOf(viewOf(lines({"SHELL=A:\\COMMAND.COM /P=A:\\X.BAT", "SHELLHIGH=A:\\COMMAND.COM /P:B.BAT"})),
                                  Dialect::freedos)),
              "B.BAT");
    EXPECT_EQ(text(startupBatchOf(viewOf(lines({"SHELL=A:\\COMMAND.COM /E:512 /P"})), Dialect::freedos)), "");
    EXPECT_EQ(text(startupBatchOf(viewOf(lines({"FILES=20"})), Dialect::msdos)), "");
}

TEST(InstallRules, TheEarlierStartOfTheLockLeavesTheBatchFile) {
    // The guide's older start-up file, with a check for a data file.
    std::string before = lines({"@ECHO OFF", "C:", "CD \\VESTRIK", "IF NOT EXIST VESTRIK.001 GOTO STOP", "VESTRIK",
                                "IF ERRORLEVEL 1 GOTO STOP", "CD \\", "ECHO weiter", "IF ERRORLEVEL 1 ECHO nicht die Sperre",
                                "GOTO END", ":STOP", "CTTY NUL", ":END"});
    StartupText after;
    uint8_t taken;
    Refusal refusal;
    takeOutEarlierStart(viewOf(before), TEXT("FDCONFIG.SYS"), after, taken, refusal);
    EXPECT_EQ(refusal, Refusal::none);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(text(after), lines({"@ECHO OFF", "C:", "CD \\VESTRIK",
                                  "REM Vestrik startet aus FDCONFIG.SYS: IF NOT EXIST VESTRIK.001 GOTO STOP",
                                  "REM Vestrik startet aus FDCONFIG.SYS: VESTRIK",
                                  "REM Vestrik startet aus FDCONFIG.SYS: IF ERRORLEVEL 1 GOTO STOP", "CD \\", "ECHO weiter",
                                  "IF ERRORLEVEL 1 ECHO nicht die Sperre", "GOTO END", ":STOP", "CTTY NUL", ":END"}));
    for (const char* line : {"@C:\\VESTRIK\\VESTRIK.COM", "call vstart", "LH A:\\VSTART.COM C:\\VESTRIK"}) {
        takeOutEarlierStart(viewOf(lines({line})), TEXT("CONFIG.SYS"), after, taken, refusal);
        EXPECT_EQ(taken, 1) << line;
    }
    // Nothing of the lock: nothing to write.
    takeOutEarlierStart(viewOf(lines({"ECHO VESTRIK", "CD \\VESTRIK", "REM VESTRIK"})), TEXT("CONFIG.SYS"), after, taken,
                        refusal);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(after.length, 0);
}

}  // namespace
