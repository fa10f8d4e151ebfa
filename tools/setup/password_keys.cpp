// The password keys: the checks of what the lock's prompt can take, and
// their encoding with the lock's key table.
#include "tools/setup/password_keys.h"

#include "src/entry/entry.h"

// --- password -------------------------------------------------------------------------

KeyCheck checkPasswordKeys(const uint8_t* keys, uint16_t count, uint16_t& where) {
    for (uint16_t i = 0; i < count; ++i) {
        where = i;
        // Tested before the key's value, so a 22nd key (index 21) is tooMany whatever it is, while
        // a refused key before it is reported first.
        if (i == maxPasswordKeys) return KeyCheck::tooMany;
        if (keys[i] == 8) return KeyCheck::backspace;
        if (keys[i] == 13) return KeyCheck::enter;
        if (keys[i] == 31) return KeyCheck::unit31;
    }
    where = count;
    return KeyCheck::ok;
}

void explainKeyCheck(KeyCheck check, uint16_t where, Message& m) {
    switch (check) {
    case KeyCheck::ok: return;
    case KeyCheck::tooMany:
        m.add(CTEXT("Das Paßwort ist zu lang: höchstens 21 Tastenanschläge (eine Funktions- oder "
                   "Cursortaste zählt doppelt), denn mit dem 21. Anschlag beendet die Sperre die "
                   "Eingabe von selbst."));
        return;
    default: break;
    }
    m.add(CTEXT("Die "));
    // `where` counts from 0 and the message from 1: index 0 reads "Die 1. Taste".
    m.addNumber(where + 1u);
    m.add(CTEXT(". Taste ("));
    if (check == KeyCheck::backspace) {
        m.add(CTEXT("Rücktaste, Zeichen 8) kann nicht im Paßwort stehen: an der Sperre beginnt "
                   "sie die Eingabe neu."));
    } else if (check == KeyCheck::enter) {
        m.add(CTEXT("Enter, Zeichen 13) kann nicht im Paßwort stehen: an der Sperre beendet sie "
                   "die Eingabe."));
    } else {
        m.add(CTEXT("Zeichen 31) kann nicht im Paßwort stehen: an der Sperre beendet sie die "
                   "Eingabe wie Enter."));
    }
}

void explainUnreceivedKey(uint8_t key, uint16_t where, Message& m) {
    m.add(CTEXT("Die "));
    m.addNumber(where + 1u);
    m.add(CTEXT(". Taste (Zeichen "));
    m.addNumber(key);
    m.add(CTEXT(") kann an der Sperre im Terminal nicht getippt werden: "));
    // Any key but 127 gets the sentence on character 0, so a platform that refuses a further key
    // needs its own branch here.
    if (key == 127)
        m.add(CTEXT("dort ist Zeichen 127 (DEL) die Rücktaste, die die Eingabe neu beginnt."));
    else
        m.add(CTEXT("dort kommt Zeichen 0 nur als erster Teil einer Funktions- oder Cursortaste an."));
}

void encodePassword(const uint8_t* keys, uint16_t count, PasswordCode& code) {
    // promptForPassword reuses its codes from round to round, so the last entry's digits must go
    // before the new ones are appended.
    code.clear();
    for (uint16_t i = 0; i < count; ++i) appendKeyCode(code, keys[i]);
}

bool passwordCodeReachable(const PasswordCode& code) {
    // Also keeps every index below inside `fewest`, which has 85 elements for lengths 0 to 84.
    if (code.length > maxPasswordKeys * 4) return false;
    // fewest[i]: the fewest keys whose codes joined give the first i digits
    // (255 = none).
    uint8_t fewest[maxPasswordKeys * 4 + 1];
    fewest[0] = 0;
    for (uint16_t i = 1; i <= code.length; ++i) fewest[i] = 255;
    // Works forward: a step only leads to a larger index, so fewest[i] is final when i is reached.
    // With fewest[3] = 1, a two-digit key code matching at 3 sets fewest[5] to 2 unless it is
    // already that low.
    for (uint16_t i = 0; i < code.length; ++i) {
        if (fewest[i] == 255) continue;
        for (int ch = 0; ch < 256; ++ch) {
            TextView k = keyCode(static_cast<uint8_t>(ch));
            // A key without a code would step from i to i; the length test keeps the comparison
            // inside the text.
            if (k.length == 0 || i + k.length > code.length) continue;
            if (!sameText(k, TextView{code.text + i, k.length})) continue;
            uint16_t j = i + k.length;
            if (fewest[i] + 1 < fewest[j]) fewest[j] = static_cast<uint8_t>(fewest[i] + 1);
        }
    }
    // The 255 of an end that no keys reach fails here too; the empty code passes with 0 keys.
    return fewest[code.length] <= maxPasswordKeys;
}

