// The hashed form of the stored password: its text, and the comparison of an
// entry with either form.
#include "src/config/password_form.h"

#include "src/crypto/sha256.h"

namespace {

constexpr uint8_t fieldSeparator = ':';
const char hexDigits[] = "0123456789abcdef";

// Capital letters give -1 too, so bytes have one accepted spelling: "e1" is 225, "E1" is refused.
int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The text from `at` to the next separator (or the end); `at` moves past it.
TextView nextField(TextView text, uint16_t& at, bool& separated) {
    uint16_t start = at;
    while (at < text.length && text.data[at] != fieldSeparator) ++at;
    TextView field{text.data + start, static_cast<uint16_t>(at - start)};
    // Tells a field closed by a separator from one that ran to the end: "1:" gives "1" with true,
    // then an empty field with false.
    separated = at < text.length;
    if (separated) ++at;
    return field;
}

// 1 to 1,000,000 in decimal without a leading zero; 0 otherwise.
uint32_t decodeIterations(TextView field) {
    // Seven digits make at most 9,999,999, so n cannot overflow before the limit is tested.
    if (field.length == 0 || field.length > 7 || field.data[0] == '0') return 0;
    uint32_t n = 0;
    for (uint16_t i = 0; i < field.length; ++i) {
        uint8_t c = field.data[i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= maxPasswordIterations ? n : 0;
}

bool decodeHex(TextView field, uint8_t* bytes, uint16_t count) {
    // The exact length comes first, so the loop stays inside the field.
    if (field.length != 2 * count) return false;
    for (uint16_t i = 0; i < count; ++i) {
        int high = hexValue(field.data[2 * i]), low = hexValue(field.data[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

void appendHex(PasswordCode& text, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        text.appendChar(static_cast<uint8_t>(hexDigits[bytes[i] >> 4]));
        text.appendChar(static_cast<uint8_t>(hexDigits[bytes[i] & 15]));
    }
}

}  // namespace

PasswordForm decodePasswordForm(TextView stored, HashedPassword& fields) {
    // An empty text counts as codes. The fields are filled as decoding proceeds, so they are
    // complete only when the result is hashed.
    if (stored.length == 0 || stored.data[0] != hashedFormMark) return PasswordForm::codes;
    uint16_t at = 1;
    bool separated;
    TextView version = nextField(stored, at, separated);
    if (!separated || !sameText(version, TEXT("1"))) return PasswordForm::damagedHash;
    fields.iterations = decodeIterations(nextField(stored, at, separated));
    if (!separated || fields.iterations == 0) return PasswordForm::damagedHash;
    // nextField runs before || reads the flag, so separated belongs to the salt here: another
    // field must follow it.
    if (!decodeHex(nextField(stored, at, separated), fields.salt, passwordSaltBytes) || !separated)
        return PasswordForm::damagedHash;
    // The hash must end the text; a further separator, even with nothing after it, means damage.
    if (!decodeHex(nextField(stored, at, separated), fields.hash, passwordHashBytes) || separated)
        return PasswordForm::damagedHash;
    return PasswordForm::hashed;
}

void encodeHashedPassword(const HashedPassword& fields, PasswordCode& text) {
    text.clear();
    text.appendChar(hashedFormMark);
    text.append(TEXT("1:"));
    uint8_t digits[7];
    uint16_t count = 0;
    // Digits come out last first. The count == 0 test lets 0 through once as "0", which
    // decodeIterations refuses.
    for (uint32_t n = fields.iterations; n != 0 || count == 0; n /= 10) digits[count++] = static_cast<uint8_t>('0' + n % 10);
    while (count != 0) text.appendChar(digits[--count]);
    text.appendChar(fieldSeparator);
    // Within the iteration limit the text has at most 1 + 2 + 7 + 1 + 32 + 1 + 64 = 108
    // characters, so appendChar drops nothing.
    appendHex(text, fields.salt, passwordSaltBytes);
    text.appendChar(fieldSeparator);
    appendHex(text, fields.hash, passwordHashBytes);
}

void hashPasswordCode(TextView code, uint32_t iterations, const uint8_t* salt, PasswordCode& text) {
    HashedPassword fields;
    fields.iterations = iterations;
    for (uint16_t i = 0; i < passwordSaltBytes; ++i) fields.salt[i] = salt[i];
    pbkdf2Sha256(code.data, code.length, salt, passwordSaltBytes, iterations, fields.hash, passwordHashBytes);
    encodeHashedPassword(fields, text);
    forgetSecret(&fields, sizeof fields);
}
