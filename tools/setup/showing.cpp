// Showing an installation as the lock reads it.
#include "tools/setup/setup_run.h"

namespace setup {

static void addLabel(Message& m, const char* label) {
    m.add(label);
    m.padTo(30);
}

// What the option would give for the lock's reading of a record, and the
// record's own text when the tool would not have written it so.
static void addSettingSource(Message& m, Setting setting, uint8_t value, bool optionCanGiveIt, const ShortString<2>& raw) {
    ShortString<2> canonical;
    settingText(setting, value, canonical);
    bool asWritten = optionCanGiveIt && sameText(canonical.view(), raw.view());
    m.add(" (");
    if (!asWritten) {
        m.add(CTEXT("Eintrag "));
        m.addQuoted(raw.view());
        m.add(optionCanGiveIt ? CTEXT(", wie ") : CTEXT(", nicht erkannt"));
    }
    if (optionCanGiveIt) {
        m.add(optionName(setting));
        m.addChar(' ');
        addOptionValue(m, setting, value);
    }
    m.add(")");
}

static void showPassword(uint16_t passwordError, const PasswordCode& password) {
    Message m(printOut);
    addLabel(m, CTEXT("Paßwort:"));
    if (passwordError != 0) {
        m.add(isMissingFileError(passwordError) ? CTEXT("fehlt") : CTEXT("unlesbar"));
    } else if (password.length == 0) {
        m.add(CTEXT("leer (Enter allein öffnet die Sperre)"));
    } else if (formOf(password) == PasswordForm::damagedHash) {
        m.add(CTEXT("beschädigt (Hash unlesbar, keine Eingabe paßt)"));
    } else if (storedPasswordDamaged(password)) {
        m.add(CTEXT("beschädigt (keine Eingabe paßt dazu)"));
    } else {
        describeStoredPassword(password.view(), m);
    }
    m.end();
}

static void showSettings(uint16_t settingsError, const ShortString<2>* settings) {
    Message m(printOut);
    if (settingsError != 0) {
        addLabel(m, CTEXT("Einstellungen:"));
        m.add(isMissingFileError(settingsError) ? CTEXT("fehlen") : CTEXT("unlesbar"));
        m.end();
        return;
    }
    Settings decoded;
    decodeSettingsTexts(settings, decoded);

    uint8_t v = decodedValue(settingAttempts, decoded);
    addLabel(m, CTEXT("Versuche bis zur Sperre:"));
    m.addNumber(v);
    addSettingSource(m, settingAttempts, v, true, settings[0]);
    m.end();

    v = decodedValue(settingReview, decoded);
    addLabel(m, CTEXT("Fehlversuche zeigen:"));
    m.add(v == 3 ? CTEXT("nie") : v == 2 ? CTEXT("nur wenn es welche gibt") : CTEXT("immer"));
    addSettingSource(m, settingReview, v, true, settings[1]);
    m.end();

    v = decodedValue(settingEcho, decoded);
    addLabel(m, CTEXT("Anzeige beim Tippen:"));
    m.add(v == 2 ? CTEXT("das Zeichen") : v == 1 ? CTEXT("ein Stern je Taste") : CTEXT("nichts"));
    addSettingSource(m, settingEcho, v, true, settings[2]);
    m.end();

    for (int c = 0; c < 2; ++c) {
        Setting s = c == 0 ? settingBannerColor : settingPromptColor;
        v = decodedValue(s, decoded);
        addLabel(m, s == settingBannerColor ? CTEXT("Bannerfarbe:") : CTEXT("Farbe von Eingabe und Titel:"));
        m.addNumber(v);
        m.addChar(' ');
        m.add(colourName(v));
        addSettingSource(m, s, v, v != 0, settings[s]);
        m.end();
    }
}

// What the countdown makes of a record of Vestrik.003 (the lock's own
// reading): its minutes, and the record itself when the tool would not have
// written it so.
static void addLockoutText(Message& m, const uint8_t* record, const ShortString<2>& text) {
    uint16_t minutes = countdownMinutes(text);
    bool asWritten = lockoutOptionValue(text) >= 0;
    if (minutes == 0) {
        m.add(asWritten ? CTEXT("keine") : CTEXT("keine Zeit"));
    } else {
        m.addNumber(minutes);
        m.add(minutes == 1 ? CTEXT(" Minute") : CTEXT(" Minuten"));
    }
    if (asWritten) return;
    if (record[0] > 2) {
        m.add(CTEXT(" (Eintrag unlesbar: die längste Sperrzeit)"));
        return;
    }
    m.add(CTEXT(" (Eintrag "));
    m.addQuoted(text.view());
    if (minutes != 0) m.add(CTEXT(", keine Minutenzahl: die längste Sperrzeit"));
    m.add(")");
}

static void showLockout(const Installation& installed) {
    Message m(printOut);
    addLabel(m, CTEXT("Sperrzeit:"));
    if (installed.lockoutError != 0) {
        m.add(isMissingFileError(installed.lockoutError) ? CTEXT("fehlt") : CTEXT("unlesbar"));
        m.end();
        return;
    }
    if (!installed.lockout.read) {
        // The lock gives an empty file the longest time and nothing pending.
        ShortString<2> assumed;
        assumed.assign(assumedLockoutDuration());
        m.addNumber(countdownMinutes(assumed));
        m.add(CTEXT(" Minuten (die Datei ist leer: die längste Sperrzeit)"));
        m.end();
        addLabel(m, CTEXT("Ausstehende Sperre:"));
        m.add(CTEXT("keine"));
        m.end();
        return;
    }
    addLockoutText(m, installed.lockout.bytes, installed.lockoutValues.lockoutDuration);
    int value = lockoutOptionValue(installed.lockoutValues.lockoutDuration);
    if (value >= 0) {
        m.add(" (--lockout ");
        m.addNumber(static_cast<uint32_t>(value));
        m.add(")");
    }
    m.end();
    addLabel(m, CTEXT("Ausstehende Sperre:"));
    if (sameText(installed.lockoutValues.pendingLockout.view(), noLockoutPending())) {
        m.add(CTEXT("keine"));
    } else {
        addLockoutText(m, installed.lockout.bytes + lockoutRecordSize, installed.lockoutValues.pendingLockout);
        m.add(CTEXT(", läuft beim nächsten Start"));
    }
    m.end();
}

bool showInstallation(PasswordCode& password) {
    Installation installed = readInstallation(password);
    showPassword(installed.passwordError, password);
    showSettings(installed.settingsError, installed.settings);
    showLockout(installed);
    const uint16_t errors[installationFileCount] = {installed.passwordError, installed.settingsError,
                                                    installed.lockoutError};
    bool whole = true;
    for (int i = 0; i < installationFileCount; ++i) {
        if (errors[i] == 0) continue;
        Message m(printError);
        addFileError(m, installedFileNames[i], errors[i]);
        m.end();
        whole = false;
    }
    return whole;
}

}  // namespace setup
