// The Linux terminal taken for a program and given back: its modes, the
// screen the program draws on, and the signals that would end the program
// with the terminal still taken. The lock (terminal.cpp) and the setup
// tool (tools/setup/port_host.cpp) take it through here.
#pragma once

// How a program uses the terminal it takes. Either way input is raw: no
// echo, no line editing, no flow control, Enter as CR 13.
struct TerminalUse {
    // Output goes through the terminal's processing (an LF alone begins a
    // new line), or passes unchanged (a program that writes CR LF itself
    // and positions its own cursor).
    bool outputProcessing;
    // Ctrl-C, Ctrl-\ and Ctrl-Z stay signals until terminalSignalKeysOff,
    // or are keys (3, 28, 26) from the start.
    bool signalKeys;
    // Keys typed before the terminal was taken stay to be read (see
    // TypedAhead), or are thrown away.
    bool keepTypedAhead;
};

// What waited in the terminal's input queue when it was taken, kept by
// keepTypedAhead: the bytes of keys typed before (an unfinished line
// included); Enter among them arrives as LF when the terminal turned CR
// into LF; and whether the terminal echoed them on its screen.
struct TypedAhead {
    int bytes;
    bool enterAsLineFeed;
    bool echoed;
};

// Takes standard input's terminal in the modes of `use`. False when
// standard input is no terminal (nothing changes then); true at once when
// it is taken already.
bool takeTerminal(TerminalUse use, TypedAhead& typedAhead);

// Whether the terminal is taken (and not given back since).
bool terminalTaken();

// Sets the modes of the taken terminal again (after the program was
// stopped and continued, the shell may have set its own). Does nothing
// when it is not taken.
void setTerminalModesAgain();

// Turns the signal keys into plain keys, and leaves the signals they and
// a hangup would send without effect, for the rest of the run.
void terminalSignalKeysOff();

// Alternate screen, no automatic wrap (a cell in column 80 never scrolls),
// cursor visible: the screen a program draws on.
inline constexpr char takeScreenSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25h";

// To be called before takeScreenSequence goes out: from then on, giving
// the terminal back gives back the normal screen too.
void noteScreenTaken();
bool screenTaken();

// Sets the terminal back as it was found: the normal screen (attributes
// reset, wrap on, cursor visible) when it was taken, the modes, with the
// keys typed and not read thrown away, so that none reaches the shell.
// Idempotent, safe in a signal handler; does nothing when the program
// never took the terminal.
void terminalRestore();

// Whether a signal left to its default ends the program and may be caught:
// every one but SIGKILL and SIGSTOP, the real-time ones included (from
// SIGRTMIN, past the two the C library keeps for itself); not those that
// are ignored or stop the program by default.
bool signalEndsProgram(int signalNumber);

// Sets `handler`, reset to the default on entry (so that raising the signal
// again ends the program), for every signal that signalEndsProgram names,
// except those the program was started with ignored. Cannot fail.
void catchEndingSignals(void (*handler)(int));

// The terminal given back on every way out: at exit, and at each signal of
// catchEndingSignals, which then ends the program as it would have without
// the handler. Cannot fail.
void restoreTerminalOnEveryEnd();

// One signal handled (restarting the calls it cuts short) or ignored.
void handleSignal(int signalNumber, void (*handler)(int));
void ignoreSignal(int signalNumber);
