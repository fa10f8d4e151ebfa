// Keys from the terminal (terminal_keys.h).
#include "src/platform/host/terminal_keys.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "src/platform/host/keydecode.h"

namespace {

constexpr int inputFd = 0;
constexpr int escapeTimeoutMs = 50;  // a lone Esc: no further byte within this time

KeyDecoder decoder;
uint8_t keyQueue[1024];  // filled only when empty, from at most 256 bytes
int queueHead;
int queueLength;
bool inputEnded;

// Bytes that were typed before the terminal was raw and are not read yet.
// The line discipline had them: an Enter among them arrives as a line feed
// when the terminal turned CR into LF, and goes back to the 13 it was.
int typedAheadLeft;
bool enterTurnedIntoLineFeed;

uint8_t asTyped(uint8_t byte) {
    if (typedAheadLeft == 0) return byte;
    --typedAheadLeft;
    return enterTurnedIntoLineFeed && byte == '\n' ? '\r' : byte;
}

void queueKeys(const uint8_t* keys, int n) {
    for (int i = 0; i < n && queueLength < static_cast<int>(sizeof keyQueue); ++i)
        keyQueue[(queueHead + queueLength++) % sizeof keyQueue] = keys[i];
}

void endOfInput() {
    inputEnded = true;
    uint8_t keys[maxDecodedKeyBytes];
    queueKeys(keys, decodeKeyTimeout(decoder, keys));  // an Esc typed last still counts
}

}  // namespace

void startTerminalKeys(bool lineFeedIsEnter, TypedAhead typedAhead) {
    startKeyDecoder(decoder, lineFeedIsEnter);
    queueHead = 0;
    queueLength = 0;
    inputEnded = false;
    typedAheadLeft = typedAhead.bytes;
    enterTurnedIntoLineFeed = typedAhead.enterAsLineFeed;
}

KeyRead readTerminalKey(uint8_t& key, void (*beforeWait)()) {
    for (;;) {
        if (queueLength > 0) {
            key = keyQueue[queueHead];
            queueHead = (queueHead + 1) % static_cast<int>(sizeof keyQueue);
            --queueLength;
            return KeyRead::Key;
        }
        if (inputEnded) return KeyRead::InputEnded;
        if (beforeWait != nullptr) beforeWait();
        struct pollfd p = {inputFd, POLLIN, 0};
        int ready = poll(&p, 1, keyDecoderWaiting(decoder) ? escapeTimeoutMs : -1);
        if (ready < 0) {
            if (errno != EINTR && errno != EAGAIN) endOfInput();
            continue;
        }
        uint8_t keys[maxDecodedKeyBytes];
        if (ready == 0) {
            queueKeys(keys, decodeKeyTimeout(decoder, keys));
            continue;
        }
        uint8_t bytes[256];
        ssize_t n = read(inputFd, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) queueKeys(keys, decodeKeyByte(decoder, asTyped(bytes[i]), keys));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            endOfInput();  // end of input, or the terminal is gone (EIO)
        }
    }
}

void dropTypedKeys() {
    if (isatty(inputFd) != 1) return;  // keys from a file were not typed blind
    tcflush(inputFd, TCIFLUSH);
    wipeTerminalKeys();
    startKeyDecoder(decoder, false);  // a terminal's LF is no Enter
    typedAheadLeft = 0;
}

void wipeTerminalKeys() {
    memset(keyQueue, 0, sizeof keyQueue);
    memset(&decoder, 0, sizeof decoder);
    queueHead = 0;
    queueLength = 0;
}
