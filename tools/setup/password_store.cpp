// The stored password's form in the configuration tool.
#include "tools/setup/password_store.h"

#include "src/crypto/sha256.h"
#include "tools/setup/password_keys.h"

void beginPasswordStoreOptions(PasswordStoreOptions& options) {
    options.formGiven = false;
    options.hashed = false;
    options.iterationsGiven = false;
    options.iterations = 0;
}

// A refused value leaves the options as they were; only an accepted one sets formGiven, without
// which `hashed` is not looked at.
bool takeStoreValue(PasswordStoreOptions& options, TextView value, Message& error) {
    if (sameWord(value, "codes") || sameWord(value, "hashed")) {
        options.formGiven = true;
        options.hashed = sameWord(value, "hashed");
        return true;
    }
    error.add(CTEXT("--store: "));
    error.addQuoted(value);
    error.add(CTEXT(" ist kein erlaubter Wert; erlaubt sind codes oder hashed."));
    return false;
}

bool takeIterationsValue(PasswordStoreOptions& options, TextView value, Message& error) {
    uint32_t n = 0;
    // Seven characters are enough for 1000000 and keep n at 9999999 or less, so the sum cannot
    // overflow. Leading zeros count: 0000474 gives 474, but 00000474 is refused for its length.
    bool number = value.length >= 1 && value.length <= 7;
    for (uint16_t i = 0; i < value.length && number; ++i) {
        if (value.data[i] < '0' || value.data[i] > '9') number = false;
        else n = n * 10 + (value.data[i] - '0');
    }
    if (!number || n < 1 || n > maxPasswordIterations) {
        error.add(CTEXT("--iterations: "));
        error.addQuoted(value);
        error.add(CTEXT(" ist kein erlaubter Wert; erlaubt sind 1 bis 1000000 Durchläufe."));
        return false;
    }
    options.iterationsGiven = true;
    options.iterations = n;
    return true;
}

bool checkPasswordStoreOptions(const PasswordStoreOptions& options, Message& error) {
    // Without --store the form depends on the installation, which is not known here;
    // passwordStoreAllowed makes that check later.
    if (options.iterationsGiven && options.formGiven && !options.hashed) {
        error.add(CTEXT("--iterations gilt nur für --store hashed."));
        return false;
    }
    return true;
}

PasswordForm formOf(const PasswordCode& stored) {
    HashedPassword fields;
    return decodePasswordForm(stored.view(), fields);
}

bool storesHashed(const PasswordStoreOptions& options, PasswordForm installed) {
    // A damaged hash counts as hashed here, so a new password over it is hashed again unless
    // --store codes is given.
    return options.formGiven ? options.hashed : installed != PasswordForm::codes;
}

bool passwordStoreAllowed(const PasswordStoreOptions& options, PasswordForm installed, bool kept, Message& error) {
    bool hashed = storesHashed(options, installed);
    // Catches what checkPasswordStoreOptions lets through: --iterations without --store where the
    // installation holds codes.
    if (options.iterationsGiven && !hashed) {
        error.add(CTEXT("--iterations gilt nur für den Hash: dazu --store hashed angeben."));
        return false;
    }
    // A new password can take either form, and kept codes can still be hashed, since the hash is
    // made from the codes. From here on the kept record is a hash, whole or damaged.
    if (!kept || installed == PasswordForm::codes) return true;
    if (!hashed) {
        error.add(CTEXT("--store codes mit --keep-password geht nicht: die Installation speichert das Paßwort "
                       "als Hash, aus dem sich seine Codes nicht zurückgewinnen lassen. Dazu das Paßwort neu "
                       "eingeben."));
        return false;
    }
    if (options.iterationsGiven) {
        error.add(CTEXT("--iterations mit --keep-password geht nicht: das Paßwort ist schon als Hash "
                       "gespeichert. Für eine neue Zahl von Durchläufen das Paßwort neu eingeben."));
        return false;
    }
    return true;
}

uint16_t composeStoredPassword(const PasswordStoreOptions& options, PasswordForm installed, const PasswordCode& code,
                               PasswordCode& stored) {
    // A kept hashed record (or a damaged one) is written as it was.
    stored = code;
    // The form of `code` is tested too, because a kept record would otherwise be hashed as if its
    // text were the codes, and the password would no longer open the lock.
    if (!storesHashed(options, installed) || formOf(code) != PasswordForm::codes) return 0;
    // The count first: on DOS its measurement's end is one more instant
    // for the salt. The salt is no secret: the record holds it.
    uint32_t iterations = options.iterationsGiven ? options.iterations : defaultPasswordIterations();
    uint8_t salt[passwordSaltBytes];
    uint16_t error = newPasswordSalt(salt);
    // The hash is made only with a salt in hand. On an error `stored` still holds the plain codes
    // copied above, so the caller must not write it unless the result is 0.
    if (error == 0) hashPasswordCode(code.view(), iterations, salt, stored);
    return error;
}

bool storedPasswordDamaged(const PasswordCode& stored) {
    // The form is settled first, since only a text in the codes form can be measured against the
    // key table. Whether a whole hash belongs to a password that can be typed cannot be told from
    // it.
    switch (formOf(stored)) {
    case PasswordForm::hashed: return false;
    case PasswordForm::damagedHash: return true;
    case PasswordForm::codes: break;
    }
    return stored.length != 0 && !passwordCodeReachable(stored);
}

bool hashingHidesDamage(const PasswordStoreOptions& options, PasswordForm installed, const PasswordCode& kept) {
    // Only the codes form matters, as composeStoredPassword copies any other record unchanged.
    // Codes that no entry gives, with --store hashed, make this true; with --store codes they stay
    // visible as damaged and it is false.
    return storesHashed(options, installed) && formOf(kept) == PasswordForm::codes && storedPasswordDamaged(kept);
}

void describeStoredPassword(TextView stored, Message& m) {
    HashedPassword fields;
    // `fields` is used only after the form proved hashed. A damaged hash also reads "gesetzt"
    // here; storedPasswordDamaged is what tells it apart.
    if (decodePasswordForm(stored, fields) != PasswordForm::hashed) {
        m.add(CTEXT("gesetzt"));
        return;
    }
    m.add(CTEXT("Hash, "));
    m.addNumber(fields.iterations);
    m.add(fields.iterations == 1 ? CTEXT(" Durchlauf (--store hashed)") : CTEXT(" Durchläufe (--store hashed)"));
}
