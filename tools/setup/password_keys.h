// The password keys as the configuration tool checks and encodes them with
// the lock's key table. Pure.
#pragma once
#include "src/config/config.h"
#include "tools/setup/message.h"

// --- the password -----------------------------------------------------------------

// At most this many keys: the lock ends an entry by itself at the 21st key.
constexpr uint16_t maxPasswordKeys = 21;

enum class KeyCheck : uint8_t { ok, backspace, enter, unit31, tooMany };

// The keys of a password as the lock's prompt reads them (an extended key is
// two keys, 0 and its scan code). Refuses Backspace (8), Enter (13) and
// character 31, which the prompt consumes, and more than 21 keys; `where`
// is the index of the refused key.
KeyCheck checkPasswordKeys(const uint8_t* keys, uint16_t count, uint16_t& where);
// Why a key check failed, in one sentence.
void explainKeyCheck(KeyCheck check, uint16_t where, Message& m);

// Why the lock in a terminal cannot receive `key`, the `where`th key of a
// password, in one sentence.
void explainUnreceivedKey(uint8_t key, uint16_t where, Message& m);

// The password code of accepted keys: the key table codes joined.
void encodePassword(const uint8_t* keys, uint16_t count, PasswordCode& code);

// Whether an entry of at most 21 keys can produce the code (a joined
// sequence of key-table codes). An empty code is produced by Enter alone.
bool passwordCodeReachable(const PasswordCode& code);

