// The password hash run over a file of vectors, alike on DOS (CRYPTVEC.COM
// in DOSBox) and on the host (cryptvec-host): the lines of CRYPTO.IN, in the
// form of tests/fixtures/crypto_vectors.txt (a trailing expected value is
// ignored, and so are lines beginning with '#'), give one line each in
// CRYPTO.OUT, the result in lower-case hexadecimal:
//
//     sha256 MESSAGE REPEAT       the digest of MESSAGE taken REPEAT times
//     hmac KEY MESSAGE            the 32-byte MAC
//     pbkdf2 PASSWORD SALT ITERATIONS LENGTH   the derived key
//
// (inputs in hexadecimal, '-' for the empty string). A line it cannot read
// gives "?".
#pragma once

// Reads CRYPTO.IN and writes CRYPTO.OUT in the current directory; a failed
// file operation ends the program with the error.
void runCryptoReport();
