// vestrik: the lock as a Linux terminal program, for trying it and testing
// it; it locks no console and no account, and its help says so. Like the
// DOS program it takes no arguments except `--help` and `--version`, which
// print on standard output and end with 0 without touching a file or the
// terminal's screen; any other arguments are ignored. Of its environment it
// reads only PATH.
#include <unistd.h>

#include "src/control/help.h"
#include "src/control/main_flow.h"
#include "src/platform/host/terminal_output.h"

namespace {

// Code page 437 text on standard output as UTF-8; a CR LF line end
// becomes LF.
void printUtf8(TextView text) { writeText(STDOUT_FILENO, text); }

}  // namespace

int main(int argc, char** argv) {
    TextView words[2];
    int count = argc - 1;
    for (int i = 0; i < count && i < 2; ++i) {
        uint16_t n = 0;
        while (argv[i + 1][n] != 0 && n < 0xFFFF) ++n;
        words[i] = TextView{reinterpret_cast<const uint8_t*>(argv[i + 1]), n};
    }
    if (printRequestedText(count, words,
                           HelpNames{TEXT("vestrik"), TEXT("--help"), TEXT("vestrik-setup"),
                                     TEXT("dann endet vestrik mit 250 (ein PC startet hier neu)."),
                                     TEXT("Dies ist die Linux-Fassung der Sperre, zum Ausprobieren und Testen;\r\n"
                                          "sie sperrt weder die Konsole noch ein Benutzerkonto.\r\n")},
                           printUtf8))
        return 0;
    vestrikMain();
}
