// A change of the three files cut off after every single file operation:
// the run is a child process that ends (as a kill ends it) just before its
// N-th operation that changes the disk, for N = 0, 1, 2 … until a run gets
// through; then the next run must leave the installation all old or all new,
// say which truthfully, and leave no work file behind. The next run is cut
// off at every operation as well (a second kill during the repair).
//
// The cuts, DOS's renames and torn writes are those of cut_points.h; a
// rename that fails is a fault of the tests' file port.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "src/config/file_names.h"
#include "src/control/configuration_change.h"
#include "src/platform/host/file_faults.h"
#include "src/platform/system.h"
#include "tests/unit/cut_points.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::Files;

const char* const installed[] = {"Vestrik.001", "Vestrik.002", "Vestrik.003"};
const char* const work[] = {"Vestrik.n00", "Vestrik.n01", "Vestrik.n02", "Vestrik.n03", "Vestrik.o00",
                            "Vestrik.o01", "Vestrik.o02", "Vestrik.o03", "Vestrik.m00"};

// Records of the sizes the tool writes, each file with contents of its own.
const uint16_t recordSizes[] = {256, 3, 3};
const int recordCounts[] = {1, 6, 2};

std::string contents(int file, char version) {
    std::string s;
    for (int r = 0; r < recordCounts[file]; ++r)
        s += std::string(recordSizes[file], static_cast<char>(version + file + r));
    return s;
}

Files installation(char version) {
    Files f;
    for (int i = 0; i < 3; ++i) f[installed[i]] = contents(i, version);
    return f;
}

std::string markBytes(const ChangeMark& mark) {
    uint8_t b[changeMarkSize];
    encodeChangeMark(mark, b);
    return std::string(reinterpret_cast<const char*>(b), changeMarkSize);
}

// What the tool does: the new files under their work names, in records,
// then the replacement.
int writeAndReplace() {
    for (int i = 0; i < 3; ++i) {
        RecordFile f;
        if (createRecordFile(f, newFileNames[i], recordSizes[i]) != 0) return 1;
        std::string bytes = contents(i, 'n');
        for (int r = 0; r < recordCounts[i]; ++r)
            if (writeRecord(f, reinterpret_cast<const uint8_t*>(bytes.data()) + r * recordSizes[i]) != 0) return 1;
        if (closeRecordFile(f) != 0) return 1;
    }
    int failed;
    bool undone;
    return replaceInstallation(failed, undone) == 0 ? 0 : 2;
}

int completeOrUndo() {
    ChangeOutcome outcome;
    return completeOrUndoInterruptedChange(outcome) == 0 ? 0 : 1;
}

struct Case {
    const char* what;
    bool oldInstallation;  // else a first installation (no files before)
    bool dosRename;
    bool tearWrite;
    int failingRename;      // in the change and in the repairs cut off
    bool repairsCutOff;     // the repair is cut off at every operation too
};

// runCutOff with the case's rename failing (the first is 0) in the run
// cut off, and in none of the test's own calls.
bool runCutOffFailingRename(const Case& c, int (*work)(), int limit, int& status) {
    fileFaults::clear();
    if (c.failingRename >= 0)
        fileFaults::inject({fileFaults::Operation::rename, nullptr, dosError::accessDenied,
                            static_cast<uint16_t>(c.failingRename), true});
    bool cutOff = runCutOff(work, limit, status);
    fileFaults::clear();
    return cutOff;
}

std::string describe(const Case& c, int first, int second) {
    return std::string(c.what) + ", cut before operation " + std::to_string(first) +
           (second >= 0 ? ", repair cut before " + std::to_string(second) : "");
}

// After the last run: all old or all new, as said, and nothing else.
void expectWhole(const Files& before, ChangeOutcome said, const std::string& where) {
    Files now = fixture::filesHere();
    for (const char* w : work) EXPECT_EQ(now.count(w), 0u) << where << ": " << w << " left";
    Files newOnes = installation('n');
    bool allNew = now == newOnes;
    bool allOld = now == before;
    EXPECT_TRUE(allNew || allOld) << where << ": a mixed installation";
    if (said == ChangeOutcome::completed) {
        EXPECT_TRUE(allNew) << where << ": said new, is not";
    }
    if (said == ChangeOutcome::undone || said == ChangeOutcome::discarded) {
        EXPECT_TRUE(allOld) << where << ": said old, is not";
    }
    ChangeOutcome again;
    EXPECT_EQ(completeOrUndoInterruptedChange(again), 0) << where;
    EXPECT_EQ(again, ChangeOutcome::none) << where;
}

class ChangeCutOff : public fixture::SimTest {
protected:
    void TearDown() override {
        cut::dosRename = false;
        cut::tearWrite = false;
        fixture::SimTest::TearDown();
    }
};

}  // namespace

TEST_F(ChangeCutOff, EveryCutPointEndsAllOldOrAllNewAfterTheNextRun) {
    const Case cases[] = {
        {"a rewrite", true, false, false, -1, true},
        {"a rewrite, DOS renames", true, true, false, -1, true},
        {"a first installation", false, false, false, -1, true},
        {"a first installation, DOS renames", false, true, false, -1, false},
        {"a rewrite, writes torn", true, false, true, -1, false},
        {"a rewrite, DOS renames, writes torn", true, true, true, -1, false},
        {"a rewrite whose first rename fails", true, false, false, 0, false},
        {"a rewrite whose second rename fails", true, false, false, 1, true},
        {"a rewrite whose third rename fails, DOS renames", true, true, false, 2, true},
        {"a first installation whose third rename fails", false, false, false, 2, false},
    };
    for (const Case& c : cases) {
        cut::dosRename = c.dosRename;
        cut::tearWrite = c.tearWrite;
        Files before = c.oldInstallation ? installation('o') : Files{};
        int cuts = 0;
        for (int first = 0;; ++first) {
            ASSERT_LT(first, 500) << c.what << ": the change never got through";
            fixture::layOutFiles(before);
            int status;
            if (!runCutOffFailingRename(c, writeAndReplace, first, status)) {
                // Got through: done, or failed with the old files back.
                Files now = fixture::filesHere();
                if (c.failingRename < 0) {
                    EXPECT_EQ(status, 0) << c.what;
                }
                EXPECT_EQ(now, status == 0 ? installation('n') : before) << c.what << ": the uncut run";
                break;
            }
            ++cuts;
            ChangeOutcome said;
            if (!c.repairsCutOff) {
                EXPECT_EQ(completeOrUndoInterruptedChange(said), 0) << describe(c, first, -1);
                expectWhole(before, said, describe(c, first, -1));
                continue;
            }
            Files afterCut = fixture::filesHere();
            for (int second = 0;; ++second) {
                ASSERT_LT(second, 500) << describe(c, first, second) << ": the repair never got through";
                fixture::layOutFiles(afterCut);
                bool repairCut = runCutOffFailingRename(c, completeOrUndo, second, status);
                EXPECT_EQ(completeOrUndoInterruptedChange(said), 0) << describe(c, first, second);
                expectWhole(before, repairCut ? said : ChangeOutcome::none, describe(c, first, second));
                if (!repairCut) break;
            }
        }
        EXPECT_GT(cuts, 20) << c.what << ": too few operations to cut";
    }
}

// The lock's step at the start changes nothing and shows nothing when no
// change is pending, and touches no file of the installation.
TEST_F(ChangeCutOff, WithNothingPendingTheLocksStepDoesNothing) {
    fixture::layOutFiles(installation('o'));
    fixture::writeFile("Logbuch.log", "x");
    Files before = fixture::filesHere();
    pid_t child = fork();
    if (child == 0) {
        cut::limit = 0;  // any operation that changes the disk ends the process
        cut::done = 0;
        ChangeOutcome outcome;
        uint16_t error = completeOrUndoInterruptedChange(outcome);
        _exit(error == 0 && outcome == ChangeOutcome::none ? 0 : 1);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "status " << wstatus;
    EXPECT_EQ(fixture::filesHere(), before);
}

// A change cut off after its mark whose next file can no longer be put in
// place (made read-only meanwhile) goes back instead of staying half done.
TEST_F(ChangeCutOff, AChangeThatCannotBeCompletedGoesBack) {
    Files old = installation('o');
    Files cutOff = old;
    cutOff["Vestrik.001"] = contents(0, 'n');
    cutOff["Vestrik.n02"] = contents(1, 'n');
    cutOff["Vestrik.n03"] = contents(2, 'n');
    for (int i = 0; i < 3; ++i) cutOff["Vestrik.o0" + std::to_string(i + 1)] = old[installed[i]];
    ChangeMark mark;
    for (int i = 0; i < 3; ++i) {
        mark.hadOld[i] = true;
        mark.oldAttributes[i] = 0;
        mark.oldSize[i] = mark.newSize[i] = static_cast<uint32_t>(old[installed[i]].size());
    }
    cutOff["Vestrik.n00"] = markBytes(mark);
    fixture::layOutFiles(cutOff);
    ASSERT_EQ(::chmod("Vestrik.002", 0444), 0);
    ChangeOutcome said;
    EXPECT_EQ(completeOrUndoInterruptedChange(said), 0);
    EXPECT_EQ(said, ChangeOutcome::undone);
    EXPECT_EQ(fixture::filesHere(), old);
}
