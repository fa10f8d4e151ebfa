// The new password: typed twice at the terminal, or one line of standard
// input, checked and encoded as the lock's prompt reads the keys.
#include "tools/setup/setup_run.h"

namespace setup {

// One entry at the terminal: keys until Enter; Backspace begins it again.
// Returns the number of keys typed (the first 22 are kept).
// Esc as the first key (also after Backspace) leaves the tool.
static uint16_t readEntry(TextView prompt, uint8_t* keys) {
    Message out(printOut);
    out.add(prompt);
    out.endAsPrompt();
    uint16_t count = 0;
    for (;;) {
        uint8_t key;
        bool read = readSecretKey(key);
        noteSecretKeyTiming();
        if (!read) {
            out.end();
            Message m(printError);
            m.add(CTEXT("Die Eingabe endete vor Enter."));
            refuse(m);
        }
        if (key == 27 && count == 0) {
            out.end();
            sayError(CTEXT("Abgebrochen mit Esc: nichts geschrieben."));
            finish(exitRefused);
        }
        if (key == 13) break;
        if (key == 8) {
            count = 0;
            forgetSecret(keys, maxPasswordKeys + 1);
            out.end();
            say(CTEXT("Rücktaste: die Eingabe beginnt von vorn."));
            out.add(prompt);
            out.endAsPrompt();
            continue;
        }
        if (count <= maxPasswordKeys) keys[count] = key;
        if (count < 0xFFFF) ++count;
    }
    out.end();
    return count;
}

// The keys of one entry checked and encoded; a refused entry ends the tool.
static void acceptKeys(const uint8_t* keys, uint16_t count, PasswordCode& code) {
    uint16_t kept = count > maxPasswordKeys + 1 ? maxPasswordKeys + 1 : count;
    uint16_t where;
    KeyCheck check = checkPasswordKeys(keys, kept, where);
    Message m(printError);
    if (check != KeyCheck::ok) {
        explainKeyCheck(check, where, m);
        refuse(m);
    }
    uint16_t unreceived = firstKeyTheLockCannotReceive(keys, kept);
    if (unreceived < kept) {
        explainUnreceivedKey(keys[unreceived], unreceived, m);
        refuse(m);
    }
    encodePassword(keys, count, code);
}

// An empty first entry is taken only when the answer to the question is J.
static void confirmEmptyPassword() {
    say(CTEXT("Ein leeres Paßwort öffnet die Sperre mit Enter allein."));
    Message out(printOut);
    out.add(CTEXT("Wirklich leer lassen? (J/N) "));
    out.endAsPrompt();
    uint8_t key = 0;
    bool read = readSecretKey(key);
    out.end();
    if (read && (key == 'J' || key == 'j')) return;
    sayError(CTEXT("Kein leeres Paßwort: nichts geschrieben."));
    finish(exitRefused);
}

// Two entries that differ are asked for again, up to three rounds (as
// passwd does).
uint16_t promptForPassword() {
    say(CTEXT("Höchstens 21 Tastenanschläge; Enter beendet die Eingabe, die Rücktaste beginnt\n"
              "sie neu, Esc als erste Taste bricht ab, ohne etwas zu schreiben."));
    for (int round = 1;; ++round) {
        uint16_t count = readEntry(TEXT("Paßwort: "), typedKeys[0]);
        acceptKeys(typedKeys[0], count, newPassword);
        if (count == 0) {
            confirmEmptyPassword();
            return 0;
        }
        uint16_t repeated = readEntry(TEXT("Paßwort wiederholen: "), typedKeys[1]);
        acceptKeys(typedKeys[1], repeated, repeatedPassword);
        // The lock compares codes, so the two entries must give the same code.
        bool same = samePasswordCode(newPassword, repeatedPassword);
        forgetSecret(typedKeys, sizeof typedKeys);
        forgetSecret(&repeatedPassword, sizeof repeatedPassword);
        if (same) return count;
        if (round == 3) {
            sayError(CTEXT("Die beiden Eingaben stimmten dreimal nicht überein: nichts geschrieben."));
            finish(exitRefused);
        }
        sayError(CTEXT("Die beiden Eingaben stimmen nicht überein; bitte beide noch einmal."));
    }
}

// The password as one line of standard input, by one rule on every
// platform, so that every password the lock takes from its keyboard can be
// given in a file:
// - CR or LF ends the line;
// - a byte 0 is the first key of an extended key, and the byte after it,
//   whatever it is, its scan code;
// - Ctrl-Z (26) as the last byte of the input is the end-of-file mark that
//   DOS editors write, not a key; anywhere else it is the key Ctrl-Z;
// - any other byte is the key of its character (Linux: UTF-8 read as code
//   page 437).
uint16_t passwordFromInput() {
    uint16_t count = 0;
    bool lineGiven = false;  // a key or a line end came
    auto addKey = [&count](uint8_t key) {
        if (count < sizeof inputLine) inputLine[count] = key;
        if (count < 0xFFFF) ++count;
    };
    uint8_t byte;
    bool more = readInputByte(byte);
    while (more) {
        lineGiven = true;
        if (byte == '\r' || byte == '\n') break;
        if (byte == 26) {
            more = readInputByte(byte);
            if (!more) {
                lineGiven = count > 0;
                break;
            }
            addKey(26);
            continue;
        }
        if (byte == 0) {
            addKey(0);
            if (!readInputByte(byte)) {
                Message m(printError);
                m.add(CTEXT("Die Eingabe endet mit einem Nullbyte ohne den Scancode danach (eine "
                           "Sondertaste besteht aus dem Byte 0 und ihrem Scancode)."));
                refuse(m);
            }
            addKey(byte);
        } else {
            int c = inputCharacter(byte);
            if (c < 0) {
                Message m(printError);
                m.add(CTEXT("Die Eingabe enthält ein Zeichen, das es in Codeseite 437 nicht gibt, "
                           "oder ist kein gültiges UTF-8."));
                refuse(m);
            }
            addKey(static_cast<uint8_t>(c));
        }
        more = readInputByte(byte);
    }
    if (!lineGiven) {
        Message m(printError);
        m.add(CTEXT("Kein Paßwort auf der Standardeingabe (eine Zeile erwartet)."));
        refuse(m);
    }
    if (count == 0 && !options.emptyPassword) {
        Message m(printError);
        m.add(CTEXT("Die Zeile ist leer. Ein leeres Paßwort (Enter allein öffnet die Sperre) nur mit "
                   "--empty-password."));
        refuse(m);
    }
    acceptKeys(inputLine, count, newPassword);
    forgetSecret(inputLine, sizeof inputLine);
    return count;
}

}  // namespace setup
