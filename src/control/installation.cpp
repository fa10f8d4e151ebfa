// The installation check: the three files the configuration tool writes must
// be there before anything else happens. A missing one ends the run with its
// message and exit status 2, the DOS number for a file not found, so that a
// start-up file does not go on as if the lock had let the user in.
#include "src/control/installation.h"

#include "src/config/file_names.h"
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace {

struct RequiredFile {
    const char* name;
    TextView message;
};

// Program-wide like every variable of the system: the check's results.
PathText pathValue;
PathText foundPath;
}  // namespace

void checkInstallation() {
    const RequiredFile files[] = {
        {passwordFileName, TEXT("Datei VESTRIK.001 nicht gefunden ! Installieren Sie Vestrik erneut.")},
        {settingsFileName, TEXT("Datei VESTRIK.002 nicht gefunden ! Installieren Sie Vestrik erneut.")},
        {lockoutFileName, TEXT("Datei VESTRIK.003 nicht gefunden ! Installieren Sie Vestrik erneut.")},
    };
    for (const RequiredFile& file : files) {
        environmentValue("PATH", pathValue);
        searchFile(file.name, pathValue, foundPath);
        if (foundPath.length == 0) {
            write(file.message);
            exitProgram(dosError::fileNotFound);
        }
    }
}

void clearInstallationState() {
    pathValue.length = 0;
    pathValue.text[0] = 0;
    foundPath.length = 0;
    foundPath.text[0] = 0;
}
