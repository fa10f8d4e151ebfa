// The Linux terminal's renderer: the exact bytes it sends for a frame,
// given what the terminal shows. Each case starts from a terminal of which
// nothing is known and renders its frames in turn; the bytes expected were
// worked out by hand from the sequences (CSI r;cH, CSI nG, CR LF, SGR).
#include "src/platform/host/terminal_render.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t blank = ' ' | (0x07 << 8);  // light grey on black
constexpr TerminalSize noSize = {false, 0, 0};
constexpr TerminalSize fullSize = {true, 80, 25};

struct Screen {
    std::vector<uint16_t> cells = std::vector<uint16_t>(terminalCellCount, blank);
    int column0 = 0;
    int row0 = 0;
    void put(int column0, int row0, const std::string& text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i)
            cells[row0 * terminalColumns + column0 + static_cast<int>(i)] =
                static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
    }
};

std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The first frame of the blank screen with the cursor at the top left:
// the terminal cleared, rows 2 to 25 (the first in light grey on black,
// the next each after CR LF), then the cursor's row 1, and CR puts the
// cursor back in its first column.
std::string firstBlankFrame() {
    std::string s = "\x1b[0m\x1b[2J\x1b[2H\x1b[37;40m" + spaces(80);
    for (int row = 2; row < 25; ++row) s += "\r\n" + spaces(80);
    return s + "\x1b[H" + spaces(80) + "\r";
}

// The notice of a terminal too small, of its size as given.
std::string notice(const char* width, const char* height) {
    return std::string("\x1b[0m\x1b[?7h\x1b[2J\x1b[H"
                       "Das Terminal mu\xC3\x9F mindestens 80\xC3\x97" "25 Zeichen gro\xC3\x9F sein.\r\n"
                       "Jetzt ist es ") + width + "\xC3\x97" + height + " Zeichen gro\xC3\x9F.\r\n"
                       "Die Sperre geht von selbst weiter, sobald das Fenster gro\xC3\x9F genug ist;\r\n"
                       "Tasten, die bis dahin getippt werden, verfallen.";
}
const std::string notice6020 = notice("60", "20");

struct Step {
    std::function<void(Screen&)> change;  // applied to the screen before it is rendered
    TerminalSize size;
    std::string expected;
    bool forgetFirst = false;  // the terminal lost what it showed (a resize)
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

void none(Screen&) {}

std::string render(const Screen& screen, TerminalSize size, TerminalView& view) {
    static TerminalBytes out;
    out.length = 0;
    renderTerminal(ScreenFrame{screen.cells.data(), screen.column0, screen.row0}, size, view, out);
    return std::string(out.data, out.length);
}

// Shows control characters and bytes above 127 so that a difference reads.
std::string visible(const std::string& s) {
    std::string v;
    for (unsigned char c : s) {
        if (c == 27) v += "<ESC>";
        else if (c < 32 || c > 126) v += "<" + std::to_string(c) + ">";
        else v += static_cast<char>(c);
    }
    return v;
}

TEST(TerminalRender, GivesTheBytesThatBringTheTerminalToTheFrame) {
    const std::vector<Case> cases = {
        {"the first frame draws every cell", {{none, fullSize, firstBlankFrame()}}},
        {"a terminal that tells no size is taken as 80x25", {{none, noSize, firstBlankFrame()}}},
        {"an unchanged frame gives no bytes", {{none, fullSize, firstBlankFrame()}, {none, fullSize, ""}}},
        {"one changed cell: the cursor there and back, nothing else",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(10, 5, "A", 0x07); }, fullSize, "\x1b[6;11HA\x1b[H"}}},
        {"a cell in other colours: CR LF to the next row, both colours set",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(0, 1, "B", 0x1E); }, fullSize, "\r\n\x1b[93;44mB\x1b[H"}}},
        {"only the blink differs: only blink set, and reset",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(0, 1, "C", 0x87); }, fullSize, "\r\n\x1b[5mC\x1b[H"},
          {[](Screen& s) { s.put(0, 1, "D", 0x07); }, fullSize, "\r\n\x1b[25mD\x1b[H"}}},
        {"character 0 shows as a blank: no change from a space",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(7, 3, std::string(1, '\0'), 0x07); }, fullSize, ""}}},
        {"a code page 437 glyph goes out as UTF-8",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(0, 1, "\xE1\x01", 0x07); }, fullSize, "\r\n\xC3\x9F\xE2\x98\xBA\x1b[H"}}},
        {"the cursor alone moves to a far cell",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.column0 = 34; s.row0 = 12; }, fullSize, "\x1b[13;35H"}}},
        {"the cursor a few columns on: the blanks between written again",
         {{none, fullSize, firstBlankFrame()}, {[](Screen& s) { s.column0 = 3; }, fullSize, "   "}}},
        {"the cursor back along its row: backspaces, then back to column 1: CR",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.column0 = 40; }, fullSize, "\x1b[41G"},
          {[](Screen& s) { s.column0 = 38; }, fullSize, "\b\b"},
          {[](Screen& s) { s.column0 = 0; }, fullSize, "\r"}}},
        {"text typed before the cursor: written in order, the cursor after it",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(0, 0, "abc", 0x07); s.column0 = 3; }, fullSize, "abc"}}},
        {"a changed cell after the cursor's column: the cursor back to its column by number",
         {{none, fullSize, firstBlankFrame()},
          {[](Screen& s) { s.put(5, 0, "x", 0x07); s.column0 = 2; }, fullSize, "\x1b[6Gx\x1b[3G"}}},
        {"the terminal lost what it showed: everything again",
         {{none, fullSize, firstBlankFrame()}, {none, fullSize, firstBlankFrame(), true}}},
        {"too small: the notice once per size, then the frame drawn whole with wrap off",
         {{none, {true, 60, 20}, notice6020},
          {none, {true, 60, 20}, ""},
          {none, {true, 79, 25}, notice("79", "25")},
          {none, {true, 100, 30}, "\x1b[?7l" + firstBlankFrame()}}},
        {"too small after a frame, the same size again after a resize: the notice again",
         {{none, fullSize, firstBlankFrame()},
          {none, {true, 60, 20}, notice6020},
          {none, {true, 60, 20}, notice6020, true},
          {none, fullSize, "\x1b[?7l" + firstBlankFrame()}}},
    };
    for (const Case& c : cases) {
        TerminalView view;
        startTerminalView(view);
        Screen screen;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            step.change(screen);
            if (step.forgetFirst) forgetTerminalView(view);
            EXPECT_EQ(visible(render(screen, step.size, view)), visible(step.expected)) << c.what << ", frame " << i + 1;
        }
    }
}

TEST(TerminalRender, TooSmallIsASizeBelow80x25ThatTheTerminalTells) {
    const struct {
        TerminalSize size;
        bool tooSmall;
    } cases[] = {
        {{true, 80, 25}, false}, {{true, 79, 25}, true}, {{true, 80, 24}, true},
        {{true, 200, 60}, false}, {{false, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminalTooSmall(c.size), c.tooSmall) << c.size.known << " " << c.size.width << "x" << c.size.height;
}

}  // namespace
