// The seal of the start program and the check of a lock against it: the
// CRC-32 against its published check values, the record found in an image
// of VSTART.COM only where it is unambiguous, and lock files judged whole
// only when every byte is the sealed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/control/lock_seal.h"
#include "src/crypto/crc32.h"
#include "tests/unit/fixture.h"

namespace {

uint32_t crcOf(const std::string& text) {
    return crc32End(crc32Add(crc32Begin, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(Crc32, PublishedCheckValues) {
    EXPECT_EQ(crcOf(""), 0x00000000u);
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(crcOf(std::string(32, '\0')), 0x190A55ADu);
}

TEST(Crc32, PiecesGiveTheSumOfTheWhole) {
    std::string text = "The quick brown fox jumps over the lazy dog";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        uint32_t running = crc32Add(crc32Begin, reinterpret_cast<const uint8_t*>(text.data()), cut);
        running = crc32Add(running, reinterpret_cast<const uint8_t*>(text.data()) + cut, text.size() - cut);
        EXPECT_EQ(crc32End(running), 0x414FA339u) << cut;
    }
}

std::vector<uint8_t> sealRecord(uint32_t length, uint32_t crc) {
    std::vector<uint8_t> r(lockSealMark, lockSealMark + 8);
    for (uint32_t v : {length, crc})
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return r;
}

std::vector<uint8_t> image(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(LockSeal, TheRecordIsFoundOnlyWhereItIsUnambiguous) {
    std::vector<uint8_t> code(300, 0x90);
    std::vector<uint8_t> sealed = sealRecord(38062, 0x4914A359u);
    std::vector<uint8_t> bareMark(lockSealMark, lockSealMark + 8);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool found;
    } cases[] = {
        {"a sealed record in the middle", image({code, sealed, code}), true},
        {"a sealed record at the very end", image({code, sealed}), true},
        {"the build's unsealed record", image({code, sealRecord(unsealedLength, 0), code}), false},
        {"a record cut off by the end of the file", image({code, std::vector<uint8_t>(sealed.begin(), sealed.end() - 1)}),
         false},
        {"two marks", image({sealed, code, sealed}), false},
        {"a second bare mark", image({sealed, code, bareMark}), false},
        {"no mark", code, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        LockSeal seal{0, 0};
        EXPECT_EQ(findLockSeal(c.image.data(), c.image.size(), seal), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(seal.length, 38062u) << c.what;
            EXPECT_EQ(seal.crc, 0x4914A359u) << c.what;
        }
    }
}

class LockFileTest : public fixture::SimTest {};

TEST_F(LockFileTest, OnlyTheSealedBytesAreTheWholeLock) {
    // A lock longer than one piece of the reading buffer, with no two
    // pieces alike.
    std::string lock;
    for (int i = 0; i < 5000; ++i) lock.push_back(static_cast<char>(i * 7 + i / 256));
    LockSeal seal{static_cast<uint32_t>(lock.size()), crcOf(lock)};
    std::string flipped = lock;
    flipped[2345] ^= 0x10;
    std::string zeroed = lock;
    for (int i = 1024; i < 3072; ++i) zeroed[i] = 0;
    struct Case {
        const char* what;
        std::string bytes;
        LockCheck judged;
    } cases[] = {
        {"the sealed lock", lock, LockCheck::whole},
        {"empty", "", LockCheck::wrongLength},
        {"one byte", lock.substr(0, 1), LockCheck::wrongLength},
        {"cut to half", lock.substr(0, lock.size() / 2), LockCheck::wrongLength},
        {"all but its last byte", lock.substr(0, lock.size() - 1), LockCheck::wrongLength},
        {"one byte added", lock + '\0', LockCheck::wrongLength},
        {"much longer", lock + lock, LockCheck::wrongLength},
        {"one bit flipped", flipped, LockCheck::wrongSum},
        {"2 KiB zeroed", zeroed, LockCheck::wrongSum},
    };
    uint8_t buffer[1000];
    for (const Case& c : cases) {
        fixture::writeFile("LOCK.COM", c.bytes);
        LockCheck judged = LockCheck::whole;
        EXPECT_EQ(checkLockFile("LOCK.COM", seal, buffer, sizeof buffer, judged), 0) << c.what;
        EXPECT_EQ(judged, c.judged) << c.what;
    }
}

TEST_F(LockFileTest, AMissingLockIsTheErrorOfItsOpen) {
    uint8_t buffer[64];
    LockCheck judged = LockCheck::whole;
    EXPECT_EQ(checkLockFile("NOLOCK.COM", LockSeal{10, 0}, buffer, sizeof buffer, judged), 2);
}


std::string sealText(uint32_t length, uint32_t crc) {
    std::string r(reinterpret_cast<const char*>(lockSealMark), sizeof lockSealMark);
    for (uint32_t v : {length, crc})
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
    return r;
}

class LockSealFile : public fixture::SimTest {};

TEST_F(LockSealFile, PiecesFindWhatTheWholeImageHolds) {
    std::string filler(5000, '\x90');
    struct Image {
        const char* what;
        std::string bytes;
    } images[] = {
        {"a seal in the middle", filler.substr(0, 1000) + sealText(37478, 0x12345678) + filler.substr(0, 3000)},
        {"a seal at the start", sealText(100, 7) + filler},
        {"a seal at the end", filler + sealText(0xABCDEF, 0x01020304)},
        {"no seal", filler},
        {"two marks", sealText(1, 2) + filler + sealText(1, 2)},
        {"the record cut off by the end", filler + sealText(5, 6).substr(0, 12)},
        {"unsealed", filler + sealText(unsealedLength, 0)},
        {"a mark's first half only", filler + "VSTS" + filler},
    };
    for (const auto& image : images) {
        LockSeal whole{};
        bool expected = findLockSeal(reinterpret_cast<const uint8_t*>(image.bytes.data()),
                                     static_cast<uint32_t>(image.bytes.size()), whole);
        fixture::writeFile("VSTART.COM", image.bytes);
        for (uint16_t room : {32, 33, 40, 100, 1000, 8192}) {
            uint8_t buffer[8192];
            LockSeal seal{};
            bool sealed = !expected;
            ASSERT_EQ(readLockSealOfFile("VSTART.COM", buffer, room, seal, sealed), 0);
            EXPECT_EQ(sealed, expected) << image.what << ", pieces of " << room;
            if (expected && sealed) {
                EXPECT_EQ(seal.length, whole.length) << image.what << ", pieces of " << room;
                EXPECT_EQ(seal.crc, whole.crc) << image.what << ", pieces of " << room;
            }
        }
    }
    uint8_t buffer[64];
    LockSeal seal;
    bool sealed;
    EXPECT_EQ(readLockSealOfFile("NONE.COM", buffer, sizeof buffer, seal, sealed), 2);
}

}  // namespace
