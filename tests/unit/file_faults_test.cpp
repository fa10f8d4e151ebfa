// The file port of the unit tests (src/platform/host/file_faults.h), which
// the error paths of the other tests stand on: each fault hits its
// operation on its file and nothing else, after the calls it lets through;
// a read-only file and a full disk behave as the real ones do.
#include <string>

#include "src/platform/host/file_faults.h"
#include "src/platform/system.h"
#include "tests/unit/fixture.h"

namespace {

using fileFaults::Fault;
using fileFaults::Operation;
using fixture::readFile;
using fixture::writeFile;

const uint8_t abc[3] = {'a', 'b', 'c'};

// One call of an operation on a file (the other one of the rename is
// "Other.dat"); its result.
uint16_t callOn(Operation op, const char* name) {
    RecordFile f{};
    switch (op) {
    case Operation::open: {
        uint16_t error = openRecordFile(f, name, 3);
        if (error == 0) closeRecordFile(f);
        return error;
    }
    case Operation::create: {
        uint16_t error = createRecordFile(f, name, 3);
        if (error == 0) closeRecordFile(f);
        return error;
    }
    case Operation::commit:
    case Operation::close:
        if (openRecordFile(f, name, 3) != 0) return 99;
        if (op == Operation::commit && writeRecord(f, abc) != 0) return 98;
        return closeRecordFile(f);
    case Operation::rename: return renameFile(name, "Other.dat");
    case Operation::remove: return deleteFile(name);
    case Operation::lock: {
        uint16_t error = lockInstallation(false);
        if (error == 0) unlockInstallation();
        return error;
    }
    default: break;
    }
    // The calls through an open handle.
    if (openRecordFile(f, name, 3) != 0) return 99;
    uint8_t record[3];
    uint16_t error = 0;
    switch (op) {
    case Operation::read: error = readRecord(f, record); break;
    case Operation::write: error = writeRecord(f, abc); break;
    case Operation::seek: error = seekRecord(f, 1); break;
    case Operation::truncate: error = truncateRecordFile(f); break;
    default: break;
    }
    closeRecordFile(f);
    return error;
}

class FileFaults : public fixture::SimTest {
protected:
    // Two files of two records each.
    void layOut() {
        std::filesystem::remove("Other.dat");
        writeFile("Target.dat", "xyzxyz");
        writeFile("Beside.dat", "xyzxyz");
    }
};

// Each operation fails with the fault's error on the file it names, in
// any letter case and under any directory, and goes through on another.
TEST_F(FileFaults, AFaultHitsItsOperationOnItsFileOnly) {
    const Operation operations[] = {Operation::open,     Operation::create, Operation::read,
                                    Operation::write,    Operation::seek,   Operation::truncate,
                                    Operation::commit,   Operation::close,  Operation::rename,
                                    Operation::remove,   Operation::lock};
    for (Operation op : operations) {
        SCOPED_TRACE(static_cast<int>(op));
        fileFaults::clear();
        layOut();
        fileFaults::inject(Fault{op, "../here/TARGET.dat", 29});
        EXPECT_EQ(callOn(op, "Target.dat"), 29);
        EXPECT_EQ(fileFaults::calls(op), 1u);
        layOut();
        if (op != Operation::lock) {
            EXPECT_EQ(callOn(op, "Beside.dat"), 0);
        }
        // The failed call changed nothing but what a commit had written.
        if (op != Operation::commit) {
            EXPECT_EQ(readFile("Target.dat"), "xyzxyz");
        }
    }
}

// A failed close, of the commit or the close itself, still closes the
// file; a commit fails only for a file that was written.
TEST_F(FileFaults, AFailedCloseClosesTheFile) {
    writeFile("Target.dat", "xyz");
    fileFaults::inject(Fault{Operation::commit, "Target.dat", 29});
    RecordFile f{};
    ASSERT_EQ(openRecordFile(f, "Target.dat", 3), 0);
    EXPECT_EQ(closeRecordFile(f), 0);
    ASSERT_EQ(openRecordFile(f, "Target.dat", 3), 0);
    ASSERT_EQ(writeRecord(f, abc), 0);
    RecordFile same = f;
    EXPECT_EQ(closeRecordFile(f), 29);
    uint8_t record[3];
    EXPECT_EQ(readRecord(same, record), 6) << "the handle is no longer open";
}

// `after` lets calls through first, `once` fails one call only.
TEST_F(FileFaults, AFaultCountsTheCallsItHits) {
    writeFile("Target.dat", "");
    fileFaults::inject(Fault{Operation::write, "Target.dat", 101, 2, true});
    fileFaults::inject(Fault{Operation::write, "Target.dat", 29, 4});
    RecordFile f{};
    ASSERT_EQ(openRecordFile(f, "Target.dat", 3), 0);
    uint16_t results[7];
    for (uint16_t& r : results) r = writeRecord(f, abc);
    closeRecordFile(f);
    // Each fault counts every write it hits, also one that another failed.
    const uint16_t expected[7] = {0, 0, 101, 0, 29, 29, 29};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(results[i], expected[i]) << "write " << i;
    EXPECT_EQ(readFile("Target.dat"), "abcabcabc");
    EXPECT_EQ(fileFaults::calls(Operation::write), 7u);
}

// A short write: so many bytes of it reach the file, and it fails.
TEST_F(FileFaults, AShortWriteWritesPartOfItsBytes) {
    TextFile t{};
    ASSERT_EQ(createTextFile(t, "Logbuch.log"), 0);
    fileFaults::inject(Fault{Operation::write, "Logbuch.log", 101, 0, true, 4});
    EXPECT_EQ(writeText(t, TEXT("Programmstart")), 101);
    EXPECT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(readFile("Logbuch.log"), "Prog");
}

// A read-only file is read, never changed; lookUpEntry finds it writable,
// as it finds an immutable file. With no name every file is read-only.
TEST_F(FileFaults, AReadOnlyFileIsReadAndNeverChanged) {
    writeFile("Target.dat", "xyzxyz");
    writeFile("Beside.dat", "xyzxyz");
    RecordFile before{};
    ASSERT_EQ(openRecordFile(before, "Target.dat", 3), 0);
    fileFaults::makeReadOnly("target.DAT");
    EXPECT_EQ(writeRecord(before, abc), 5) << "through a handle opened before";
    EXPECT_EQ(truncateRecordFile(before), 5);
    EXPECT_EQ(closeRecordFile(before), 0);
    for (Operation op : {Operation::open, Operation::create, Operation::rename, Operation::remove})
        EXPECT_EQ(callOn(op, "Target.dat"), 5) << static_cast<int>(op);
    EXPECT_EQ(renameFile("Beside.dat", "Target.dat"), 5) << "replaced by a rename";
    RecordFile f{};
    ASSERT_EQ(openRecordFileForReading(f, "Target.dat", 3), 0);
    uint8_t record[3];
    EXPECT_EQ(readRecord(f, record), 0);
    EXPECT_EQ(closeRecordFile(f), 0);
    EXPECT_EQ(readFile("Target.dat"), "xyzxyz");
    EntryInfo info;
    lookUpEntry("Target.dat", info);
    EXPECT_EQ(info.attributes, 0);
    EXPECT_EQ(callOn(Operation::write, "Beside.dat"), 0);

    fileFaults::makeReadOnly();
    EXPECT_EQ(callOn(Operation::create, "New.dat"), 5);
    EXPECT_EQ(callOn(Operation::open, "Beside.dat"), 5);
    EXPECT_FALSE(fixture::exists("New.dat"));
}

// A full disk takes what grows the files until its room is used up; the
// write that needs more writes what fits. Writing over bytes takes no
// room; a truncation, a deletion and an emptying create give room back.
TEST_F(FileFaults, AFullDiskTakesWhatFitsAndGetsBackWhatIsFreed) {
    writeFile("Big.dat", "0123456789");
    writeFile("Target.dat", "xyzxyz");
    fileFaults::fillDisk(4);
    RecordFile f{};
    ASSERT_EQ(openRecordFile(f, "Target.dat", 3), 0);
    EXPECT_EQ(writeRecord(f, abc), 0) << "over the first record";
    ASSERT_EQ(seekRecord(f, 2), 0);
    EXPECT_EQ(writeRecord(f, abc), 0);
    EXPECT_EQ(writeRecord(f, abc), 101) << "one byte left";
    EXPECT_EQ(writeRecord(f, abc), 101) << "none left";
    ASSERT_EQ(seekRecord(f, 1), 0);
    EXPECT_EQ(truncateRecordFile(f), 0);
    EXPECT_EQ(closeRecordFile(f), 0);
    EXPECT_EQ(readFile("Target.dat"), "abc");
    // The truncation freed 7 bytes, the deletion 10 more.
    ASSERT_EQ(deleteFile("Big.dat"), 0);
    TextFile t{};
    ASSERT_EQ(openForAppend(t, "Target.dat"), 0);
    EXPECT_EQ(writeText(t, TEXT("0123456789ABCDEF")), 0);
    EXPECT_EQ(writeText(t, TEXT("GHI")), 101);
    EXPECT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(readFile("Target.dat"), "abc0123456789ABCDEFG");
    ASSERT_EQ(createTextFile(t, "Target.dat"), 0);
    EXPECT_EQ(writeText(t, TEXT("abcdefghijklmnopqrstu")), 101);
    EXPECT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(readFile("Target.dat"), "abcdefghijklmnopqrst");
}

}  // namespace
