// The configuration tool on Linux: arguments, standard input and output in
// UTF-8 (code page 437 inside), the password keys read from the terminal
// raw and without echo and decoded like the lock's keyboard, and renaming
// files. The terminal is given back as it was on every way out: the end of
// the tool and the signals that end it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "src/platform/host/keydecode.h"
#include "src/platform/host/terminal.h"
#include "tools/setup/setup_port.h"

namespace {

int argumentTotal;
char** arguments;

// --- the terminal ----------------------------------------------------------------

struct termios savedTerminal;
volatile sig_atomic_t terminalIsRaw = 0;

void restoreTerminal() {
    if (!terminalIsRaw) return;
    // Keys typed but not read (a password typed ahead) are dropped, so that
    // they never reach the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    terminalIsRaw = 0;
}

// Reset to the default on entry: raised again, the signal ends the tool
// as it would have without the handler.
void onSignal(int signalNumber) {
    restoreTerminal();
    raise(signalNumber);
    _exit(128 + signalNumber);
}

// Raw input as the lock reads its keyboard: no echo, no line editing, no
// signal keys (Ctrl-C is the key 3), Enter as CR. Output processing stays
// on, so that a line end still returns the cursor.
bool makeTerminalRaw() {
    if (terminalIsRaw) return true;
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return false;
    struct termios raw = savedTerminal;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalIsRaw = 1;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
        terminalIsRaw = 0;
        return false;
    }
    return true;
}

// One byte of standard input; false at its end or on an error.
bool readByte(uint8_t& byte) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// True when a byte arrives within `ms` milliseconds.
bool byteWithin(int ms) {
    struct pollfd p;
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    p.revents = 0;
    int n;
    do n = poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

KeyDecoder decoder;
bool decoderStarted = false;
uint8_t pendingKeys[maxDecodedKeyBytes];
int pendingCount = 0;
int pendingNext = 0;

// --- output ---------------------------------------------------------------------------

void writeAll(int fd, const uint8_t* data, size_t length) {
    (void)::writeAll(fd, reinterpret_cast<const char*>(data), length);
}

// Code page 437 to UTF-8; a line end is LF alone (the CR of CR LF goes).
void printConverted(int fd, TextView text) {
    uint8_t buffer[512];
    size_t used = 0;
    for (uint16_t i = 0; i < text.length; ++i) {
        uint8_t c = text.data[i];
        if (used + 3 > sizeof buffer) {
            writeAll(fd, buffer, used);
            used = 0;
        }
        if (c == 13) continue;
        if (c == 10 || c == 9) {
            buffer[used++] = c;
            continue;
        }
        used += cp437::toUtf8(cp437::glyphOf(c), buffer + used);
    }
    writeAll(fd, buffer, used);
}

}  // namespace

// --- setup_port.h ------------------------------------------------------------------------

TextView setupCommandName() { return TEXT("vestrik-setup"); }
// A terminal scrolls back, and a pipe goes to a pager: the whole help at once.
bool setupHelpInPages() { return false; }

int setupArgumentCount() { return argumentTotal > 0 ? argumentTotal - 1 : 0; }

bool setupArgument(int index, PathText& argument) {
    if (index < 0 || index >= setupArgumentCount()) return false;
    const char* a = arguments[index + 1];
    size_t n = strlen(a);
    if (n >= sizeof argument.text) n = sizeof argument.text - 1;
    memcpy(argument.text, a, n);
    argument.text[n] = 0;
    argument.length = static_cast<uint16_t>(n);
    return true;
}

void printOut(TextView text) { printConverted(STDOUT_FILENO, text); }
void printError(TextView text) { printConverted(STDERR_FILENO, text); }

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool readSecretKey(uint8_t& key) {
    if (pendingNext < pendingCount) {
        key = pendingKeys[pendingNext++];
        return true;
    }
    if (!makeTerminalRaw()) return false;
    if (!decoderStarted) {
        startKeyDecoder(decoder, false);
        decoderStarted = true;
    }
    pendingCount = 0;
    pendingNext = 0;
    while (pendingCount == 0) {
        // A sequence begun (Esc, a UTF-8 lead byte) waits only briefly for
        // its next byte; a lone Esc is the Esc key.
        if (keyDecoderWaiting(decoder) && !byteWithin(50)) {
            pendingCount = decodeKeyTimeout(decoder, pendingKeys);
            continue;
        }
        uint8_t byte;
        if (!readByte(byte)) {
            pendingCount = decodeKeyTimeout(decoder, pendingKeys);
            if (pendingCount == 0) return false;
            break;
        }
        pendingCount = decodeKeyByte(decoder, byte, pendingKeys);
    }
    key = pendingKeys[pendingNext++];
    return true;
}

bool readInputByte(uint8_t& byte) {
    // A terminal given as standard input is read in its line mode.
    restoreTerminal();
    return readByte(byte);
}

int inputCharacter(uint8_t lead) {
    if (lead < 0x80) return lead;
    // A UTF-8 sequence of 2 or 3 bytes (code page 437 has nothing beyond).
    int more = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
    if (more < 0) return -1;
    uint32_t cp = more == 1 ? (lead & 0x1Fu) : (lead & 0x0Fu);
    for (int i = 0; i < more; ++i) {
        uint8_t next;
        if (!readByte(next) || (next & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    return cp437::fromCodePoint(cp);
}

uint16_t firstKeyTheLockCannotReceive(const uint8_t* keys, uint16_t count) {
    return static_cast<uint16_t>(firstKeyNotGiven(keys, count));
}

TextView clearReadOnlyCommand() { return TEXT("chmod u+w "); }

void setupExit(uint8_t code) {
    restoreTerminal();
    // The last keys read stay nowhere in memory.
    memset(pendingKeys, 0, sizeof pendingKeys);
    memset(&decoder, 0, sizeof decoder);
    exit(code);
}

int main(int argc, char** argv) {
    argumentTotal = argc;
    arguments = argv;
    catchEndingSignals(onSignal);
    atexit(restoreTerminal);
    setupMain();
}
