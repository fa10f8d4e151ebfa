// The configuration tool's command line and the texts it puts together.
#include "tools/setup/options.h"

#include "src/base/decimal.h"
#include "src/control/help.h"

namespace {

// A decimal number of at most 3 digits (leading zeros allowed); -1 otherwise.
int smallNumber(TextView t) {
    if (t.length == 0 || t.length > 3) return -1;
    int n = 0;
    for (uint16_t i = 0; i < t.length; ++i) {
        if (!isDecimalDigit(t.data[i])) return -1;
        n = n * 10 + (t.data[i] - '0');
    }
    return n;
}

}  // namespace

// --- settings ------------------------------------------------------------------------

// Three attempts, the journal always reviewed, an asterisk per key, a light
// blue banner with a blue title bar, yellow prompt and title, five minutes.
const uint8_t defaultSettingValue[settingCount] = {3, 1, 1, 9, 14, 5};

namespace {
const char* const reviewWords[3] = {"always", "entries", "never"};
const char* const echoWords[3] = {"none", "asterisk", "character"};
}  // namespace

void settingText(Setting setting, uint8_t value, ShortString<2>& text) {
    text.clear();
    if (setting == settingLockout) {
        text.appendChar(static_cast<uint8_t>('0' + value / 10 % 10));
        text.appendChar(static_cast<uint8_t>('0' + value % 10));
        return;
    }
    if (value >= 10) text.appendChar(static_cast<uint8_t>('0' + value / 10 % 10));
    text.appendChar(static_cast<uint8_t>('0' + value % 10));
}

namespace {
const char* const settingOptions[settingCount] = {"--attempts",     "--review",       "--echo",
                                                  "--banner-color", "--prompt-color", "--lockout"};
}  // namespace

TextView optionName(Setting setting) { return asciiView(settingOptions[setting]); }

TextView allowedValues(Setting setting) {
    switch (setting) {
    case settingAttempts: return TEXT("1, 2 oder 3");
    case settingReview: return TEXT("always, entries oder never");
    case settingEcho: return TEXT("none, asterisk oder character");
    case settingBannerColor:
    case settingPromptColor: return TEXT("1 bis 15");
    default: return TEXT("0 bis 99 (Minuten; 0 = keine Sperrzeit)");
    }
}

void addOptionValue(Message& m, Setting setting, uint8_t value) {
    if (setting == settingReview && value >= 1 && value <= 3) m.add(reviewWords[value - 1]);
    else if (setting == settingEcho && value <= 2) m.add(echoWords[value]);
    else m.addNumber(value);
}

namespace {

// The value of an option's argument, or -1 when the option does not take it.
int parseSettingValue(Setting setting, TextView t) {
    switch (setting) {
    case settingAttempts:
        if (t.length == 1 && t.data[0] >= '1' && t.data[0] <= '3') return t.data[0] - '0';
        return -1;
    case settingReview:
        for (int i = 0; i < 3; ++i)
            if (sameWord(t, reviewWords[i])) return i + 1;
        return -1;
    case settingEcho:
        for (int i = 0; i < 3; ++i)
            if (sameWord(t, echoWords[i])) return i;
        return -1;
    case settingBannerColor:
    case settingPromptColor: {
        int n = smallNumber(t);
        return n >= 1 && n <= 15 ? n : -1;
    }
    default: {
        int n = smallNumber(t);
        return n >= 0 && n <= 99 ? n : -1;
    }
    }
}

// Options beyond the six settings.
enum OptionId : int8_t {
    optionDirectory = settingCount,
    optionPasswordStdin,
    optionKeepPassword,
    optionEmptyPassword,
    optionShow,
    optionHelp,
    optionVersion,
    optionStore,
    optionIterations,
    optionUnknown
};

OptionId optionOf(TextView name) {
    for (int s = 0; s < settingCount; ++s)
        if (sameWord(name, settingOptions[s])) return static_cast<OptionId>(s);
    if (sameWord(name, "--dir")) return optionDirectory;
    if (sameWord(name, "--password-stdin")) return optionPasswordStdin;
    if (sameWord(name, "--keep-password")) return optionKeepPassword;
    if (sameWord(name, "--empty-password")) return optionEmptyPassword;
    if (sameWord(name, "--show")) return optionShow;
    CommandRequest request = commandWordRequest(name, sameWord);
    if (request == CommandRequest::showHelp) return optionHelp;
    if (request == CommandRequest::showVersion) return optionVersion;
    if (sameWord(name, "--store")) return optionStore;
    if (sameWord(name, "--iterations")) return optionIterations;
    return optionUnknown;
}

TextView nameOfOption(int8_t id) {
    if (id < settingCount) return optionName(static_cast<Setting>(id));
    if (id == optionStore) return asciiView("--store");
    if (id == optionIterations) return asciiView("--iterations");
    return asciiView("--dir");
}

bool takeValue(SetupOptions& options, int8_t id, TextView value, Message& error) {
    if (id == optionStore) return takeStoreValue(options.store, value, error);
    if (id == optionIterations) return takeIterationsValue(options.store, value, error);
    if (id == optionDirectory) {
        if (value.length == 0 || value.length >= sizeof options.directory.text) {
            error.add(CTEXT("--dir: ein Verzeichnis angeben."));
            return false;
        }
        for (uint16_t i = 0; i < value.length; ++i) options.directory.text[i] = static_cast<char>(value.data[i]);
        options.directory.text[value.length] = 0;
        options.directory.length = value.length;
        options.hasDirectory = true;
        return true;
    }
    Setting s = static_cast<Setting>(id);
    int v = parseSettingValue(s, value);
    if (v < 0) {
        error.add(optionName(s));
        error.add(": ");
        error.addQuoted(value);
        error.add(CTEXT(" ist kein erlaubter Wert; erlaubt sind "));
        error.add(allowedValues(s));
        error.add(".");
        return false;
    }
    options.given[s] = true;
    options.value[s] = static_cast<uint8_t>(v);
    return true;
}

bool alreadyGiven(const SetupOptions& options, int8_t id) {
    if (id < settingCount) return options.given[id];
    switch (id) {
    case optionDirectory: return options.hasDirectory;
    case optionPasswordStdin: return options.passwordStdin;
    case optionKeepPassword: return options.keepPassword;
    case optionEmptyPassword: return options.emptyPassword;
    case optionShow: return options.show;
    case optionVersion: return options.version;
    case optionStore: return options.store.formGiven;
    case optionIterations: return options.store.iterationsGiven;
    default: return false;
    }
}

}  // namespace

void beginOptions(SetupOptions& options) {
    options.help = false;
    options.helpPage = 0;
    options.version = false;
    options.show = false;
    options.passwordStdin = false;
    options.keepPassword = false;
    options.emptyPassword = false;
    options.hasDirectory = false;
    options.directory.length = 0;
    options.directory.text[0] = 0;
    for (int s = 0; s < settingCount; ++s) {
        options.given[s] = false;
        options.value[s] = defaultSettingValue[s];
    }
    beginPasswordStoreOptions(options.store);
    options.awaiting = -1;
}

bool takeArgument(SetupOptions& options, TextView argument, Message& error) {
    if (options.awaiting >= 0) {
        int8_t id = options.awaiting;
        options.awaiting = -1;
        return takeValue(options, id, argument, error);
    }
    // The page of the help: "/? 2".
    if (options.help && options.helpPage == 0 && argument.length == 1 &&
        (argument.data[0] == '1' || argument.data[0] == '2')) {
        options.helpPage = static_cast<uint8_t>(argument.data[0] - '0');
        return true;
    }
    // "--name=value" or "--name value".
    TextView name = argument;
    bool hasValue = false;
    TextView value{argument.data, 0};
    if (argument.length > 2 && argument.data[0] == '-' && argument.data[1] == '-') {
        for (uint16_t i = 2; i < argument.length; ++i) {
            if (argument.data[i] == '=') {
                name.length = i;
                value = TextView{argument.data + i + 1, static_cast<uint16_t>(argument.length - i - 1)};
                hasValue = true;
                break;
            }
        }
    }
    OptionId id = optionOf(name);
    if (id == optionUnknown) {
        error.add(CTEXT("Unbekannte Angabe "));
        error.addQuoted(argument);
        error.add(".");
        return false;
    }
    if (alreadyGiven(options, id)) {
        error.add(CTEXT("Doppelte Angabe "));
        error.addQuoted(name);
        error.add(".");
        return false;
    }
    if (static_cast<int>(id) < settingCount || id == optionDirectory || id == optionStore ||
        id == optionIterations) {
        if (hasValue) return takeValue(options, id, value, error);
        options.awaiting = id;
        return true;
    }
    if (hasValue) {
        error.addQuoted(name);
        error.add(CTEXT(" nimmt keinen Wert."));
        return false;
    }
    switch (id) {
    case optionPasswordStdin: options.passwordStdin = true; break;
    case optionKeepPassword: options.keepPassword = true; break;
    case optionEmptyPassword: options.emptyPassword = true; break;
    case optionShow: options.show = true; break;
    case optionVersion: options.version = true; break;
    default: options.help = true; break;
    }
    return true;
}

bool endOptions(SetupOptions& options, Message& error) {
    if (options.awaiting >= 0) {
        int8_t id = options.awaiting;
        options.awaiting = -1;
        error.add(nameOfOption(id));
        error.add(CTEXT(" verlangt einen Wert"));
        if (id < settingCount) {
            error.add(": ");
            error.add(allowedValues(static_cast<Setting>(id)));
        }
        error.add(".");
        return false;
    }
    if (options.help || options.version) return true;
    if (options.passwordStdin && options.keepPassword) {
        error.add(CTEXT("--password-stdin und --keep-password schließen einander aus."));
        return false;
    }
    if (options.emptyPassword && options.keepPassword) {
        error.add(CTEXT("--empty-password und --keep-password schließen einander aus."));
        return false;
    }
    if (options.show) {
        bool other = options.passwordStdin || options.keepPassword || options.emptyPassword ||
                     options.store.formGiven || options.store.iterationsGiven;
        for (int s = 0; s < settingCount; ++s) other = other || options.given[s];
        if (other) {
            error.add(CTEXT("--show zeigt nur an; es geht nur mit --dir zusammen."));
            return false;
        }
    }
    return checkPasswordStoreOptions(options.store, error);
}
