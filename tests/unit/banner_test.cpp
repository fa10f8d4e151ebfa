// The start screen: banner, prompt frame and title line, cell for cell.
#include "src/config/config.h"
#include "src/platform/console.h"
#include "src/screen/screen.h"
#include "tests/unit/fixture.h"

using fixture::ExpectedScreen;

namespace {

class BannerTest : public fixture::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        consoleStart(stopForWantOfKeys);
        setForeground(7);
        setBackground(0);
        clearScreen();
    }
};

// The finished start screen for a pair of colours, built from the layout.
ExpectedScreen startScreen(uint8_t banner, uint8_t prompt) {
    ExpectedScreen e(0x07);
    const uint8_t shadeAttr = banner;  // on black
    for (int row = 2; row <= 23; ++row) {
        e.fill(1, row, 1, ' ', shadeAttr);
        e.fill(2, row, 78, 0xB1, shadeAttr);
    }
    e.fill(21, 11, 1, 0xC9, shadeAttr).fill(22, 11, 38, 0xCD, shadeAttr).fill(60, 11, 1, 0xBB, shadeAttr);
    for (int row = 12; row <= 14; ++row)
        e.fill(21, row, 1, 0xBA, shadeAttr).fill(22, row, 38, 0, shadeAttr).fill(60, row, 1, 0xBA, shadeAttr);
    e.fill(21, 15, 1, 0xC8, shadeAttr).fill(22, 15, 38, 0xCD, shadeAttr).fill(60, 15, 1, 0xBC, shadeAttr);
    const uint8_t titleAttr = static_cast<uint8_t>(prompt | ((banner % 8) << 4));
    e.fill(2, 1, 78, ' ', titleAttr).text(29, 1, "Vestrik 3.40", titleAttr);
    return e;
}

TEST_F(BannerTest, ScreenForSeveralColourPairs) {
    const uint8_t pairs[][2] = {{9, 14}, {1, 15}, {14, 6}, {0, 0}, {15, 7}};
    for (auto& p : pairs) {
        clearProgramState();
        setForeground(7);
        setBackground(0);
        clearScreen();
        settings.bannerColor = p[0];
        settings.promptColor = p[1];
        DrawBanner();
        DrawTitleLine();
        EXPECT_SCREEN(startScreen(p[0], p[1]), fixture::captureScreen()) << int(p[0]) << "/" << int(p[1]);
        // The title line ends in column 80 of row 1, nothing scrolled, and
        // the prompt that follows starts on black.
        EXPECT_EQ(cursorColumn(), 80);
        EXPECT_EQ(cursorRow(), 1);
        EXPECT_EQ(currentAttribute() & 0x70, 0);
        EXPECT_EQ(currentAttribute() & 0x0F, p[1]);
    }
}

}  // namespace
