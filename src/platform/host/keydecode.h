// The keyboard of a terminal, decoded into the keys of a PC: the bytes a
// terminal sends (plain characters, UTF-8, xterm/VT escape sequences) turned
// into the codes a PC's keyboard gives a program: a character code in code
// page 437, or 0 followed by the scan code for a key without a character.
//
// A pure state machine: it touches no terminal. The caller feeds every byte
// read and, when no further byte came within a short time while
// keyDecoderWaiting() is true (about 50 ms), calls decodeKeyTimeout, which
// tells a lone Esc from the start of a sequence. No call can fail; bytes
// that make no key are dropped, and an unknown escape sequence is swallowed
// whole.
#pragma once
#include <stdint.h>

// The most key bytes one call can give.
constexpr int maxDecodedKeyBytes = 4;

struct KeyDecoder {
    uint8_t state;
    bool lineFeedIsEnter;      // input from a file or pipe: LF (and CR LF) is Enter
    bool afterCarriageReturn;  // the previous byte was CR
    uint8_t utf8Missing;       // continuation bytes still to come
    uint8_t utf8Length;        // bytes of the sequence so far
    uint32_t codePoint;
    uint8_t parameterLength;   // bytes of an escape sequence's parameters
    bool sequenceTooLong;      // parameters beyond the buffer: swallowed
    bool sequenceUnusual;      // private marker or intermediate byte: swallowed
    uint8_t parameters[16];
};

// A decoder in its starting state. lineFeedIsEnter: LF 10 gives Enter (13)
// too, and the LF of a CR LF pair gives nothing; otherwise LF is the key
// Ctrl-J (10) as on a PC.
void startKeyDecoder(KeyDecoder& d, bool lineFeedIsEnter);

// One byte from the terminal; the key bytes it completes go to `keys`
// (room for maxDecodedKeyBytes). Returns their number, 0 or more.
int decodeKeyByte(KeyDecoder& d, uint8_t byte, uint8_t* keys);

// No further byte came in time: a lone Esc is the Esc key (27), Esc [ and
// Esc O are Alt-[ and Alt-O, anything else incomplete is dropped. Returns
// the number of key bytes in `keys`.
int decodeKeyTimeout(KeyDecoder& d, uint8_t* keys);

// True while a sequence has begun and is not complete, that is, when the
// caller should wait only briefly for the next byte.
bool keyDecoderWaiting(const KeyDecoder& d);

// True when some terminal input gives the key without character of this
// scan code (0 followed by `scan`).
bool keyDecoderGivesScanCode(uint8_t scan);

// The first of these PC keys (an extended key as 0 and its scan code) that
// no terminal input gives, or `count` when every one can be typed: DEL (127)
// is Backspace at the terminal and character 127 has no key of its own, and
// character 0 comes only as the first byte of a key without character.
int firstKeyNotGiven(const uint8_t* keys, int count);
