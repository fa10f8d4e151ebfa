// The vectors of CRYPTO.IN through the password hash, into CRYPTO.OUT.
#include "tests/shared/crypto_report.h"

#include "src/crypto/sha256.h"
#include "src/platform/system.h"

namespace {

uint8_t line[1024];
uint8_t first[300];
uint8_t second[300];
uint8_t result[128];
// Two hexadecimal digits for each byte of the result.
uint8_t text[2 * sizeof result];

// The fields of one vector line. They point into `line`, so they hold good until the next line is
// read.
struct Fields {
    TextView item[6];
    uint16_t count;
};

// Cuts at runs of spaces, so several count as one, and drops what follows the sixth field.
void split(TextView l, Fields& f) {
    f.count = 0;
    uint16_t i = 0;
    while (i < l.length && f.count < 6) {
        while (i < l.length && l.data[i] == ' ') ++i;
        // Spaces at the line's end make no further field.
        if (i == l.length) break;
        uint16_t start = i;
        while (i < l.length && l.data[i] != ' ') ++i;
        f.item[f.count++] = TextView{l.data + start, static_cast<uint16_t>(i - start)};
    }
}

int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a hexadecimal field ('-': none); false when it is not one.
bool bytesOf(TextView field, uint8_t* bytes, uint16_t capacity, uint16_t& length) {
    length = 0;
    if (field.length == 1 && field.data[0] == '-') return true;
    // An odd number of digits makes no whole bytes; the capacity is checked before the first byte
    // is written.
    if (field.length % 2 != 0 || field.length / 2 > capacity) return false;
    for (uint16_t i = 0; i < field.length; i += 2) {
        int high = hexDigit(field.data[i]), low = hexDigit(field.data[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[length++] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool numberOf(TextView field, uint32_t& n) {
    n = 0;
    // Nine digits at most, so that the largest, 999999999, fits 32 bits and the sum below cannot
    // overflow.
    if (field.length == 0 || field.length > 9) return false;
    for (uint16_t i = 0; i < field.length; ++i) {
        if (field.data[i] < '0' || field.data[i] > '9') return false;
        n = n * 10 + (field.data[i] - '0');
    }
    return true;
}

bool is(TextView field, const char* word) {
    uint16_t n = 0;
    while (word[n] != 0) ++n;
    return sameText(field, TextView{reinterpret_cast<const uint8_t*>(word), n});
}

// The result of one vector line into `result`; its length, or 0 when the
// line cannot be read.
uint16_t compute(const Fields& f) {
    uint16_t a, b;
    uint32_t n, length;
    // At least the fields needed, not exactly that many: an expected value may follow them.
    if (f.count >= 3 && is(f.item[0], "sha256")) {
        if (!bytesOf(f.item[1], first, sizeof first, a) || !numberOf(f.item[2], n)) return 0;
        Sha256 h;
        sha256Begin(h);
        // The message 61 with n 3 hashes the bytes 61 61 61; n 0 gives the digest of the empty
        // message.
        for (uint32_t i = 0; i < n; ++i) sha256Add(h, first, a);
        sha256End(h, result);
        return sha256DigestBytes;
    }
    if (f.count >= 3 && is(f.item[0], "hmac")) {
        if (!bytesOf(f.item[1], first, sizeof first, a) || !bytesOf(f.item[2], second, sizeof second, b)) return 0;
        HmacSha256 m;
        hmacSha256Begin(m, first, a);
        hmacSha256Add(m, second, b);
        hmacSha256End(m, result);
        return sha256DigestBytes;
    }
    if (f.count >= 5 && is(f.item[0], "pbkdf2")) {
        // Zero iterations, a zero length or one above the 128 bytes of result is refused here,
        // before pbkdf2Sha256 writes into it.
        if (!bytesOf(f.item[1], first, sizeof first, a) || !bytesOf(f.item[2], second, sizeof second, b) ||
            !numberOf(f.item[3], n) || !numberOf(f.item[4], length) || n == 0 || length == 0 ||
            length > sizeof result)
            return 0;
        pbkdf2Sha256(first, a, second, b, n, result, static_cast<uint16_t>(length));
        return static_cast<uint16_t>(length);
    }
    return 0;
}

}  // namespace

void runCryptoReport() {
    TextFile in, out;
    mustSucceed(openTextFile(in, "CRYPTO.IN"));
    mustSucceed(createTextFile(out, "CRYPTO.OUT"));
    for (;;) {
        bool atEnd;
        mustSucceed(textAtEnd(in, atEnd));
        if (atEnd) break;
        uint16_t length;
        mustSucceed(readLine(in, line, sizeof line, length));
        // Skipped lines get no answer line, unlike unreadable ones.
        if (length == 0 || line[0] == '#') continue;
        Fields f;
        split(TextView{line, length}, f);
        uint16_t bytes = compute(f);
        // A result is never empty (a whole digest, or a length checked to be above 0), so 0 can
        // stand for an unreadable line. That line still gets an answer, which keeps the answers in
        // step with the vectors.
        if (bytes == 0) {
            mustSucceed(writeTextLine(out, TextView{reinterpret_cast<const uint8_t*>("?"), 1}));
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        for (uint16_t i = 0; i < bytes; ++i) {
            text[2 * i] = static_cast<uint8_t>(digits[result[i] >> 4]);
            text[2 * i + 1] = static_cast<uint8_t>(digits[result[i] & 15]);
        }
        mustSucceed(writeTextLine(out, TextView{text, static_cast<uint16_t>(2 * bytes)}));
    }
    mustSucceed(closeTextFile(in));
    mustSucceed(closeTextFile(out));
}
