// The key table and the password code built from it. The reviewed codes of
// tests/fixtures/key_codes.txt pin every entry: changing one would lock out
// every installation whose password has that key.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "src/entry/entry.h"
#include "tests/unit/fixture.h"

namespace {

// Copies by the view's length, so a character without a code gives an empty string.
std::string code(uint8_t ch) {
    TextView v = keyCode(ch);
    return std::string(reinterpret_cast<const char*>(v.data), v.length);
}

// The reviewed code of every character code 0-255, from the fixture.
std::map<int, std::string> reviewedCodes() {
    // The macro must be a string literal, since it is joined with the file name at compile time.
    // If the file cannot be opened, the map stays empty and the size check in the test fails.
    std::ifstream in(VESTRIK_FIXTURES "/key_codes.txt");
    std::map<int, std::string> codes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int ch = -1;
        std::string c;
        fields >> ch >> c;
        // A line with a number alone stores an empty code, the form that 8, 13 and 31 need. A
        // repeated number replaces the earlier entry and so leaves the map short of 256.
        codes[ch] = c;
    }
    return codes;
}

// Codes are joined without a separator: "abc" is 044, 5940 and 6480, giving 04459406480.
std::string encode(const std::string& keys) {
    PasswordCode p;
    p.clear();
    for (char c : keys) appendKeyCode(p, static_cast<uint8_t>(c));
    return std::string(reinterpret_cast<const char*>(p.text), p.length);
}

TEST(KeyTable, EveryCodeIsTheReviewedOne) {
    std::map<int, std::string> reviewed = reviewedCodes();
    // Must come before the loop, because reviewed[ch] would silently add an empty code for a
    // missing character.
    ASSERT_EQ(reviewed.size(), 256u) << "tests/fixtures/key_codes.txt";
    for (int ch = 0; ch < 256; ++ch) EXPECT_EQ(code(static_cast<uint8_t>(ch)), reviewed[ch]) << "character " << ch;
}

TEST(KeyTable, EveryKeyThatReachesTheTableHasThreeOrFourDigits) {
    bool three = false, four = false, leadingZero = false;
    for (int ch = 0; ch < 256; ++ch) {
        std::string c = code(static_cast<uint8_t>(ch));
        if (ch == 8 || ch == 13 || ch == 31) {
            EXPECT_EQ(c, "") << ch;  // consumed by the prompt, never encoded
            continue;
        }
        ASSERT_TRUE(c.size() == 3 || c.size() == 4) << "character " << ch << ": " << c;
        for (char d : c) EXPECT_TRUE(d >= '0' && d <= '9') << ch;
        three |= c.size() == 3;
        four |= c.size() == 4;
        // Codes such as 044 for 'a' must be kept as text: as a number the zero would be lost and
        // the code would have two digits.
        leadingZero |= c[0] == '0';
    }
    EXPECT_TRUE(three);
    EXPECT_TRUE(four);
    EXPECT_TRUE(leadingZero);
    EXPECT_FALSE(code(188).empty());  // the corner character too
}

// Groups the characters by code. Some sharing is expected, as with space and 255, which both give
// 9077, but upper and lower case must stay distinct or a password would match in the wrong case.
TEST(KeyTable, SharedCodesNeverJoinTheTwoCasesOfALetter) {
    std::map<std::string, std::set<int>> byCode;
    for (int ch = 0; ch < 256; ++ch)
        if (ch != 8 && ch != 13 && ch != 31) byCode[code(static_cast<uint8_t>(ch))].insert(ch);
    int shared = 0;
    for (auto& [c, chars] : byCode)
        if (chars.size() > 1) ++shared;
    EXPECT_GT(shared, 0);
    // In ASCII the capital lies 32 below the small letter: 'a' is 97, 'A' is 65. The letters above
    // 127 follow no such rule and are listed as pairs.
    for (int lower = 'a'; lower <= 'z'; ++lower) EXPECT_NE(code(lower), code(lower - 32)) << char(lower);
    // The German letters and other pairs of code page 437.
    const int pairs[][2] = {{132, 142}, {148, 153}, {129, 154}, {130, 144}, {134, 143}, {135, 128}, {145, 146}, {164, 165}};
    for (auto& p : pairs) EXPECT_NE(code(p[0]), code(p[1])) << p[0];
}

// Because of such overlaps, a joined code cannot be cut back into keys by looking at three digits
// at a time.
TEST(KeyTable, SomeThreeDigitCodesBeginAFourDigitCode) {
    std::set<std::string> threes, fours;
    for (int ch = 0; ch < 256; ++ch) {
        std::string c = code(static_cast<uint8_t>(ch));
        if (c.size() == 3) threes.insert(c);
        if (c.size() == 4) fours.insert(c);
    }
    int prefixes = 0;
    for (auto& f : fours) prefixes += threes.count(f.substr(0, 3));
    EXPECT_GT(prefixes, 0);
}

// The split literals show one code per key. "Geheim" has six, 22 digits in all, and both its 'e'
// give 8586: a key's code does not depend on its place.
TEST(KeyTable, FixedVectorsPinTheTable) {
    struct Case {
        std::string keys;
        std::string code;
    } cases[] = {
        {"", ""},
        {"a", "044"},
        {"A", "786"},
        {"abc", "0445940" "6480"},
        {"Geheim", "344" "8586" "938" "8586" "1876" "7813"},
        {"Pa\xE1wort1", "915" "044" "623" "782" "133" "5249" "555" "6809"},
        {std::string("\x00\x3B", 2), "904" "496"},       // F1: character 0, then scan code 59
        {std::string("\x00\x48", 2), "904" "0772"},       // cursor up: 0, 72
        {"\x84\x94\x81\xE1\x15", "0775" "6659" "490" "623" "893"},  // äöüß§
        {"\xBC", "4010"},
        {" \xFF", "9077" "9077"},                        // space and 255 share a code
    };
    for (auto& c : cases) EXPECT_EQ(encode(c.keys), c.code) << "keys: " << c.keys;
}

TEST(KeyTable, CharactersSharingACodeAreInterchangeable) {
    // The literal is split because a hex escape takes in all hex digits after it, and 'b' is one.
    // Character 196 has the same code as '-'.
    EXPECT_EQ(encode("a-b"), encode("a\xC4" "b"));
    EXPECT_NE(encode("ab"), encode("aB"));
}

// Equality needs the same length as well as the same digits; two empty codes are equal.
TEST(KeyTable, ComparisonIsOfWholeDigitStrings) {
    PasswordCode a, b;
    a.clear();
    b.clear();
    EXPECT_TRUE(samePasswordCode(a, b));
    appendKeyCode(a, 'x');
    EXPECT_FALSE(samePasswordCode(a, b));
    appendKeyCode(b, 'x');
    EXPECT_TRUE(samePasswordCode(a, b));
    appendKeyCode(b, 'y');
    EXPECT_FALSE(samePasswordCode(a, b));  // a prefix is no match
}

TEST(KeyTable, TwentyOneFourDigitKeysFitAPasswordCode) {
    // Secures the premise of the next line: 21 keys of 4 digits make 84. A digit lost for want of
    // room would show as a smaller size.
    ASSERT_EQ(code('b').size(), 4u);
    EXPECT_EQ(encode(std::string(21, 'b')).size(), 84u);
}

}  // namespace
