// Showing an installation as the lock reads it.
#include "tools/setup/setup_run.h"

namespace setup {

static void addLabel(Message& m, TextView label) {
    m.add(label);
    m.padTo(30);
}

// " (--lockout 7)": the option that writes a value.
static void addOption(Message& m, Setting setting, uint8_t value) {
    m.add(settingOptions[setting].name);
    m.addChar(' ');
    addOptionValue(m, setting, value);
}

static void showPassword(uint16_t passwordError, const PasswordCode& password) {
    Message m(printOut);
    addLabel(m, TEXT("Paßwort:"));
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

// Each setting of Vestrik.002 as the lock acts on it, the option that
// would give that, and the record's own text when the tool would not have
// written it so ("nicht erkannt": no option gives what the lock makes of it).
static void showSettings(uint16_t settingsError, const ShortString<2>* texts) {
    Message m(printOut);
    if (settingsError != 0) {
        addLabel(m, TEXT("Einstellungen:"));
        m.add(isMissingFileError(settingsError) ? CTEXT("fehlen") : CTEXT("unlesbar"));
        m.end();
        return;
    }
    for (int s = 0; s < settingCount; ++s) {
        const SettingRow& row = settingRows[s];
        const SettingOption& option = settingOptions[s];
        if (row.file != SettingFile::settings) continue;
        const ShortString<2>& text = texts[row.record];
        Setting setting = static_cast<Setting>(s);
        uint8_t value = settingAsRead(setting, text);
        addLabel(m, option.label);
        if (option.numberShown) m.addNumber(value);
        if (option.numberShown && option.shownWords != nullptr) m.addChar(' ');
        if (option.shownWords != nullptr) m.add(option.shownWords[value]);
        bool given = value >= row.lowest && value <= row.highest;  // by an option
        m.add(" (");
        if (settingValueOf(setting, text) < 0) {
            m.add(CTEXT("Eintrag "));
            m.addQuoted(text.view());
            m.add(given ? CTEXT(", wie ") : CTEXT(", nicht erkannt"));
        }
        if (given) addOption(m, setting, value);
        m.add(")");
        m.end();
    }
}

// What the countdown makes of a record of Vestrik.003 (the lock's own
// reading): its minutes, and the record itself when the tool would not have
// written it so.
static void addLockoutText(Message& m, const uint8_t* record, const ShortString<2>& text) {
    uint16_t minutes = countdownMinutes(text);
    bool asWritten = settingValueOf(settingLockout, text) >= 0;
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
    addLabel(m, settingOptions[settingLockout].label);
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
        addLabel(m, TEXT("Ausstehende Sperre:"));
        m.add(CTEXT("keine"));
        m.end();
        return;
    }
    const ShortString<2>& duration = installed.lockoutValues.lockoutDuration;
    addLockoutText(m, installed.lockout.bytes, duration);
    int value = settingValueOf(settingLockout, duration);
    if (value >= 0) {
        m.add(" (");
        addOption(m, settingLockout, static_cast<uint8_t>(value));
        m.add(")");
    }
    m.end();
    addLabel(m, TEXT("Ausstehende Sperre:"));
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
