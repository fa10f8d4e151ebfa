// The two forms of the stored password in the one record of Vestrik.001.
//
// The codes form is the PasswordCode itself: the key codes joined, digits
// only. The hashed form is printable text that begins with '#', which no
// digit string does, so that a lock that knows only the codes form refuses
// every entry instead of letting one in:
//
//     #1:<iterations>:<salt>:<hash>
//
// version 1; the iteration count in decimal, 1 to 1,000,000, without a
// leading zero; the salt (16 bytes) and the PBKDF2-HMAC-SHA-256 of the
// PasswordCode with that salt and count (32 bytes), each in lower-case
// hexadecimal. This is the one reader and writer of the form, used by the
// lock and by both setup tools.
#pragma once
#include "src/base/types.h"
#include "src/config/config.h"

constexpr uint8_t hashedFormMark = '#';
constexpr uint16_t passwordSaltBytes = 16;
constexpr uint16_t passwordHashBytes = 32;
constexpr uint32_t maxPasswordIterations = 1000000;

struct HashedPassword {
    uint32_t iterations;
    uint8_t salt[passwordSaltBytes];
    uint8_t hash[passwordHashBytes];
};

enum class PasswordForm : uint8_t {
    codes,         // the key codes (whatever the digits; the lock compares them as text)
    hashed,        // a well-formed hashed record, its fields decoded
    damagedHash,   // begins with the mark but a field is missing, undecodable or out of range
};

// The form of a stored password text, and the fields of a hashed one.
PasswordForm decodePasswordForm(TextView stored, HashedPassword& fields);

// The record text of the fields.
void encodeHashedPassword(const HashedPassword& fields, PasswordCode& text);

// The hashed form of `code` with the given salt and count (1 to
// 1,000,000): the record text into `text`.
void hashPasswordCode(TextView code, uint32_t iterations, const uint8_t* salt, PasswordCode& text);
