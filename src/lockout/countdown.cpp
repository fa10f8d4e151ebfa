// The lockout screen and its countdown, the lockout after a refused access,
// and the lockout that resumes at start when the machine was switched off
// during one.
#include "src/base/decimal.h"
#include "src/base/version.h"
#include "src/lockout/lockout_file.h"
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace {

constexpr uint8_t boxTopLeft = cp437::glyph("╔");
constexpr uint8_t boxTopRight = cp437::glyph("╗");
constexpr uint8_t boxBottomLeft = cp437::glyph("╚");
constexpr uint8_t boxBottomRight = cp437::glyph("╝");
constexpr uint8_t boxHorizontal = cp437::glyph("═");
constexpr uint8_t boxVertical = cp437::glyph("║");

constexpr int boxColumn = 27;
constexpr int boxInside = 25;  // columns 28 to 52
constexpr int boxTimeColumn = 29;
constexpr int boxTimeRow = 11;

// The longest lockout; also what a pending value without a minute count
// gives.
constexpr uint16_t longestLockoutMinutes = 99;

void drawBoxRow(int row, uint8_t left, uint8_t fill, uint8_t right) {
    moveCursor(boxColumn, row);
    writeChar(left);
    writeRepeated(fill, boxInside);
    writeChar(right);
}

// Title, message lines and the empty time box; the background of the title
// and the lines is the one the caller left (black).
void drawLockoutScreen(TextView line22, TextView line23) {
    setForeground(colour::white);
    moveCursor(1, 2);
    writeRepeated(' ', 28);
    write(TEXT(VESTRIK_TITLE));
    moveCursor(1, 22);
    write(line22);
    moveCursor(1, 23);
    write(line23);

    setForeground(colour::white);
    setBackground(colour::red);
    drawBoxRow(10, boxTopLeft, boxHorizontal, boxTopRight);
    drawBoxRow(11, boxVertical, ' ', boxVertical);
    drawBoxRow(12, boxBottomLeft, boxHorizontal, boxBottomRight);
}

void writeSecondsText(uint16_t secondsLeft) {
    writeChar(static_cast<uint8_t>('0' + secondsLeft / 10));
    writeChar(static_cast<uint8_t>('0' + secondsLeft % 10));
}

uint16_t clockSecond() {
    TimeStamp now;
    readTime(now);
    return now.second;
}

// After a countdown, or where none was due: the mark removed and the
// screen's colours back to light grey on black. The file is read again and
// written under the installation's lock, so that a lockout time the
// configuration tool wrote meanwhile (Linux) is the one written back.
void endLockout(LockoutState& state) {
    lockInstallation(true);
    ReadLockoutState(state);
    state.pendingLockout.assign(noLockoutPending());
    WriteLockoutState(state);
    unlockInstallation();
    setForeground(colour::lightGrey);
    setBackground(colour::black);
}

}  // namespace

// "01" to "99" give their number. Any other value that gets past "00", "  "
// and the empty text (a single digit, letters, "0 ", the "??" of a broken
// record) names no minute count; it gives the longest lockout, so that a
// value the configuration tool never writes cannot shorten a lockout.
uint16_t countdownMinutes(const ShortString<2>& pending) {
    if (sameText(pending.view(), noLockoutPending())) return 0;
    if (sameText(pending.view(), TEXT("  ")) || pending.length == 0) return 0;
    if (pending.length == 2 && isDecimalDigit(pending.text[0]) && isDecimalDigit(pending.text[1])) {
        uint16_t n = static_cast<uint16_t>((pending.text[0] - '0') * 10 + (pending.text[1] - '0'));
        if (n >= 1) return n;
    }
    return longestLockoutMinutes;
}

void RunCountdown(const ShortString<2>& pending, TextView line22, TextView line23) {
    if (sameText(pending.view(), noLockoutPending())) return;
    drawLockoutScreen(line22, line23);
    uint16_t minutes = countdownMinutes(pending);
    if (minutes == 0) return;  // "  " or empty: the screen, but no time

    uint16_t minutesLeft = static_cast<uint16_t>(minutes - 1);

    // The first minute, in the box.
    for (int secondsLeft = 59; secondsLeft >= 0; --secondsLeft) {
        uint16_t stepSecond = clockSecond();
        setForeground(colour::white);
        setBackground(colour::red);
        moveCursor(boxTimeColumn, boxTimeRow);
        write(TEXT("Verbleibende Zeit "));
        writeNumber(minutesLeft);
        writeChar(':');
        writeSecondsText(static_cast<uint16_t>(secondsLeft));
        waitForSecondChange(stepSecond);
    }

    // The later minutes, each second on a cleared screen at a random place.
    while (minutesLeft > 0) {
        --minutesLeft;
        setForeground(colour::white);
        setBackground(colour::black);
        for (int secondsLeft = 59; secondsLeft >= 0; --secondsLeft) {
            uint16_t stepSecond = clockSecond();
            clearScreen();
            int column = randomBelow(75);
            int row = randomBelow(25);
            moveCursor(column, row);  // 0 is ignored: the text then starts at (1,1)
            writeNumber(minutesLeft);
            writeChar(':');
            writeSecondsText(static_cast<uint16_t>(secondsLeft));
            waitForSecondChange(stepSecond);
        }
    }
}

TextView restartLine22() {
    return TEXT("       Der Computer wird nach Ablauf der Zeit selbstständig neu gestartet.");
}
TextView restartLine23() {
    return TEXT("       Eine erneute Paßworteingabe ist erst nach Ablauf der Zeit möglich.");
}

void RunLockout(TextView line22, TextView line23) {
    LockoutState state;
    assumeLockoutState(state);
    // Read, marked and read back in one hold of the installation's lock.
    lockInstallation(true);
    ReadLockoutState(state);

    // Marked before the countdown starts; no write while it runs, so a
    // power-off meanwhile leaves the whole time pending.
    state.pendingLockout = state.lockoutDuration;
    WriteLockoutState(state);
    ReadLockoutState(state);
    unlockInstallation();

    clearScreen();
    RunCountdown(state.pendingLockout, line22, line23);

    endLockout(state);
}

void ResumeInterruptedLockout() {
    LockoutState state;
    assumeLockoutState(state);
    // A file without a record holds no mark: nothing is pending, and the
    // write below gives it the assumed lockout time.
    if (ReadLockoutState(state) == LockoutReading::Empty) state.pendingLockout.assign(noLockoutPending());

    if (!sameText(state.pendingLockout.view(), noLockoutPending())) {
        clearScreen();
        RunCountdown(state.pendingLockout,
                     TEXT("   Der Computer wurde ausgeschaltet bevor die angegebene Zeit abgelaufen war."),
                     TEXT(" Eine erneute Paßworteingabe ist erst nach Ablauf der angegebenen Zeit möglich."));
    }

    endLockout(state);
    clearScreen();
}

// The lockout keeps no program-wide variables: each procedure holds its own
// LockoutState for the time it runs.
void clearLockoutState() { forgetLockoutRecords(); }
