// The start screen behind the password prompt: the shaded banner with the
// double-lined frame for the attempt rows, and the title line.
#include "src/base/version.h"
#include "src/config/config.h"
#include "src/platform/console.h"
#include "src/screen/screen.h"

namespace {
constexpr uint8_t shade = cp437::glyph("▒");
constexpr int frameLeft = 21;
constexpr int frameRight = 60;
constexpr int frameTop = 11;
constexpr int frameBottom = 15;

// Columns 21-60 of a frame row.
void writeFrameRow(int row) {
    // The cursor must already stand at column 21. The row is written from there without a move of
    // its own.
    uint8_t left, fill, right;
    if (row == frameTop) { left = cp437::glyph("╔"); fill = cp437::glyph("═"); right = cp437::glyph("╗"); }
    else if (row == frameBottom) { left = cp437::glyph("╚"); fill = cp437::glyph("═"); right = cp437::glyph("╝"); }
    else { left = cp437::glyph("║"); fill = 0; right = cp437::glyph("║"); }
    writeChar(left);
    // 60 - 21 - 1 = 38 cells, which with both borders makes 40.
    writeRepeated(fill, frameRight - frameLeft - 1);
    writeChar(right);
}
}  // namespace

void DrawBanner() {
    setForeground(settings.bannerColor);
    setBackground(colour::black);
    for (int row = 2; row <= 23; ++row) {
        moveCursor(1, row);
        writeChar(' ');
        bool framed = row >= frameTop && row <= frameBottom;
        // The step varies: one column for a shade, 40 for a frame row. Column 80 is left
        // unwritten.
        for (int column = 2; column <= 79;) {
            if (framed && column == frameLeft) {
                writeFrameRow(row);
                // Must match where writeFrameRow leaves the cursor, column 61, since shading
                // resumes without a moveCursor.
                column = frameRight + 1;
            } else {
                writeChar(shade);
                ++column;
            }
        }
    }
}

void DrawTitleLine() {
    setForeground(settings.promptColor);
    setBackground(settings.bannerColor);
    moveCursor(2, 1);
    // Columns 2-28, so the title starts at 29; the padding after it ends with column 79.
    writeRepeated(' ', 27);
    write(TEXT(VESTRIK_TITLE));
    while (cursorColumn() < 80) writeChar(' ');
    setBackground(colour::black);
}
