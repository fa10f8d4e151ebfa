// The salt's pool and the seed file (salt_pool.h).
#include "tools/setup/salt_pool.h"

#include "src/config/password_form.h"
#include "src/crypto/sha256.h"
#include "src/config/file_names.h"
#include "src/platform/system.h"

namespace {

Sha256 pool;
bool poolBegun;

void beginPool() {
    if (poolBegun) return;
    sha256Begin(pool);
    poolBegun = true;
}

void addSeedFile(const char* name) {
    uint8_t seed[seedBytes] = {};
    RecordFile f;
    if (openRecordFileForReading(f, name, seedBytes) == 0) {
        readRecord(f, seed);
        closeRecordFile(f);
    }
    addToSaltPool(seed, seedBytes);
}

// The new seed under its work name, then in the seed's place; the work
// file does not outlive a failure.
uint16_t renewSeedFile(const uint8_t* seed) {
    RecordFile f;
    uint16_t error = createRecordFile(f, newSeedFileName, seedBytes);
    if (error == 0) error = closeRecordFileAfter(f, writeRecord(f, seed));
    if (error == 0) error = renameFile(newSeedFileName, seedFileName);
    if (error != 0) deleteFile(newSeedFileName);
    return error;
}

}  // namespace

void addToSaltPool(const void* data, uint16_t length) {
    beginPool();
    sha256Add(pool, static_cast<const uint8_t*>(data), length);
}

void addSeedFilesToPool() {
    addSeedFile(seedFileName);
    addSeedFile(newSeedFileName);
}

uint16_t drawSaltRenewingSeed(uint8_t* salt) {
    beginPool();
    // The pool ends in one of two marks: 'S' for the salt, 'R' for the seed.
    Sha256 seedHash = pool;
    uint8_t digest[sha256DigestBytes];
    uint8_t mark = 'S';
    sha256Add(pool, &mark, 1);
    sha256End(pool, digest);
    poolBegun = false;
    for (uint16_t i = 0; i < passwordSaltBytes; ++i) salt[i] = digest[i];
    mark = 'R';
    sha256Add(seedHash, &mark, 1);
    sha256End(seedHash, digest);
    // Neither the salt nor the seed is a secret: the record and the seed
    // file hold them for anyone who reads the disk.
    return renewSeedFile(digest);
}
