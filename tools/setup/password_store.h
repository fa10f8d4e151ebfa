// The stored password's form in the configuration tool: the options
// --store codes|hashed and --iterations N, the record text the tool writes
// for them, and what --show says of a stored password. The record format
// itself is src/config/password_form.h, shared with the lock.
#pragma once
#include "src/base/types.h"
#include "src/config/password_form.h"
#include "tools/setup/message.h"

// The count that costs about one second of a 386 (DOSBox at a fixed 3000
// cycles, bench/dos_password_hash.py): vestrik-setup's default, since its
// files serve a DOS PC.
constexpr uint32_t iterationsForA386 = 474;

// What the options ask for.
struct PasswordStoreOptions {
    bool formGiven;
    bool hashed;            // --store hashed (else codes)
    bool iterationsGiven;
    uint32_t iterations;
};

void beginPasswordStoreOptions(PasswordStoreOptions& options);
// The value of --store or --iterations; false with the reason in `error`.
bool takeStoreValue(PasswordStoreOptions& options, TextView value, Message& error);
bool takeIterationsValue(PasswordStoreOptions& options, TextView value, Message& error);
// After the command line: --iterations not with --store codes. False with
// the reason in `error`.
bool checkPasswordStoreOptions(const PasswordStoreOptions& options, Message& error);

// The form of a stored text (password_form.h), its fields left aside.
PasswordForm formOf(const PasswordCode& stored);

// The form the tool writes: --store's, else the installation's (`installed`
// is the form of its Vestrik.001, the codes form when there is none), so
// that a new password or new settings keep a hashed installation hashed.
bool storesHashed(const PasswordStoreOptions& options, PasswordForm installed);

// Whether the options can be met before any password is asked for: with
// --keep-password (`kept`) a hashed installation can be neither turned back
// into codes nor given a new count. False with the reason in `error`.
bool passwordStoreAllowed(const PasswordStoreOptions& options, PasswordForm installed, bool kept, Message& error);

// The text to write into Vestrik.001, into `stored`: `code` (the codes of
// the new password, or with --keep-password the installation's record) as
// it is, or hashed: a hashed form gets a new salt and the count of
// --iterations or the platform's default; a kept hashed record stays as it
// was. 0, or why no salt was drawn (newPasswordSalt).
uint16_t composeStoredPassword(const PasswordStoreOptions& options, PasswordForm installed, const PasswordCode& code,
                               PasswordCode& stored);

// Whether no entry can open the stored text: a damaged hashed record, or
// codes that no entry of the lock can produce (the empty text is none).
bool storedPasswordDamaged(const PasswordCode& stored);

// Whether the options would hash a kept password that no entry can open:
// codes that no entry produces would become a hash that looks whole, and
// --show could no longer tell that it lets nobody in. A damaged hash is
// kept as it is, and stays shown as damaged.
bool hashingHidesDamage(const PasswordStoreOptions& options, PasswordForm installed, const PasswordCode& kept);

// "gesetzt" for the codes form; for the hashed form "Hash, N Durchläufe
// (--store hashed)".
void describeStoredPassword(TextView stored, Message& m);

// --- per platform: password_host.cpp, password_dos.cpp -------------------------
// A new random salt (passwordSaltBytes). Host: the kernel's random source;
// DOS: the clocks of the PC, the timing of the keys typed, what tells the
// PC and its disk apart and the seed file, which is renewed (salt_pool.h).
// 0, or the error of the seed file that could not be renewed (DOS), or
// noRandomSource (the kernel's random source gave nothing).
constexpr uint16_t noRandomSource = 0xFFFF;
uint16_t newPasswordSalt(uint8_t* salt);
// The default count: the host's is iterationsForA386; DOS measures this PC
// and gives the count of about one second on it.
uint32_t defaultPasswordIterations();
// The default count as the help gives it: "474" (Linux), "1 s" (DOS).
TextView defaultIterationsHelp();
// Called at every key typed at the password prompt: DOS mixes its timing
// into the salt; the host has no use for it.
void noteSecretKeyTiming();
