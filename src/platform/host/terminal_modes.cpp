// Taking the terminal and giving it back, and the signals meanwhile
// (terminal_modes.h).
#include "src/platform/host/terminal_modes.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "src/platform/host/terminal_output.h"

namespace {

constexpr int inputFd = 0;
constexpr int outputFd = 1;

struct termios foundModes;
struct termios rawModes;
volatile sig_atomic_t modesChanged;  // the terminal has our modes
volatile sig_atomic_t screenInUse;   // the alternate screen is in use

// Attributes reset, wrap on, cursor visible, normal screen.
constexpr char restoreSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

void setRawModes() {
    if (!modesChanged) return;
    while (tcsetattr(inputFd, TCSANOW, &rawModes) != 0 && errno == EINTR) {
    }
}

// Sets the handler; `old` (unless nullptr) gets the one it replaced, and is
// valid when the call returns true.
bool handle(int signalNumber, void (*handler)(int), int flags, struct sigaction* old = nullptr) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return sigaction(signalNumber, &action, old) == 0;
}

void onEndingSignal(int signalNumber) {
    terminalRestore();
    // The handler was reset to the default on entry: the signal now ends
    // the program as it would have without us.
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void restoreAtExit() { terminalRestore(); }

}  // namespace

bool takeTerminal(TerminalUse use, TypedAhead& typedAhead) {
    typedAhead = TypedAhead{0, false, false};
    if (modesChanged) return true;
    if (tcgetattr(inputFd, &foundModes) != 0) return false;
    rawModes = foundModes;
    rawModes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF |
                                               PARMRK | INPCK);
    rawModes.c_iflag |= IGNBRK;
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    if (!use.signalKeys) rawModes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;
    if (!use.outputProcessing) rawModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modesChanged = 1;  // before the change, so a signal meanwhile sets them back
    setRawModes();

    // Everything in the input queue now was typed before (a line not ended
    // included, which raw reading releases).
    if (!use.keepTypedAhead) {
        tcflush(inputFd, TCIFLUSH);
        return true;
    }
    int pending = 0;
    if (ioctl(inputFd, FIONREAD, &pending) == 0 && pending > 0) {
        typedAhead.bytes = pending;
        typedAhead.enterAsLineFeed = (foundModes.c_iflag & ICRNL) != 0 && (foundModes.c_iflag & INLCR) == 0;
        typedAhead.echoed = (foundModes.c_lflag & ECHO) != 0;
    }
    return true;
}

bool terminalTaken() { return modesChanged != 0; }

void setTerminalModesAgain() { setRawModes(); }

void terminalSignalKeysOff() {
    ignoreSignal(SIGINT);
    ignoreSignal(SIGQUIT);
    ignoreSignal(SIGTSTP);
    ignoreSignal(SIGHUP);  // a terminal that is really gone shows as failed reads
    if (modesChanged) {
        rawModes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        setRawModes();
    }
}

void noteScreenTaken() { screenInUse = 1; }
bool screenTaken() { return screenInUse != 0; }

void terminalRestore() {
    if (screenInUse) {
        screenInUse = 0;
        writeAll(outputFd, restoreSequence, sizeof restoreSequence - 1);
    }
    if (modesChanged) {
        modesChanged = 0;
        // Keys typed and not read would reach the shell, echoed, or run
        // there as a command (after a restart, too, as a PC's keyboard is
        // empty after one): thrown away while the terminal still echoes
        // nothing.
        tcflush(inputFd, TCIFLUSH);
        while (tcsetattr(inputFd, TCSANOW, &foundModes) != 0 && errno == EINTR) {
        }
    }
}

bool signalEndsProgram(int signalNumber) {
    switch (signalNumber) {
    case SIGKILL: case SIGSTOP:                              // cannot be caught
    case SIGCHLD: case SIGURG: case SIGWINCH: case SIGCONT:  // ignored by default
    case SIGTSTP: case SIGTTIN: case SIGTTOU:                // stop, the terminal set again at SIGCONT
        return false;
    default: break;
    }
    // 32 and 33 belong to the C library's threads; SIGRTMIN is the first
    // real-time signal left to programs.
    return (signalNumber >= 1 && signalNumber < 32) || (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX);
}

void catchEndingSignals(void (*handler)(int)) {
    // A signal the program was started with ignored stays ignored. Each
    // handler is set in the same call that tells the old one, and an
    // ignored signal gets its old one back; signals wait meanwhile, so
    // none meets the handler in between.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (int s = 1; s <= SIGRTMAX; ++s) {
        if (!signalEndsProgram(s)) continue;
        struct sigaction old;
        if (handle(s, handler, SA_RESETHAND | SA_NODEFER, &old) && old.sa_handler == SIG_IGN)
            sigaction(s, &old, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void restoreTerminalOnEveryEnd() {
    catchEndingSignals(onEndingSignal);
    atexit(restoreAtExit);
}

void handleSignal(int signalNumber, void (*handler)(int)) { handle(signalNumber, handler, SA_RESTART); }
void ignoreSignal(int signalNumber) { handle(signalNumber, SIG_IGN, 0); }
