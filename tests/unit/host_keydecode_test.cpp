// The terminal key decoder: byte sequences from real terminals and the PC
// key codes they must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/platform/host/keydecode.h"

namespace {

// Lies outside 0-255, so it cannot be mistaken for an input byte.
constexpr int pause = -1;  // no further byte within the timeout

struct Case {
    const char* what;
    std::vector<int> input;  // bytes; `pause` where the timeout strikes
    std::vector<int> keys;   // what readKey gives, in order
    bool lineFeedIsEnter = false;
};

// Feeds one fresh decoder a byte at a time and collects what each step gives, so no case inherits
// a half-read sequence from another. For Esc [ A the first two steps give 0 bytes and the third
// gives 2, namely 0 and 72.
std::vector<int> decode(const std::vector<int>& input, bool lineFeedIsEnter) {
    KeyDecoder d;
    startKeyDecoder(d, lineFeedIsEnter);
    std::vector<int> keys;
    uint8_t out[maxDecodedKeyBytes];
    for (int b : input) {
        // A pause is no byte: it goes to the timeout call, which settles whatever the decoder
        // still holds.
        int n = b == pause ? decodeKeyTimeout(d, out) : decodeKeyByte(d, static_cast<uint8_t>(b), out);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, maxDecodedKeyBytes);
        for (int i = 0; i < n; ++i) keys.push_back(out[i]);
    }
    return keys;
}

std::vector<int> bytesOf(const std::string& s) {
    std::vector<int> v;
    // The cast keeps bytes above 127 positive. With a signed char, 0xC3 would become -61, and 0xFF
    // would become -1 and be taken for a pause.
    for (char c : s) v.push_back(static_cast<uint8_t>(c));
    return v;
}

// Both sides are compared as text, so a failure prints the key codes in plain decimal, such as "0
// 72 ".
std::string show(const std::vector<int>& v) {
    std::string s;
    for (int b : v) s += (b == pause ? std::string("<pause>") : std::to_string(b)) + " ";
    return s;
}

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(show(decode(c.input, c.lineFeedIsEnter)), show(c.keys)) << c.what;
}

// The line feed depends on the source. From a terminal it stays 10; from a pipe it becomes 13,
// except directly after a CR, where it is swallowed. So 'a' 13 10 10 from a pipe gives two Enters:
// the first 10 belongs to the CR, the second stands alone.
TEST(HostKeyDecode, PlainControlAndEditingBytes) {
    expectCases({
        {"letters and digits", bytesOf("aZ9 "), {'a', 'Z', '9', ' '}},
        {"Ctrl-C is the character 3", {3}, {3}},
        {"Ctrl-\\ and Ctrl-Z are characters", {28, 26}, {28, 26}},
        {"Enter (CR)", {13}, {13}},
        {"DEL is Backspace", {127}, {8}},
        {"^H is Backspace", {8}, {8}},
        {"Tab", {9}, {9}},
        {"NUL (Ctrl-@) is 0 and scan code 3, as on a PC", {0, 'x'}, {0, 3, 'x'}},
        {"LF from a terminal is Ctrl-J", {10}, {10}},
        {"CR LF from a terminal is Enter, Ctrl-J", {13, 10}, {13, 10}},
        {"LF from a pipe is Enter", {'a', 10, 'b', 10}, {'a', 13, 'b', 13}, true},
        {"CR LF from a pipe is one Enter", {'a', 13, 10, 10}, {'a', 13, 13}, true},
    });
}

// Several bytes go in and at most one comes out: C3 A4 gives 132. A broken character costs only
// its own bytes. In C3 'x' the lead byte is dropped, but 'x' is no continuation byte and is
// decoded afresh as a key.
TEST(HostKeyDecode, Utf8CharactersBecomeCodePage437) {
    expectCases({
        {"umlauts", bytesOf("äöüÄÖÜ"), {132, 148, 129, 142, 153, 154}},
        {"sharp s and paragraph", bytesOf("ß§"), {225, 21}},
        {"box drawing and shade (three bytes)", bytesOf("╔▒"), {201, 177}},
        {"a character without a CP437 form is dropped", bytesOf("a€b"), {'a', 'b'}},
        {"a four-byte character is dropped", bytesOf("a\xF0\x9F\x98\x80" "b"), {'a', 'b'}},
        {"a stray continuation byte is dropped", {'a', 0xA4, 'b'}, {'a', 'b'}},
        {"a character cut short is dropped, the next byte kept", {0xC3, 'x'}, {'x'}},
        {"an overlong form is no character", {0xC1, 0x81, 0xE0, 0x81, 0x81, 'y'}, {'y'}},
        {"a lead byte at the end is dropped after the pause", {0xC3, pause, 'z'}, {'z'}},
    });
}

// Terminals differ in what they send for one key, and the forms must meet in one code. Home
// arrives here as Esc [ H, Esc O H, Esc [ 1 ~ and Esc [ 7 ~, and gives 0, 71 each time.
TEST(HostKeyDecode, CursorAndEditingKeysGiveZeroAndTheScanCode) {
    expectCases({
        {"CSI arrows", bytesOf("\x1b[A\x1b[B\x1b[D\x1b[C"), {0, 72, 0, 80, 0, 75, 0, 77}},
        {"SS3 arrows (application mode)", bytesOf("\x1bOA\x1bOB\x1bOD\x1bOC"), {0, 72, 0, 80, 0, 75, 0, 77}},
        {"Home and End", bytesOf("\x1b[H\x1b[F\x1bOH\x1bOF"), {0, 71, 0, 79, 0, 71, 0, 79}},
        {"VT220 Home Ins Del End PgUp PgDn",
         bytesOf("\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"),
         {0, 71, 0, 82, 0, 83, 0, 79, 0, 73, 0, 81}},
        {"rxvt Home End", bytesOf("\x1b[7~\x1b[8~"), {0, 71, 0, 79}},
        {"Shift-Tab", bytesOf("\x1b[Z"), {0, 15}},
    });
}

// The tilde numbers have gaps, so no single offset maps them: F5 is 15 but F6 is 17, F10 is 21 but
// F11 is 23. The scan codes jump too, from 68 for F10 to 133 for F11.
TEST(HostKeyDecode, FunctionKeys) {
    expectCases({
        {"F1-F4 as SS3", bytesOf("\x1bOP\x1bOQ\x1bOR\x1bOS"), {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F1-F4 as VT220", bytesOf("\x1b[11~\x1b[12~\x1b[13~\x1b[14~"), {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F5-F10", bytesOf("\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"),
         {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
        {"F11 F12", bytesOf("\x1b[23~\x1b[24~"), {0, 133, 0, 134}},
        {"Linux console F1-F5", bytesOf("\x1b[[A\x1b[[E"), {0, 59, 0, 63}},
    });
}

// The modifier parameter is 1 plus a bit sum: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl, and 7 is Alt
// with Ctrl, which gives the Alt code 152. Function keys move by blocks: F1 is 84 with Shift, 94
// with Ctrl and 104 with Alt, so Ctrl-F10 is 94 + 9 = 103.
TEST(HostKeyDecode, ModifiersGiveThePcsShiftedCtrlAndAltCodes) {
    expectCases({
        {"Shift-Up is Up", bytesOf("\x1b[1;2A"), {0, 72}},
        {"Ctrl-Up Ctrl-Down Ctrl-Left Ctrl-Right", bytesOf("\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C"),
         {0, 141, 0, 145, 0, 115, 0, 116}},
        {"Alt-Up", bytesOf("\x1b[1;3A"), {0, 152}},
        {"Alt wins over Ctrl", bytesOf("\x1b[1;7A"), {0, 152}},
        {"Ctrl-Home Ctrl-End", bytesOf("\x1b[1;5H\x1b[1;5F"), {0, 119, 0, 117}},
        {"Ctrl-PgUp Ctrl-Del", bytesOf("\x1b[5;5~\x1b[3;5~"), {0, 132, 0, 147}},
        {"Shift-F1 Ctrl-F1 Alt-F1 (xterm)", bytesOf("\x1b[1;2P\x1b[1;5P\x1b[1;3P"), {0, 84, 0, 94, 0, 104}},
        {"Shift-F5 Ctrl-F10", bytesOf("\x1b[15;2~\x1b[21;5~"), {0, 88, 0, 103}},
        {"Shift-F12 Alt-F11", bytesOf("\x1b[24;2~\x1b[23;3~"), {0, 136, 0, 139}},
        {"old SS3 modifier form", bytesOf("\x1bO5A\x1bO2P"), {0, 141, 0, 84}},
        {"rxvt Ctrl and Shift endings", bytesOf("\x1b[5^\x1b[3$"), {0, 132, 0, 83}},
    });
}

// Byte 27 is both a key and the start of sequences, so it is held until the next byte or the pause
// decides. A second 27 proves the first was the key and is then held itself. CR forms no Alt key,
// so Esc and Enter both come out without a pause.
TEST(HostKeyDecode, EscAloneIsTheEscKeyOnlyAfterThePause) {
    expectCases({
        {"Esc then the pause", {27, pause}, {27}},
        {"Esc, pause, then a letter", {27, pause, 'a'}, {27, 'a'}},
        {"two Esc keys", {27, pause, 27, pause}, {27, 27}},
        {"Esc Esc without a pause: the first is the key", {27, 27, pause}, {27, 27}},
        {"Esc before a sequence", {27, 27, '[', 'A'}, {27, 0, 72}},
        {"no pause inside a sequence: no Esc key", bytesOf("\x1b[A"), {0, 72}},
        {"Alt-letter", bytesOf("\x1bx\x1bQ"), {0, 45, 0, 16}},
        {"Alt-digit", bytesOf("\x1b" "1\x1b" "0"), {0, 120, 0, 129}},
        {"Alt-Backspace", {27, 127}, {0, 14}},
        {"Esc [ then the pause is Alt-[", {27, '[', pause}, {0, 26}},
        {"Esc O then the pause is Alt-O", {27, 'O', pause}, {0, 24}},
        {"Esc then Enter", {27, 13}, {27, 13}},
    });
}

// The letter after most sequences shows where swallowing ends: a decoder that stopped too early
// would pass leftovers such as "9~" on as typed characters. The pause also drops a sequence that
// already has parameters, unlike a bare Esc [, which becomes Alt-[.
TEST(HostKeyDecode, UnknownSequencesAreSwallowedWhole) {
    expectCases({
        {"unknown CSI final", bytesOf("a\x1b[5Xb"), {'a', 'b'}},
        {"unknown tilde number", bytesOf("\x1b[99~z"), {'z'}},
        {"private marker (a terminal's report)", bytesOf("\x1b[?1;2cq"), {'q'}},
        {"intermediate byte", bytesOf("\x1b[2 qk"), {'k'}},
        {"focus report", bytesOf("\x1b[I\x1b[Ok"), {'k'}},
        {"bracketed paste marks, text kept", bytesOf("\x1b[200~pw\x1b[201~"), {'p', 'w'}},
        {"kitty CSI u", bytesOf("\x1b[97;5ux"), {'x'}},
        {"unknown SS3", bytesOf("\x1bOzq"), {'q'}},
        {"overlong parameters", bytesOf("\x1b[1111111111111111111111111;5A!"), {'!'}},
        {"an incomplete sequence gives nothing yet", bytesOf("\x1b[1;"), {}},
        {"cut short then the pause, then a key", {27, '[', '1', ';', pause, 'm'}, {'m'}},
        {"Esc inside a sequence starts the next", bytesOf("\x1b[1\x1b[B"), {0, 80}},
        {"a control byte breaks a sequence off and counts", bytesOf("\x1b[1\x03"), {3}},
        {"Linux console unknown final", bytesOf("\x1b[[Zq"), {'q'}},
    });
}

// The waiting state tells a reader whether a timeout is needed at all. It must be false at rest,
// or a plain wait for a key would be cut short by timeouts.
TEST(HostKeyDecode, WaitsOnlyInsideASequence) {
    KeyDecoder d;
    startKeyDecoder(d, false);
    uint8_t out[maxDecodedKeyBytes];
    EXPECT_FALSE(keyDecoderWaiting(d));
    decodeKeyByte(d, 27, out);
    EXPECT_TRUE(keyDecoderWaiting(d));
    decodeKeyByte(d, '[', out);
    EXPECT_TRUE(keyDecoderWaiting(d));
    EXPECT_EQ(decodeKeyByte(d, 'A', out), 2);
    EXPECT_FALSE(keyDecoderWaiting(d));
    // Half a UTF-8 character counts as waiting too; its second byte completes ä, code 132.
    decodeKeyByte(d, 0xC3, out);
    EXPECT_TRUE(keyDecoderWaiting(d));
    EXPECT_EQ(decodeKeyByte(d, 0xA4, out), 1);
    EXPECT_EQ(out[0], 132);
    EXPECT_FALSE(keyDecoderWaiting(d));
}

}  // namespace
