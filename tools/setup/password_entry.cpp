// The new password: typed twice at the terminal, or one line of standard
// input, checked and encoded as the lock's prompt reads the keys.
#include "tools/setup/setup_run.h"

namespace setup {

// One entry at the terminal: keys until Enter; Backspace begins it again.
// The number of keys typed into `count` (the first 22 are kept in
// `keys`). False (said why) for Esc as the first key (also after
// Backspace), or the input's end.
static bool readEntry(const char* prompt, uint8_t* keys, uint16_t& count) {
    takeSecretKeys();
    Message out(printOut);
    out.add(prompt);
    out.endAsPrompt();
    count = 0;
    for (;;) {
        uint8_t key;
        bool read = readSecretKey(key);
        noteSecretKeyTiming();
        if (!read) {
            out.end();
            Message m(printError);
            m.add(CTEXT("Die Eingabe endete vor Enter."));
            refuse(m);
            return false;
        }
        if (key == 27 && count == 0) {
            out.end();
            sayError(CTEXT("Abgebrochen mit Esc: nichts geschrieben."));
            return false;
        }
        if (key == 13) break;
        if (key == 8) {
            count = 0;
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
    return true;
}

// The keys of one entry checked and encoded into `code`; false (said why)
// for keys the lock cannot take.
static bool acceptKeys(const uint8_t* keys, uint16_t count, PasswordCode& code) {
    uint16_t kept = count > maxPasswordKeys + 1 ? maxPasswordKeys + 1 : count;
    uint16_t where;
    KeyCheck check = checkPasswordKeys(keys, kept, where);
    Message m(printError);
    if (check != KeyCheck::ok) {
        explainKeyCheck(check, where, m);
        refuse(m);
        return false;
    }
    uint16_t unreceived = firstKeyTheLockCannotReceive(keys, kept);
    if (unreceived < kept) {
        explainUnreceivedKey(keys[unreceived], unreceived, m);
        refuse(m);
        return false;
    }
    encodePassword(keys, count, code);
    return true;
}

// An empty first entry is taken only when the answer to the question is J.
static bool emptyPasswordConfirmed() {
    say(CTEXT("Ein leeres Paßwort öffnet die Sperre mit Enter allein."));
    Message out(printOut);
    out.add(CTEXT("Wirklich leer lassen? (J/N) "));
    out.endAsPrompt();
    uint8_t key = 0;
    bool read = readSecretKey(key);
    out.end();
    if (read && (key == 'J' || key == 'j')) return true;
    sayError(CTEXT("Kein leeres Paßwort: nichts geschrieben."));
    return false;
}

// Two entries that differ are asked for again, up to three rounds (as
// passwd does).
bool promptForPassword(EntrySecrets& scratch, PasswordCode& code, uint16_t& keys) {
    say(CTEXT("Höchstens 21 Tastenanschläge; Enter beendet die Eingabe, die Rücktaste beginnt\n"
              "sie neu, Esc als erste Taste bricht ab, ohne etwas zu schreiben."));
    for (int round = 1;; ++round) {
        if (!readEntry(CTEXT("Paßwort: "), scratch.typed[0], keys)) return false;
        if (!acceptKeys(scratch.typed[0], keys, code)) return false;
        if (keys == 0) return emptyPasswordConfirmed();
        uint16_t repeated;
        if (!readEntry(CTEXT("Paßwort wiederholen: "), scratch.typed[1], repeated)) return false;
        if (!acceptKeys(scratch.typed[1], repeated, scratch.repeated)) return false;
        // The lock compares codes, so the two entries must give the same code.
        if (samePasswordCode(code, scratch.repeated)) return true;
        if (round == 3) {
            sayError(CTEXT("Die beiden Eingaben stimmten dreimal nicht überein: nichts geschrieben."));
            return false;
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
bool passwordFromInput(bool emptyAllowed, EntrySecrets& scratch, PasswordCode& code, uint16_t& keys) {
    uint16_t count = 0;
    bool lineGiven = false;  // a key or a line end came
    uint8_t* line = scratch.line;
    auto addKey = [&count, line](uint8_t key) {
        if (count < sizeof(EntrySecrets::line)) line[count] = key;
        if (count < 0xFFFF) ++count;
    };
    Message m(printError);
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
                m.add(CTEXT("Die Eingabe endet mit einem Nullbyte ohne den Scancode danach (eine "
                            "Sondertaste besteht aus dem Byte 0 und ihrem Scancode)."));
                refuse(m);
                return false;
            }
            addKey(byte);
        } else {
            int c = inputCharacter(byte);
            if (c < 0) {
                m.add(CTEXT("Die Eingabe enthält ein Zeichen, das es in Codeseite 437 nicht gibt, "
                            "oder ist kein gültiges UTF-8."));
                refuse(m);
                return false;
            }
            addKey(static_cast<uint8_t>(c));
        }
        more = readInputByte(byte);
    }
    if (!lineGiven) {
        m.add(CTEXT("Kein Paßwort auf der Standardeingabe (eine Zeile erwartet)."));
        refuse(m);
        return false;
    }
    if (count == 0 && !emptyAllowed) {
        m.add(CTEXT("Die Zeile ist leer. Ein leeres Paßwort (Enter allein öffnet die Sperre) nur mit "
                    "--empty-password."));
        refuse(m);
        return false;
    }
    keys = count;
    return acceptKeys(line, count, code);
}

}  // namespace setup
