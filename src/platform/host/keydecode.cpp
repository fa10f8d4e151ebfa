// The terminal's byte stream decoded into PC key codes (see keydecode.h).
//
// What a terminal sends and what a PC gives for it:
//   plain bytes            the same code; DEL 127 and ^H 8 are Backspace (8),
//                          NUL (Ctrl-@) is 0 + 3 as on a PC
//   UTF-8                  the code page 437 code (ä 132, ß 225, § 21);
//                          a character without one is dropped
//   Esc alone              27, once no further byte follows in time
//   Esc + letter or digit  the Alt key: 0 + its scan code
//   CSI A B C D H F        cursor keys, Home, End (xterm; with modifiers
//                          CSI 1;m X), SS3 A B C D H F in application mode
//   SS3 P Q R S, CSI P-S   F1-F4
//   CSI n ~                Home Ins Del End PgUp PgDn, F1-F12 (VT220/xterm,
//                          rxvt's ^ $ @ endings), Linux console CSI [ A-E
//   SS3 M j-y X            keypad Enter and keypad characters
// Modifiers give the PC's shifted, Ctrl and Alt scan codes (Ctrl-Up 141,
// Alt-F1 104, ...); Alt wins over Ctrl, Ctrl over Shift, as on a PC.
#include "src/platform/host/keydecode.h"

#include "src/base/types.h"

namespace {

enum State : uint8_t {
    ground,
    escape,        // Esc seen
    csi,           // Esc [
    linuxFunction, // Esc [ [
    ss3,           // Esc O
    inCharacter,   // inside a multi-byte UTF-8 character
};

constexpr uint8_t esc = 27;

// A key without a character: its scan codes alone, with Shift, Ctrl, Alt.
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

enum Key : uint8_t {
    keyUp, keyDown, keyLeft, keyRight, keyHome, keyEnd, keyPageUp, keyPageDown, keyInsert, keyDelete,
    keyF1, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
    keyNone,
};

constexpr ScanCodes scanCodes[] = {
    {72, 72, 141, 152},   // Up
    {80, 80, 145, 160},   // Down
    {75, 75, 115, 155},   // Left
    {77, 77, 116, 157},   // Right
    {71, 71, 119, 151},   // Home
    {79, 79, 117, 159},   // End
    {73, 73, 132, 153},   // PgUp
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
};

// The keys without a character that have one scan code only.
enum LoneKey : uint8_t { ctrlAt, altBackspace, shiftTab, altO, altBracket };
constexpr uint8_t loneScanCodes[] = {
    3,   // Ctrl-@ (NUL)
    14,  // Alt-Backspace
    15,  // Shift-Tab
    24,  // Alt-O (Esc O alone)
    26,  // Alt-[ (Esc [ alone)
};

// Modifier bits of an xterm modifier parameter m: m - 1 = Shift 1, Alt 2, Ctrl 4.
constexpr int modShift = 1, modAlt = 2, modCtrl = 4;

int extended(uint8_t scan, uint8_t* keys) {
    keys[0] = 0;
    keys[1] = scan;
    return 2;
}

int emitKey(Key key, int modifiers, uint8_t* keys) {
    if (key == keyNone) return 0;
    const ScanCodes& s = scanCodes[key];
    if (modifiers & modAlt) return extended(s.alt, keys);
    if (modifiers & modCtrl) return extended(s.ctrl, keys);
    if (modifiers & modShift) return extended(s.shift, keys);
    return extended(s.plain, keys);
}

// The Alt scan code of a letter or digit, 0 for other characters.
uint8_t altScanCode(uint8_t c) {
    // Scan codes of the letters a-z on a PC keyboard.
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return letters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
    if (c == '0') return 129;
    return 0;
}

// The cursor-key finals shared by CSI and SS3.
Key cursorKey(uint8_t final) {
    switch (final) {
    case 'A': return keyUp;
    case 'B': return keyDown;
    case 'C': return keyRight;
    case 'D': return keyLeft;
    case 'H': return keyHome;
    case 'F': return keyEnd;
    case 'P': return keyF1;
    case 'Q': return keyF2;
    case 'R': return keyF3;
    case 'S': return keyF4;
    default: return keyNone;
    }
}

// The key of CSI n ~ (VT220 and xterm numbering; 7 and 8 are rxvt's Home, End).
Key tildeKey(int n) {
    switch (n) {
    case 1: case 7: return keyHome;
    case 2: return keyInsert;
    case 3: return keyDelete;
    case 4: case 8: return keyEnd;
    case 5: return keyPageUp;
    case 6: return keyPageDown;
    case 11: return keyF1;
    case 12: return keyF2;
    case 13: return keyF3;
    case 14: return keyF4;
    case 15: return keyF5;
    case 17: return keyF6;
    case 18: return keyF7;
    case 19: return keyF8;
    case 20: return keyF9;
    case 21: return keyF10;
    case 23: return keyF11;
    case 24: return keyF12;
    default: return keyNone;
    }
}

// The numbers of the parameters "n;m": first and second, -1 where absent.
// False when the parameters are not plain numbers and semicolons.
bool readParameters(const KeyDecoder& d, int& first, int& second) {
    first = -1;
    second = -1;
    int* target = &first;
    for (int i = 0; i < d.parameterLength; ++i) {
        uint8_t c = d.parameters[i];
        if (c >= '0' && c <= '9') {
            if (*target < 0) *target = 0;
            if (*target < 1000) *target = *target * 10 + (c - '0');
        } else if (c == ';' && target == &first) {
            target = &second;
        } else {
            return false;
        }
    }
    return true;
}

int modifiersOf(int parameter) { return parameter >= 2 ? parameter - 1 : 0; }

void toGround(KeyDecoder& d) {
    d.state = ground;
    d.parameterLength = 0;
    d.sequenceTooLong = false;
    d.sequenceUnusual = false;
    d.utf8Missing = 0;
    d.utf8Length = 0;
}

int finishCsi(KeyDecoder& d, uint8_t final, uint8_t* keys) {
    int first, second;
    bool plain = !d.sequenceTooLong && !d.sequenceUnusual && readParameters(d, first, second);
    toGround(d);
    if (!plain) return 0;
    int modifiers = modifiersOf(second);
    switch (final) {
    case '~': return emitKey(tildeKey(first), modifiers, keys);
    case '^': return emitKey(tildeKey(first), modCtrl, keys);           // rxvt
    case '$': return emitKey(tildeKey(first), modShift, keys);          // rxvt
    case '@': return emitKey(tildeKey(first), modCtrl | modShift, keys);  // rxvt
    case 'Z': return extended(loneScanCodes[shiftTab], keys);
    default: return emitKey(cursorKey(final), modifiers, keys);
    }
}

int finishSs3(KeyDecoder& d, uint8_t final, uint8_t* keys) {
    int first, second;
    bool plain = !d.sequenceTooLong && readParameters(d, first, second);
    toGround(d);
    if (!plain) return 0;
    // Older terminals put the modifier straight after SS3 (Esc O 5 A).
    int modifiers = modifiersOf(second >= 0 ? second : first);
    if (final == 'M') {
        keys[0] = 13;
        return 1;
    }
    if (final == 'X') {
        keys[0] = '=';
        return 1;
    }
    if (final >= 'j' && final <= 'y') {  // keypad * + , - . / 0-9
        keys[0] = static_cast<uint8_t>('*' + (final - 'j'));
        return 1;
    }
    return emitKey(cursorKey(final), modifiers, keys);
}

void collectParameter(KeyDecoder& d, uint8_t byte) {
    if (d.parameterLength < sizeof d.parameters) d.parameters[d.parameterLength++] = byte;
    else d.sequenceTooLong = true;
}

int groundByte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    bool afterCr = d.afterCarriageReturn;
    d.afterCarriageReturn = false;
    switch (byte) {
    case esc: d.state = escape; return 0;
    case 0: return extended(loneScanCodes[ctrlAt], keys);
    case 127: keys[0] = 8; return 1;
    case 13:
        d.afterCarriageReturn = true;
        keys[0] = 13;
        return 1;
    case 10:
        if (!d.lineFeedIsEnter) break;
        if (afterCr) return 0;
        keys[0] = 13;
        return 1;
    default: break;
    }
    if (byte < 0x80) {
        keys[0] = byte;
        return 1;
    }
    // The first byte of a UTF-8 character, or a byte no character begins
    // with, which is dropped.
    int more = utf8::continuationsAfter(byte, d.codePoint);
    if (more <= 0) return 0;
    d.utf8Missing = static_cast<uint8_t>(more);
    d.utf8Length = static_cast<uint8_t>(d.utf8Missing + 1);
    d.state = inCharacter;
    return 0;
}

int utf8Byte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    if (!utf8::isContinuation(byte)) {  // cut short: the character is dropped
        toGround(d);
        return groundByte(d, byte, keys);
    }
    d.codePoint = utf8::withContinuation(d.codePoint, byte);
    if (--d.utf8Missing > 0) return 0;
    uint32_t cp = d.codePoint;
    uint8_t length = d.utf8Length;
    toGround(d);
    if (!utf8::isCharacter(cp, length)) return 0;
    int c = cp437::fromCodePoint(cp);
    if (c < 0) return 0;
    keys[0] = static_cast<uint8_t>(c);
    return 1;
}

int escapeByte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    if (byte == '[') { toGround(d); d.state = csi; return 0; }
    if (byte == 'O') { toGround(d); d.state = ss3; return 0; }
    toGround(d);
    if (uint8_t scan = altScanCode(byte)) return extended(scan, keys);
    if (byte == 127 || byte == 8) return extended(loneScanCodes[altBackspace], keys);
    // Esc followed by anything else: the Esc key, then that byte on its own.
    keys[0] = esc;
    return 1 + groundByte(d, byte, keys + 1);
}

// A byte that breaks a sequence off: an Esc starts the next one, anything
// else is read as it would be on its own.
int breakOff(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    toGround(d);
    if (byte == esc) {
        d.state = escape;
        return 0;
    }
    return groundByte(d, byte, keys);
}

int csiByte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    if (byte == '[' && d.parameterLength == 0 && !d.sequenceUnusual) {
        d.state = linuxFunction;
        return 0;
    }
    if (byte >= '0' && byte <= ';') {  // digits, ':' and ';'
        collectParameter(d, byte);
        return 0;
    }
    if (byte >= '<' && byte <= '?') {  // private markers: reports, not keys
        d.sequenceUnusual = true;
        collectParameter(d, byte);
        return 0;
    }
    if (byte == '$' && !d.sequenceUnusual && d.parameterLength > 0) return finishCsi(d, byte, keys);  // rxvt Shift
    if (byte >= 0x20 && byte <= 0x2F) {  // intermediate bytes
        d.sequenceUnusual = true;
        return 0;
    }
    if (byte >= 0x40 && byte <= 0x7E) return finishCsi(d, byte, keys);
    // A control character or a non-ASCII byte breaks the sequence off.
    return breakOff(d, byte, keys);
}

int ss3Byte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    if ((byte >= '0' && byte <= '9') || byte == ';') {
        collectParameter(d, byte);
        return 0;
    }
    if (byte >= 0x40 && byte <= 0x7E) return finishSs3(d, byte, keys);
    return breakOff(d, byte, keys);
}

int linuxFunctionByte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    if (byte < 0x20 || byte > 0x7E) return breakOff(d, byte, keys);
    toGround(d);
    if (byte >= 'A' && byte <= 'E') return emitKey(static_cast<Key>(keyF1 + (byte - 'A')), 0, keys);
    return 0;  // an unknown final: swallowed
}

}  // namespace

void startKeyDecoder(KeyDecoder& d, bool lineFeedIsEnter) {
    toGround(d);
    d.lineFeedIsEnter = lineFeedIsEnter;
    d.afterCarriageReturn = false;
    d.codePoint = 0;
}

int decodeKeyByte(KeyDecoder& d, uint8_t byte, uint8_t* keys) {
    if (d.state != ground) d.afterCarriageReturn = false;
    switch (d.state) {
    case escape: return escapeByte(d, byte, keys);
    case csi: return csiByte(d, byte, keys);
    case linuxFunction: return linuxFunctionByte(d, byte, keys);
    case ss3: return ss3Byte(d, byte, keys);
    case inCharacter: return utf8Byte(d, byte, keys);
    default: return groundByte(d, byte, keys);
    }
}

int decodeKeyTimeout(KeyDecoder& d, uint8_t* keys) {
    uint8_t state = d.state;
    bool bare = d.parameterLength == 0 && !d.sequenceUnusual && !d.sequenceTooLong;
    toGround(d);
    switch (state) {
    case escape: keys[0] = esc; return 1;
    case csi: return bare ? extended(loneScanCodes[altBracket], keys) : 0;
    case ss3: return bare ? extended(loneScanCodes[altO], keys) : 0;
    default: return 0;
    }
}

bool keyDecoderWaiting(const KeyDecoder& d) { return d.state != ground; }

bool keyDecoderGivesScanCode(uint8_t scan) {
    for (const ScanCodes& s : scanCodes)
        if (scan == s.plain || scan == s.shift || scan == s.ctrl || scan == s.alt) return true;
    for (uint8_t s : loneScanCodes)
        if (scan == s) return true;
    for (int c = 0; c < 256; ++c)
        if (scan != 0 && altScanCode(static_cast<uint8_t>(c)) == scan) return true;
    return false;
}

int firstKeyNotGiven(const uint8_t* keys, int count) {
    for (int i = 0; i < count; ++i) {
        if (keys[i] == 127) return i;
        if (keys[i] != 0) continue;
        if (i + 1 == count || !keyDecoderGivesScanCode(keys[i + 1])) return i;
        ++i;  // the scan code belongs to the key
    }
    return count;
}
