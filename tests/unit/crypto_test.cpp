// The password hash: SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 against
// the published vectors of tests/fixtures/crypto_vectors.txt, the text of
// the hashed form of Vestrik.001, and the lock's comparison with either
// form.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/config/password_form.h"
#include "src/crypto/sha256.h"
#include "src/entry/entry.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::viewOf;

// The fixture's fields are split at white space and so cannot be empty; a lone "-" stands for no
// bytes. Digits are taken in pairs, so "0a1" gives the one byte 0x0a and the odd last digit is
// dropped.
std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> out;
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high half of each byte first and in lower case, as 0x9c gives "9c". The expected
// digests are compared with this as text, so they must be in lower case too.
std::string hexOf(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

PasswordCode codeText(const std::string& s) {
    PasswordCode c;
    c.assign(viewOf(s));
    return c;
}

// Goes by the stored length and not by a terminator, so a wrong length shows up as a wrong text.
std::string textOf(const PasswordCode& c) { return std::string(reinterpret_cast<const char*>(c.text), c.length); }

// Returns the fields of each line that is neither empty nor a comment. A fixture that cannot be
// opened gives no lines and no error here; the counts at the end of PublishedVectors are what
// notice it.
std::vector<std::vector<std::string>> vectorLines() {
    std::ifstream in(VESTRIK_FIXTURES "/crypto_vectors.txt");
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string w;
        while (fields >> w) f.push_back(w);
        lines.push_back(f);
    }
    return lines;
}

// The first field names the algorithm and the last is the expected result in hex. Between them
// stand message and repeat count for sha256, key and message for hmac, and password, salt, rounds
// and output length for pbkdf2.
TEST(PasswordHash, PublishedVectors) {
    auto lines = vectorLines();
    int sha = 0, mac = 0, derived = 0;
    for (auto& f : lines) {
        // Room for the longest result: a pbkdf2 line may ask for at most 128 bytes, as its length
        // field is passed on unchecked.
        uint8_t out[128];
        std::string expected = f.back();
        if (f[0] == "sha256") {
            auto message = bytesOf(f[1]);
            Sha256 h;
            sha256Begin(h);
            // The message is added as often as the count says, so a short field can stand for a
            // very long message.
            for (int i = 0, n = std::stoi(f[2]); i < n; ++i) sha256Add(h, message.data(), static_cast<uint16_t>(message.size()));
            sha256End(h, out);
            EXPECT_EQ(hexOf(out, 32), expected) << f[1];
            ++sha;
        } else if (f[0] == "hmac") {
            auto key = bytesOf(f[1]), message = bytesOf(f[2]);
            HmacSha256 m;
            hmacSha256Begin(m, key.data(), static_cast<uint16_t>(key.size()));
            hmacSha256Add(m, message.data(), static_cast<uint16_t>(message.size()));
            hmacSha256End(m, out);
            // A truncated MAC is the first bytes of the whole one.
            EXPECT_EQ(hexOf(out, expected.size() / 2), expected) << f[1];
            ++mac;
        } else if (f[0] == "pbkdf2") {
            auto password = bytesOf(f[1]), salt = bytesOf(f[2]);
            uint16_t length = static_cast<uint16_t>(std::stoi(f[4]));
            // The output length comes from the line itself, so keys longer than one 32-byte digest
            // can be covered as well.
            pbkdf2Sha256(password.data(), static_cast<uint16_t>(password.size()), salt.data(),
                         static_cast<uint16_t>(salt.size()), static_cast<uint32_t>(std::stoul(f[3])), out, length);
            EXPECT_EQ(hexOf(out, length), expected) << f[3];
            ++derived;
        }
    }
    // The fixture was read: three digests, seven MACs, two derived keys.
    EXPECT_EQ(sha, 3);
    EXPECT_EQ(mac, 7);
    EXPECT_EQ(derived, 2);
}

TEST(PasswordHash, AMessageAddedInPiecesHashesAsAWhole) {
    // Pieces that straddle the block boundary and the padding's 56 bytes.
    std::string message(200, 'x');
    // 31 is odd, so the values modulo 256 do not repeat within 200 bytes. A piece that is lost,
    // doubled or put in the wrong place therefore changes the message.
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 31 + 7);
    uint8_t whole[32], pieces[32];
    Sha256 h;
    sha256Begin(h);
    sha256Add(h, reinterpret_cast<const uint8_t*>(message.data()), 200);
    sha256End(h, whole);
    // The same object is used again after its end, so beginning must reset everything the first
    // message left in it.
    sha256Begin(h);
    // The running totals are 1, 55, 57, 64, 127, 128 and 200: the third piece crosses byte 56, the
    // fourth and sixth end exactly on a block, and the last holds a whole block and 8 bytes more.
    const uint16_t cuts[] = {1, 54, 2, 7, 63, 1, 72};
    uint16_t at = 0;
    for (uint16_t c : cuts) {
        sha256Add(h, reinterpret_cast<const uint8_t*>(message.data()) + at, c);
        at = static_cast<uint16_t>(at + c);
    }
    // Guards the table of cuts: if it no longer adds up to the whole message, the digests would
    // differ for no fault of the hash.
    ASSERT_EQ(at, 200);
    sha256End(h, pieces);
    EXPECT_EQ(hexOf(pieces, 32), hexOf(whole, 32));
}

TEST(PasswordHash, ConstantTimeComparisonFindsADifferenceAnywhere) {
    uint8_t a[32], b[32];
    for (int i = 0; i < 32; ++i) a[i] = b[i] = static_cast<uint8_t>(i * 9);
    EXPECT_TRUE(sameBytesInConstantTime(a, b, 32));
    // The first and last bytes and two between, each with its lowest and its highest bit changed.
    // Only the result is checked here, not the time taken.
    for (int at : {0, 1, 15, 31}) {
        for (uint8_t bit : {uint8_t(1), uint8_t(0x80)}) {
            b[at] ^= bit;
            EXPECT_FALSE(sameBytesInConstantTime(a, b, 32)) << at;
            // The second XOR undoes the first, so each round starts from equal arrays and tests a
            // single changed bit.
            b[at] ^= bit;
        }
    }
}

const uint8_t counting[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// PBKDF2-HMAC-SHA-256 of "04459406480" (the codes of "abc") with the salt
// 00 01 ... 0f and 3 rounds, as Python's hashlib.pbkdf2_hmac gives it.
const std::string abcHashed =
    "#1:3:000102030405060708090a0b0c0d0e0f:29f409fa95a7e797fc62731f8b63b5a46ca568f06dfeb802559bd375d580654e";

TEST(PasswordForm, TheHashedTextOfACode) {
    PasswordCode text;
    hashPasswordCode(viewOf("04459406480"), 3, counting, text);
    EXPECT_EQ(textOf(text), abcHashed);
    HashedPassword fields;
    ASSERT_EQ(decodePasswordForm(text.view(), fields), PasswordForm::hashed);
    EXPECT_EQ(fields.iterations, 3u);
    EXPECT_EQ(hexOf(fields.salt, 16), "000102030405060708090a0b0c0d0e0f");
    // The hash is the last field, and its 32 bytes take 64 hex digits, so it is cut from the end
    // of the text.
    EXPECT_EQ(hexOf(fields.hash, 32), abcHashed.substr(abcHashed.size() - 64));
    // Encoding the decoded fields gives the text back.
    PasswordCode again;
    encodeHashedPassword(fields, again);
    EXPECT_EQ(textOf(again), abcHashed);
}

TEST(PasswordForm, TheLargestCountIsWrittenAndReadBack) {
    HashedPassword fields{};
    fields.iterations = maxPasswordIterations;
    PasswordCode text;
    encodeHashedPassword(fields, text);
    // Eleven characters are the "#1:" (3), the seven digits of the count and the colon after it.
    EXPECT_EQ(textOf(text).substr(0, 11), "#1:1000000:");
    HashedPassword read;
    // The limit itself is still valid; the damaged cases below hold 1000001, the first count above
    // it.
    EXPECT_EQ(decodePasswordForm(text.view(), read), PasswordForm::hashed);
    EXPECT_EQ(read.iterations, 1000000u);
}

TEST(PasswordForm, DigitsAndOtherTextsAreTheCodesForm) {
    HashedPassword fields;
    // Only a "#" as the very first character marks a hashed record. In the last two texts it comes
    // later, and the empty text has none.
    for (const char* t : {"", "04459406480", "12", "x#1:3", " #1"})
        EXPECT_EQ(decodePasswordForm(viewOf(t), fields), PasswordForm::codes) << t;
}

TEST(PasswordForm, AMalformedHashedRecordIsDamaged) {
    std::string salt = "000102030405060708090a0b0c0d0e0f";
    std::string hash = abcHashed.substr(abcHashed.size() - 64);
    // Each text departs from a well-formed record in its version, count, separators, salt or hash,
    // or breaks off early.
    const std::string cases[] = {
        "#",
        "#1",
        "#1:",
        "#2:3:" + salt + ":" + hash,              // a version not known
        "#01:3:" + salt + ":" + hash,
        "#1:0:" + salt + ":" + hash,              // no rounds
        "#1:1000001:" + salt + ":" + hash,        // above the limit
        "#1:99999999:" + salt + ":" + hash,
        "#1:03:" + salt + ":" + hash,             // a leading zero
        "#1:3x:" + salt + ":" + hash,
        "#1::" + salt + ":" + hash,
        "#1:3:" + salt + hash,                    // a separator missing
        "#1:3:" + salt,
        "#1:3:" + salt + ":",
        "#1:3:" + salt.substr(2) + ":" + hash,    // a salt too short
        "#1:3:" + salt + "00:" + hash,            // too long
        "#1:3:" + salt + ":" + hash.substr(1),    // a hash too short
        "#1:3:" + salt + ":" + hash + "0",
        "#1:3:" + salt + ":" + hash + ":",        // a field too many
        "#1:3:" + salt + ":" + hash.substr(0, 63) + "g",
        "#1:3:" + std::string("000102030405060708090A0B0C0D0E0F") + ":" + hash,  // capitals
    };
    for (const std::string& c : cases) {
        HashedPassword fields;
        EXPECT_EQ(decodePasswordForm(viewOf(c), fields), PasswordForm::damagedHash) << c;
        // The lock lets no entry in, not even the record's own text.
        EXPECT_FALSE(passwordAccepted(codeText(""), codeText(c))) << c;
        // This would succeed if a damaged record fell back to the comparison as text.
        EXPECT_FALSE(passwordAccepted(codeText(c), codeText(c))) << c;
        // These are the codes the intact record accepts. Many of the cases still carry its salt
        // and hash unchanged, and even so the entry must be refused.
        EXPECT_FALSE(passwordAccepted(codeText("04459406480"), codeText(c))) << c;
    }
}

TEST(PasswordForm, TheLockHashesTheEntryForAHashedRecord) {
    PasswordCode stored = codeText(abcHashed);
    EXPECT_TRUE(passwordAccepted(codeText("04459406480"), stored));
    // No entry, the right codes with the last digit missing, with a digit added, and with the last
    // or the first digit changed.
    for (const char* wrong : {"", "0445940648", "044594064800", "04459406481", "14459406480"})
        EXPECT_FALSE(passwordAccepted(codeText(wrong), stored)) << wrong;
    // The record's text itself is no password.
    EXPECT_FALSE(passwordAccepted(stored, stored));
}

TEST(PasswordForm, TheCodesFormIsComparedAsText) {
    EXPECT_TRUE(passwordAccepted(codeText("04459406480"), codeText("04459406480")));
    // An empty record in the codes form equals an empty entry, so it is accepted, unlike an empty
    // entry against a damaged record.
    EXPECT_TRUE(passwordAccepted(codeText(""), codeText("")));
    // A matching beginning is not enough: the lengths must agree too.
    EXPECT_FALSE(passwordAccepted(codeText("0445940648"), codeText("04459406480")));
    EXPECT_FALSE(passwordAccepted(codeText(""), codeText("0")));
}

}  // namespace
