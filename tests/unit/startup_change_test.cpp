// A start-up file changed by the installer, cut off after every single
// file operation (the cut points of configuration_change_test.cpp: the test
// binary's C library calls for open, write, rename, unlink, ftruncate and
// chmod end the run just before the N-th of them, N = 0, 1, 2 ... until a
// run gets through). At every cut the kernel must find a whole start-up
// file, the old text or the new one (FreeDOS: FDCONFIG.SYS when it is
// there, else CONFIG.SYS; MS-DOS: CONFIG.SYS, which lacks a file at one
// moment of its change, and only there). The next run's repair, itself cut
// at every operation, must finish the change: the new text in place, the
// file beside it as it was, the backup as the change promised, no work file.
//
// The disk is the scratch folder as the boot drive C: (port_disk_host.cpp's
// tree), so the operations are those the installer makes on Linux; a write
// that is cut writes half of its bytes.
#include <map>
#include <string>
#include <vector>

#include "tests/unit/cut_points.h"
#include "tests/unit/fixture.h"
#include "tools/install/install_port.h"
#include "tools/install/port_host.h"
#include "tools/install/startup_change.h"

namespace {

using fixture::Files;

// The start-up file the kernel reads, or "(none)".
std::string kernelReads(const Files& f, Dialect dialect) {
    if (dialect == Dialect::freedos && f.count("FDCONFIG.SYS")) return f.at("FDCONFIG.SYS");
    if (f.count("CONFIG.SYS")) return f.at("CONFIG.SYS");
    return "(none)";
}

struct Scene {
    const char* what;
    Dialect dialect;
    Files before;
    const char* target;
    ChangePlan plan;
    bool keepOld;
    bool dropBackup;
    std::string text;  // the new text
    Files after;       // what the finished change leaves
};

const std::string oldText = "FILES=20\r\nSHELL=C:\\COMMAND.COM /P\r\n";
const std::string newText =
    "REM new\r\nSWITCHES=/N\r\nFILES=20\r\nSHELL=C:\\COMMAND.COM /P\r\nINSTALL=C:\\VESTRIK\\VSTART.COM\r\n";
const std::string otherConfig = "FILES=10\r\nREM CONFIG.SYS of another DOS\r\n";

std::vector<Scene> scenes() {
    return {
        {"FreeDOS, FDCONFIG.SYS alone", Dialect::freedos, {{"FDCONFIG.SYS", oldText}, {"KERNEL.SYS", "k"}},
         "C:\\FDCONFIG.SYS", ChangePlan::standIn, true, false, newText,
         {{"FDCONFIG.SYS", newText}, {"FDCONFIG.VBK", oldText}, {"KERNEL.SYS", "k"}}},
        {"FreeDOS, FDCONFIG.SYS with a CONFIG.SYS beside it", Dialect::freedos,
         {{"FDCONFIG.SYS", oldText}, {"CONFIG.SYS", otherConfig}}, "C:\\FDCONFIG.SYS", ChangePlan::savedStandIn, true,
         false, newText, {{"FDCONFIG.SYS", newText}, {"FDCONFIG.VBK", oldText}, {"CONFIG.SYS", otherConfig}}},
        {"FreeDOS, CONFIG.SYS alone", Dialect::freedos, {{"CONFIG.SYS", oldText}}, "C:\\CONFIG.SYS", ChangePlan::front,
         true, false, newText, {{"CONFIG.SYS", newText}, {"CONFIG.VBK", oldText}}},
        {"FreeDOS, no start-up file", Dialect::freedos, {{"AUTOEXEC.BAT", "x"}}, "C:\\CONFIG.SYS", ChangePlan::create,
         true, false, newText, {{"CONFIG.SYS", newText}, {"AUTOEXEC.BAT", "x"}}},
        {"FreeDOS, the uninstall putting FDCONFIG.VBK back", Dialect::freedos,
         {{"FDCONFIG.SYS", newText}, {"FDCONFIG.VBK", oldText}}, "C:\\FDCONFIG.SYS", ChangePlan::standIn, false, true,
         oldText, {{"FDCONFIG.SYS", oldText}}},
        {"FreeDOS, the uninstall of CONFIG.SYS with a file beside", Dialect::freedos,
         {{"FDCONFIG.SYS", newText}, {"FDCONFIG.VBK", oldText}, {"CONFIG.SYS", otherConfig}}, "C:\\FDCONFIG.SYS",
         ChangePlan::savedStandIn, false, true, oldText, {{"FDCONFIG.SYS", oldText}, {"CONFIG.SYS", otherConfig}}},
        {"MS-DOS, CONFIG.SYS", Dialect::msdos, {{"CONFIG.SYS", oldText}}, "C:\\CONFIG.SYS", ChangePlan::replace, true,
         false, newText, {{"CONFIG.SYS", newText}, {"CONFIG.VBK", oldText}}},
    };
}

// The scene a run cut off works on.
const Scene* current;

int runChange() {
    const Scene& s = *current;
    StartupText text, spare;
    text.length = static_cast<uint16_t>(s.text.size());
    memcpy(text.bytes, s.text.data(), s.text.size());
    ChangeRequest r{};
    r.plan = s.plan;
    snprintf(r.target, sizeof r.target, "%s", s.target);
    r.keepOld = s.keepOld;
    r.dropBackup = s.dropBackup;
    return changeStartupFile(r, text, spare) == 0 ? 0 : 1;
}

int runRepair() {
    static StartupText a, b;
    RepairOutcome outcome;
    char target[80];
    return repairStartupChange('C', false, a, b, outcome, target, sizeof target) == 0 ? 0 : 1;
}

class StartupChangeCutOff : public fixture::SimTest {
protected:
    void SetUp() override {
        fixture::SimTest::SetUp();
        useDiskTree(".");
        setBootDriveLetter('C');
        cut::tearWrite = true;
        cut::dosRename = true;
    }
    void TearDown() override {
        cut::tearWrite = false;
        cut::dosRename = false;
        fixture::SimTest::TearDown();
    }
};

// What the kernel meets after a cut: the old text or the new one; MS-DOS
// may find no file, which is counted.
void expectBootable(const Scene& s, const std::string& where, int& withoutFile) {
    std::string reads = kernelReads(fixture::filesHere(), s.dialect);
    std::string old = kernelReads(s.before, s.dialect);
    if (reads == "(none)" && s.dialect == Dialect::msdos) {
        ++withoutFile;
        return;
    }
    EXPECT_TRUE(reads == old || reads == s.text) << where << ": the kernel reads\n" << reads;
}

}  // namespace

TEST_F(StartupChangeCutOff, EveryCutLeavesAWholeStartupFileAndTheNextRunFinishes) {
    for (const Scene& s : scenes()) {
        current = &s;
        int withoutFile = 0;
        int cuts = 0;
        for (int first = 0;; ++first) {
            ASSERT_LT(first, 200) << s.what << ": the change never got through";
            fixture::layOutFiles(s.before);
            EXPECT_EQ(planFor(s.target, s.dialect), s.plan) << s.what;
            int status;
            if (!runCutOff(runChange, first, status)) {
                EXPECT_EQ(status, 0) << s.what << ": the uncut run";
                EXPECT_EQ(fixture::filesHere(), s.after) << s.what << ": the uncut run";
                break;
            }
            ++cuts;
            std::string where = std::string(s.what) + ", cut before operation " + std::to_string(first);
            expectBootable(s, where, withoutFile);
            Files afterCut = fixture::filesHere();
            for (int second = 0;; ++second) {
                ASSERT_LT(second, 200) << where << ": the repair never got through";
                fixture::layOutFiles(afterCut);
                bool repairCut = runCutOff(runRepair, second, status);
                std::string again = where + ", repair cut before " + std::to_string(second);
                if (repairCut) expectBootable(s, again, withoutFile);
                else EXPECT_EQ(status, 0) << again;
                // And the run after it, uncut.
                EXPECT_EQ(runRepair(), 0) << again;
                // Cut before the mark got its name: the change never began.
                EXPECT_EQ(fixture::filesHere(), afterCut.count("VINSTALL.VMK") ? s.after : s.before) << again;
                if (!repairCut) break;
            }
        }
        EXPECT_GE(cuts, 4) << s.what;
        // MS-DOS: only the moment between its two renames lacks a file
        // (met by the change's cut and by the repair's cut there).
        if (s.dialect == Dialect::msdos) {
            EXPECT_GT(withoutFile, 0) << s.what;
        }
    }
}

// A change cut off once its mark is set always ends new, and says so.
TEST_F(StartupChangeCutOff, TheRepairSaysWhatItDid) {
    const Scene s = scenes()[0];
    current = &s;
    fixture::layOutFiles(s.before);
    // Cut just after the mark got its name (the rename is an operation).
    int status;
    int first = 0;
    for (;; ++first) {
        fixture::layOutFiles(s.before);
        ASSERT_TRUE(runCutOff(runChange, first, status));
        if (fixture::exists("VINSTALL.VMK")) break;
    }
    StartupText a, b;
    RepairOutcome outcome;
    char target[80];
    ASSERT_EQ(repairStartupChange('C', true, a, b, outcome, target, sizeof target), 0);
    EXPECT_EQ(outcome, RepairOutcome::finished);
    EXPECT_STREQ(target, "C:\\FDCONFIG.SYS");
    EXPECT_TRUE(fixture::exists("VINSTALL.VMK")) << "examining changes nothing";
    ASSERT_EQ(repairStartupChange('C', false, a, b, outcome, target, sizeof target), 0);
    EXPECT_EQ(outcome, RepairOutcome::finished);
    EXPECT_EQ(fixture::filesHere(), s.after);
    ASSERT_EQ(repairStartupChange('C', false, a, b, outcome, target, sizeof target), 0);
    EXPECT_EQ(outcome, RepairOutcome::none);

    // Before the mark: the work files go, the old text stays.
    fixture::layOutFiles(s.before);
    ASSERT_TRUE(runCutOff(runChange, 1, status));
    ASSERT_TRUE(fixture::exists("FDCONFIG.VNW"));
    ASSERT_EQ(repairStartupChange('C', false, a, b, outcome, target, sizeof target), 0);
    EXPECT_EQ(outcome, RepairOutcome::discarded);
    EXPECT_EQ(fixture::filesHere(), s.before);
}

// A mark whose texts are not on the disk changes nothing.
TEST_F(StartupChangeCutOff, AMarkThatDoesNotFitChangesNothing) {
    StartupMark m{};
    m.plan = ChangePlan::standIn;
    m.keepOld = true;
    m.newLength = 5;
    m.newCrc = 1234;
    snprintf(m.target, sizeof m.target, "C:\\FDCONFIG.SYS");
    uint8_t bytes[changeMarkBytes];
    encodeStartupMark(m, bytes);
    Files cutOff = {{"FDCONFIG.SYS", oldText}, {"FDCONFIG.VNW", newText},
                    {"VINSTALL.VMK", std::string(reinterpret_cast<char*>(bytes), changeMarkBytes)}};
    fixture::layOutFiles(cutOff);
    StartupText a, b;
    RepairOutcome outcome;
    char target[80];
    ASSERT_EQ(repairStartupChange('C', false, a, b, outcome, target, sizeof target), 0);
    EXPECT_EQ(outcome, RepairOutcome::mismatch);
    EXPECT_EQ(fixture::filesHere(), cutOff);
    // A torn mark too.
    cutOff["VINSTALL.VMK"][30] ^= 1;
    fixture::layOutFiles(cutOff);
    ASSERT_EQ(repairStartupChange('C', false, a, b, outcome, target, sizeof target), 0);
    EXPECT_EQ(outcome, RepairOutcome::mismatch);
    EXPECT_EQ(fixture::filesHere(), cutOff);
}

TEST(StartupChangeNames, WorkNames) {
    char out[80];
    workName("C:\\FDCONFIG.SYS", "VNW", out, sizeof out);
    EXPECT_STREQ(out, "C:\\FDCONFIG.VNW");
    workName("C:\\FDOS\\START.BAT", "VOL", out, sizeof out);
    EXPECT_STREQ(out, "C:\\FDOS\\START.VOL");
    workName("C:\\DOS.D\\AUTOEXEC", "VNW", out, sizeof out);
    EXPECT_STREQ(out, "C:\\DOS.D\\AUTOEXEC.VNW");
}
