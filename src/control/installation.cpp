// The installation check: the three files the configuration tool writes must
// be there before anything else happens.
#include "src/control/installation.h"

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
        {"Vestrik.001", TEXT("Datei VESTRIK.001 nicht gefunden ! Installieren Sie Vestrik erneut.")},
        {"Vestrik.002", TEXT("Datei VESTRIK.002 nicht gefunden ! Installieren Sie Vestrik erneut.")},
        {"Vestrik.003", TEXT("Datei VESTRIK.003 nicht gefunden ! Installieren Sie Vestrik erneut.")},
    };
    for (const RequiredFile& file : files) {
        environmentValue("PATH", pathValue);
        searchFile(file.name, pathValue, foundPath);
        if (foundPath.length == 0) {
            write(file.message);
            exitProgram(0);
        }
    }
}

void clearInstallationState() {
    pathValue.length = 0;
    pathValue.text[0] = 0;
    foundPath.length = 0;
    foundPath.text[0] = 0;
}
