// The screen wipe: the row pairs, what it leaves standing, its waits and
// where it leaves the cursor.
#include <vector>

#include "src/platform/console.h"
#include "src/screen/screen.h"
#include "tests/unit/fixture.h"

using fixture::captureScreen;
using fixture::Screen;

namespace {

// A screen where every cell differs from a blank black one.
uint16_t patternCell(int column, int row) {
    uint8_t ch = static_cast<uint8_t>('A' + (column + row) % 26);
    uint8_t attr = static_cast<uint8_t>(0x1E + ((column * 7 + row * 3) % 0x60));
    return static_cast<uint16_t>(ch | (attr << 8));
}

// The pattern with rows 1..upper blanked in all 80 columns and rows
// lower..24 in columns 1 to 79, in black on black.
Screen wipedPattern(int upper, int lower) {
    Screen s;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            bool blank = r <= upper || (r >= lower && r <= 24 && c <= 79);
            uint16_t cell = blank ? static_cast<uint16_t>(' ') : patternCell(c, r);
            s.ch[r - 1][c - 1] = cell & 0xFF;
            s.attr[r - 1][c - 1] = cell >> 8;
        }
    return s;
}

class WipeTest : public fixture::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        uint16_t cells[80 * 25];
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) cells[(r - 1) * 80 + c - 1] = patternCell(c, r);
        sim::setInitialScreen(cells, 39, 17);
        consoleStart(stopForWantOfKeys);
        setForeground(15 + 128);  // any colours: the wipe sets its own
        setBackground(4);
    }
};

TEST_F(WipeTest, BlanksRowPairsTowardsTheMiddleWithItsWaits) {
    std::vector<uint32_t> delays;
    std::vector<Screen> afterPair;
    sim::setObserver([&](sim::Event e, uint32_t ms) {
        if (e != sim::Event::Delay) return;
        delays.push_back(ms);
        afterPair.push_back(captureScreen());
    });
    WipeScreen();
    sim::setObserver(nullptr);

    std::vector<uint32_t> expectedDelays(11, 70);
    expectedDelays.push_back(200);
    EXPECT_EQ(delays, expectedDelays);
    EXPECT_EQ(sim::totalDelayMs(), 970u);
    ASSERT_EQ(afterPair.size(), 12u);
    // After pair k, rows 1..k and 25-k..24 are blank (column 80 of the lower
    // rows keeps its cell); row 25 is never touched.
    for (int k = 1; k <= 12; ++k) EXPECT_SCREEN(wipedPattern(k, 25 - k), afterPair[k - 1]);
    // The seventh pair is (7, 18): a text in row 18 from column 30 is gone.
    for (int c = 30; c <= 51; ++c) EXPECT_EQ(afterPair[6].ch[17][c - 1], ' ');
    EXPECT_NE(afterPair[5].ch[17][29], ' ');

    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 14);
    EXPECT_EQ(currentAttribute(), 0x00);
}

}  // namespace
