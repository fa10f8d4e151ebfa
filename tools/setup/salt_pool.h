// The hashed password's salt where the system has no random source (DOS):
// a SHA-256 pool of what differs between PCs, disks and runs, carried from
// one run to the next by the seed file Vestrik.rnd of the installation's
// directory.
//
// The platform adds what it can measure (addToSaltPool) and then the seed
// files (addSeedFilesToPool); drawSaltRenewingSeed derives the salt and
// the next seed from the pool as two hashes of it, so that neither tells
// the other, and writes the next seed before the salt goes into any
// record: no two records are salted from one seed. The new seed is
// written whole under its work name (Vestrik.nrd) and then takes the
// seed's place; a run cut off on the way leaves the old seed, the new one
// or both, and the next run mixes in whatever it finds. The seed file is
// no part of the installation: a missing or damaged one is simply written
// anew, and the installation's files are never touched here.
#pragma once
#include "src/base/types.h"

constexpr uint16_t seedBytes = 32;

// Bytes into the pool. Cannot fail.
void addToSaltPool(const void* data, uint16_t length);
// The first seedBytes of Vestrik.rnd and of Vestrik.nrd into the pool, as
// they are (a file that is missing, short or unreadable gives zeros).
void addSeedFilesToPool();
// The salt (passwordSaltBytes) from the pool, which starts empty again;
// Vestrik.rnd renewed from the pool. 0, or the error of a seed file that
// could not be renewed (the salt must not be used then; nothing of the
// installation was touched).
uint16_t drawSaltRenewingSeed(uint8_t* salt);
