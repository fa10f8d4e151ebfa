// The key table: the digit code of every key the password prompt encodes.
// The configuration tool encodes the password with this same table, so a
// change to any entry locks out every existing installation: the entries
// are fixed for good (the tests pin them).
//
// Shape: an entry for every character code 0-255 except 8 (Backspace), 13
// (Enter) and 31, which the prompt consumes; codes of 3 or 4 decimal digits,
// some with a leading 0; a few look-alike characters share a code (space and
// 255, the two light shades 176/177, '-' and the line 196, the middle dots
// 249/250), never a letter with its other case; and some 3-digit codes are
// the first digits of a 4-digit code. Character 188 (the corner ╝) has a
// code of its own like every other key.
#include "src/entry/entry.h"

#include "src/config/password_form.h"
#include "src/crypto/sha256.h"

namespace {
const char* const keyCodeTable[256] = {
    "904", "077", "589", "543", "3900", "4027", "913", "774",  // 0-7
    "", "4594", "076", "1628", "493", "", "4293", "6319",  // 8-15
    "899", "423", "098", "0615", "163", "893", "792", "7740",  // 16-23
    "125", "763", "0760", "4930", "630", "609", "515", "",  // 24-31
    "9077", "470", "8990", "888", "487", "4230", "380", "2421",  // 32-39
    "5329", "934", "8064", "2517", "8878", "7263", "050", "1238",  // 40-47
    "3779", "6809", "6998", "111", "227", "277", "128", "5352",  // 48-55
    "5120", "171", "662", "496", "9471", "2223", "219", "708",  // 56-63
    "8604", "786", "025", "0977", "450", "0846", "7611", "344",  // 64-71
    "0772", "0063", "6884", "4597", "5543", "485", "559", "4112",  // 72-79
    "915", "2526", "2437", "658", "9899", "9012", "818", "157",  // 80-87
    "2733", "593", "6333", "0087", "584", "279", "8707", "9204",  // 88-95
    "4193", "044", "5940", "6480", "3644", "8586", "981", "8067",  // 96-103
    "938", "1876", "304", "392", "3252", "7813", "0443", "133",  // 104-111
    "962", "4667", "5249", "0632", "555", "7665", "506", "782",  // 112-119
    "760", "2750", "290", "727", "7750", "788", "807", "189",  // 120-127
    "422", "490", "7683", "5609", "0775", "6317", "8898", "333",  // 128-135
    "004", "500", "617", "122", "6036", "088", "860", "429",  // 136-143
    "3536", "019", "329", "474", "6659", "762", "2559", "184",  // 144-151
    "983", "1885", "776", "2784", "0233", "2103", "006", "741",  // 152-159
    "6423", "7110", "561", "5590", "2693", "5256", "3365", "268",  // 160-167
    "1632", "3394", "0687", "1800", "436", "3825", "3860", "959",  // 168-175
    "768", "768", "8515", "218", "7502", "9514", "9609", "645",  // 176-183
    "0965", "0157", "897", "452", "4010", "136", "622", "590",  // 184-191
    "6847", "3146", "8540", "6356", "7263", "082", "7213", "691",  // 192-199
    "348", "2728", "642", "8201", "1421", "395", "190", "5483",  // 200-207
    "6000", "225", "880", "5351", "1134", "721", "588", "083",  // 208-215
    "6852", "4181", "4374", "581", "8216", "6111", "2256", "349",  // 216-223
    "769", "623", "4297", "4372", "192", "466", "604", "2621",  // 224-231
    "2430", "1899", "4031", "400", "2377", "0955", "036", "8645",  // 232-239
    "300", "4866", "726", "7677", "2267", "704", "6602", "4904",  // 240-247
    "359", "0382", "0382", "9333", "525", "756", "6390", "9077",  // 248-255
};
}  // namespace

TextView keyCode(uint8_t ch) {
    const char* code = keyCodeTable[ch];
    uint16_t length = 0;
    while (code[length] != 0) ++length;
    return TextView{reinterpret_cast<const uint8_t*>(code), length};
}

void appendKeyCode(PasswordCode& entered, uint8_t ch) { entered.append(keyCode(ch)); }

bool samePasswordCode(const PasswordCode& a, const PasswordCode& b) { return sameText(a.view(), b.view()); }

bool passwordAccepted(const PasswordCode& entered, const PasswordCode& stored) {
    HashedPassword fields;
    switch (decodePasswordForm(stored.view(), fields)) {
    case PasswordForm::codes: return samePasswordCode(entered, stored);
    case PasswordForm::damagedHash: return false;
    case PasswordForm::hashed: break;
    }
    uint8_t hash[passwordHashBytes];
    pbkdf2Sha256(entered.text, entered.length, fields.salt, passwordSaltBytes, fields.iterations, hash,
                 passwordHashBytes);
    bool same = sameBytesInConstantTime(hash, fields.hash, passwordHashBytes);
    forgetSecret(hash, sizeof hash);
    return same;
}
