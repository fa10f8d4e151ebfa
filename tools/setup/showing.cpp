// Showing an installation as the lock reads it.
#include "tools/setup/setup_run.h"

namespace setup {

// The padding counts from the label's length, not from what the message already holds, so the
// values line up only when the message is empty on entry; sayMessage leaves it so. "Paßwort:" has
// 8 characters and gets 22 blanks. A label of 30 characters or more would run straight into its
// value.
static void addLabel(TextView label) {
    message.add(label);
    for (uint16_t n = label.length; n < 30; ++n) message.addChar(' ');
}

// What the option would give for the lock's reading of a record, and the
// record's own text when the tool would not have written it so.
static void addSettingSource(Setting setting, uint8_t value, bool optionCanGiveIt, const ShortString<2>& raw) {
    // The decoded value is turned back into the text the tool would write for it. If that differs
    // from the raw record, the user sees both the record and the option with the same effect.
    ShortString<2> canonical;
    settingText(setting, value, canonical);
    bool asWritten = optionCanGiveIt && sameText(canonical.view(), raw.view());
    message.add(" (");
    if (!asWritten) {
        message.add(TEXT("Eintrag "));
        message.addQuoted(raw.view());
        message.add(optionCanGiveIt ? TEXT(", wie ") : TEXT(", nicht erkannt"));
    }
    if (optionCanGiveIt) {
        message.add(optionName(setting));
        message.addChar(' ');
        addOptionValue(message, setting, value);
    }
    message.add(")");
}

// The order of the tests matters: the password means something only without a read error, and an
// empty one is named before its form is examined. The password is wiped before the line is
// printed, so nothing later in the run can use existingPassword without reading it again.
static void showPassword() {
    addLabel(TEXT("Paßwort:"));
    if (passwordError != 0) {
        message.add(isMissingFileError(passwordError) ? TEXT("fehlt") : TEXT("unlesbar"));
    } else if (existingPassword.length == 0) {
        message.add(TEXT("leer (Enter allein öffnet die Sperre)"));
    } else if (formOf(existingPassword) == PasswordForm::damagedHash) {
        message.add(TEXT("beschädigt (Hash unlesbar, keine Eingabe paßt)"));
    } else if (storedPasswordDamaged(existingPassword)) {
        message.add(TEXT("beschädigt (keine Eingabe paßt dazu)"));
    } else {
        describeStoredPassword(existingPassword.view(), message);
    }
    forgetSecret(&existingPassword, sizeof existingPassword);
    sayMessage();
}

static void showSettings() {
    // One line stands for all the settings here, because the records are decoded only after a read
    // without error.
    if (settingsError != 0) {
        addLabel(TEXT("Einstellungen:"));
        message.add(isMissingFileError(settingsError) ? TEXT("fehlen") : TEXT("unlesbar"));
        sayMessage();
        return;
    }
    Settings decoded;
    decodeSettingsTexts(existingSettings, decoded);

    uint8_t v = decodedValue(settingAttempts, decoded);
    addLabel(TEXT("Versuche bis zur Sperre:"));
    message.addNumber(v);
    // The record's index must belong to the same setting as the value. It is written out here,
    // while the colours below use the setting itself as the index.
    addSettingSource(settingAttempts, v, true, existingSettings[0]);
    sayMessage();

    v = decodedValue(settingReview, decoded);
    addLabel(TEXT("Fehlversuche zeigen:"));
    // Every value other than 3 and 2 reads as "immer".
    message.add(v == 3 ? TEXT("nie") : v == 2 ? TEXT("nur wenn es welche gibt") : TEXT("immer"));
    addSettingSource(settingReview, v, true, existingSettings[1]);
    sayMessage();

    v = decodedValue(settingEcho, decoded);
    addLabel(TEXT("Anzeige beim Tippen:"));
    message.add(v == 2 ? TEXT("das Zeichen") : v == 1 ? TEXT("ein Stern je Taste") : TEXT("nichts"));
    addSettingSource(settingEcho, v, true, existingSettings[2]);
    sayMessage();

    for (int c = 0; c < 2; ++c) {
        Setting s = c == 0 ? settingBannerColor : settingPromptColor;
        v = decodedValue(s, decoded);
        addLabel(s == settingBannerColor ? TEXT("Bannerfarbe:") : TEXT("Farbe von Eingabe und Titel:"));
        message.addNumber(v);
        message.addChar(' ');
        message.add(colourName(v));
        // Colour 0 is passed as one the option cannot give, so its record is always quoted with
        // "nicht erkannt" and no option is suggested.
        addSettingSource(s, v, v != 0, existingSettings[s]);
        sayMessage();
    }
}

// What the countdown makes of a record of Vestrik.003 (the lock's own
// reading): its minutes, and the record itself when the tool would not have
// written it so.
static void addLockoutText(const uint8_t* record, const ShortString<2>& text) {
    uint16_t minutes = countdownMinutes(text);
    // A negative option value means that the tool would not have written this text, so the record
    // is explained below.
    bool asWritten = lockoutOptionValue(text) >= 0;
    if (minutes == 0) {
        message.add(asWritten ? TEXT("keine") : TEXT("keine Zeit"));
    } else {
        message.addNumber(minutes);
        message.add(minutes == 1 ? TEXT(" Minute") : TEXT(" Minuten"));
    }
    if (asWritten) return;
    // A first byte above 2 exceeds what the two-character text can hold, so the text is not
    // quoted.
    if (record[0] > 2) {
        message.add(TEXT(" (Eintrag unlesbar: die längste Sperrzeit)"));
        return;
    }
    message.add(TEXT(" (Eintrag "));
    message.addQuoted(text.view());
    // At zero minutes "keine Zeit" has already been said; only a countdown that runs needs its
    // reason.
    if (minutes != 0) message.add(TEXT(", keine Minutenzahl: die längste Sperrzeit"));
    message.add(")");
}

static void showLockout() {
    addLabel(TEXT("Sperrzeit:"));
    if (lockoutError != 0) {
        message.add(isMissingFileError(lockoutError) ? TEXT("fehlt") : TEXT("unlesbar"));
        sayMessage();
        return;
    }
    // An empty file is no error, so this test must come before any use of the record bytes or the
    // decoded values.
    if (!existingLockout.read) {
        // The lock gives an empty file the longest time and nothing pending.
        ShortString<2> assumed;
        assumed.assign(assumedLockoutDuration());
        message.addNumber(countdownMinutes(assumed));
        message.add(TEXT(" Minuten (die Datei ist leer: die längste Sperrzeit)"));
        sayMessage();
        addLabel(TEXT("Ausstehende Sperre:"));
        message.add(TEXT("keine"));
        sayMessage();
        return;
    }
    addLockoutText(existingLockout.bytes, existingValues.lockoutDuration);
    int value = lockoutOptionValue(existingValues.lockoutDuration);
    // This is the same condition under which addLockoutText adds no note of its own, so the line
    // never carries two brackets.
    if (value >= 0) {
        message.add(" (--lockout ");
        message.addNumber(static_cast<uint32_t>(value));
        message.add(")");
    }
    sayMessage();
    addLabel(TEXT("Ausstehende Sperre:"));
    // The text for "nothing pending" is sorted out first; any other text is read as a duration,
    // from the second record of the pair.
    if (sameText(existingValues.pendingLockout.view(), noLockoutPending())) {
        message.add(TEXT("keine"));
    } else {
        addLockoutText(existingLockout.bytes + lockoutRecordSize, existingValues.pendingLockout);
        message.add(TEXT(", läuft beim nächsten Start"));
    }
    sayMessage();
}

// Shows what the lock would make of the installation. True when all three
// files were read whole.
bool showInstallation() {
    readInstallation();
    showPassword();
    showSettings();
    showLockout();
    // The errors follow the whole display because complain uses and clears the same message. The
    // index order must match installedFileNames: password, settings, lockout. A missing file is
    // reported here too and makes the result false, while an empty lockout file does not.
    for (int i = 0; i < installationFileCount; ++i) {
        uint16_t error = i == 0 ? passwordError : i == 1 ? settingsError : lockoutError;
        if (error == 0) continue;
        addFileError(installedFileNames[i], error);
        complain();
    }
    return passwordError == 0 && settingsError == 0 && lockoutError == 0;
}

}  // namespace setup
