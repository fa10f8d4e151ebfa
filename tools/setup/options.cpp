// The configuration tool's command line.
#include "tools/setup/options.h"

#include "src/control/help.h"

namespace {

// The options beyond the settings'.
enum OptionId : int8_t {
    // Numbering goes on from settingCount, so ids 0 to 5 are the settings themselves. The tests id
    // < settingCount and the casts to Setting rest on this.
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
        if (sameWord(name, settingOptions[s].name)) return static_cast<OptionId>(s);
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

const char* nameOfOption(int8_t id) {
    if (id < settingCount) return settingOptions[id].name;
    if (id == optionStore) return "--store";
    if (id == optionIterations) return "--iterations";
    return "--dir";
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
    int v = optionValueOf(s, value);
    if (v < 0) {
        error.add(settingOptions[s].name);
        error.add(": ");
        error.addQuoted(value);
        error.add(CTEXT(" ist kein erlaubter Wert; erlaubt sind "));
        addAllowedValues(error, s);
        error.add(".");
        return false;
    }
    options.given[s] = true;
    options.value[s] = static_cast<uint8_t>(v);
    return true;
}

// Help has no case here, so asking for it twice is accepted, unlike the other options.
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
        options.value[s] = settingRows[s].newValue;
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
            addAllowedValues(error, static_cast<Setting>(id));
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
