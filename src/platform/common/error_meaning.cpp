// What a DOS error number of the file functions means, in the German of the
// run-time error report and of the setup tool's messages.
#include "src/platform/error_numbers.h"
#include "src/platform/system.h"

// The one list of the meanings of the DOS error numbers the files give, one
// for each number of error_numbers.h (the manual pages list them all).
TextView fileErrorMeaning(uint16_t error) {
    switch (error) {
    case dosError::fileNotFound: return TEXT("Datei nicht gefunden");
    case dosError::pathNotFound: return TEXT("Pfad nicht gefunden");
    case dosError::tooManyOpenFiles: return TEXT("Zu viele offene Dateien");
    case dosError::accessDenied: return TEXT("Zugriff verweigert");
    case dosError::invalidHandle: return TEXT("Ungültige Dateikennung");
    case dosError::invalidDrive: return TEXT("Ungültiges Laufwerk");
    case dosError::writeProtected: return TEXT("Datenträger schreibgeschützt");
    case dosError::writeFault: return TEXT("Schreibfehler");
    case dosError::readFault: return TEXT("Lesefehler");
    case dosError::failedOnCriticalError: return TEXT("Laufwerksfehler");
    case dosError::readPastEnd: return TEXT("Lesefehler: Dateiende überschritten");
    case dosError::diskFull: return TEXT("Schreibfehler: Datenträger voll");
    default: return TextView{nullptr, 0};
    }
}
