// The seal read from a VSTART.COM file in pieces says what findLockSeal
// says of the whole image: the mark anywhere (across two pieces too), none,
// two of them, a record cut off by the end, an unsealed record.
#include <string>

#include "src/control/lock_seal.h"
#include "tests/unit/fixture.h"

namespace {

std::string sealRecord(uint32_t length, uint32_t crc) {
    std::string r(reinterpret_cast<const char*>(lockSealMark), sizeof lockSealMark);
    for (uint32_t v : {length, crc})
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
    return r;
}

class LockSealFile : public fixture::SimTest {};

}  // namespace

TEST_F(LockSealFile, PiecesFindWhatTheWholeImageHolds) {
    std::string filler(5000, '\x90');
    struct Image {
        const char* what;
        std::string bytes;
    } images[] = {
        {"a seal in the middle", filler.substr(0, 1000) + sealRecord(37478, 0x12345678) + filler.substr(0, 3000)},
        {"a seal at the start", sealRecord(100, 7) + filler},
        {"a seal at the end", filler + sealRecord(0xABCDEF, 0x01020304)},
        {"no seal", filler},
        {"two marks", sealRecord(1, 2) + filler + sealRecord(1, 2)},
        {"the record cut off by the end", filler + sealRecord(5, 6).substr(0, 12)},
        {"unsealed", filler + sealRecord(unsealedLength, 0)},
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
