// The password prompt, the attempts and the key encoding.
#pragma once
#include "src/base/types.h"
#include "src/config/config.h"

// The digit code of a key (3 or 4 decimal digits). Characters 8, 13 and 31
// never reach the table; asked for them it gives an empty text.
TextView keyCode(uint8_t ch);
// entered := entered followed by keyCode(ch).
void appendKeyCode(PasswordCode& entered, uint8_t ch);
// Whole-string comparison of two password codes.
bool samePasswordCode(const PasswordCode& a, const PasswordCode& b);
// Whether the entered code opens the stored password in either of its forms
// (password_form.h): the codes compared as whole texts, or the entry hashed
// with the record's salt and count and the two hashes compared in a time
// that does not depend on where they differ. A damaged hashed record opens
// for no entry.
bool passwordAccepted(const PasswordCode& entered, const PasswordCode& stored);

extern PasswordCode enteredPassword;
extern uint16_t keyCount;
extern uint8_t lastKey;

// One attempt's entry on the given row (12, 13 or 14).
void enterPassword(int row);
// Up to attemptLimit attempts; true when access is granted.
bool runAttempts();

void clearEntryState();
