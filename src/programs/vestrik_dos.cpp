// VESTRIK.COM: the start-up code hands over to the lock's main flow, unless
// the command tail asks for the help (`VESTRIK /?`) or the version: those
// are written to standard output (DOS handle 1, so `VESTRIK /? > FILE`
// works) and the program ends with ERRORLEVEL 0, having touched no file
// and not drawn on the screen. Started by VSTART.COM, the lock finds the
// start program's word first in the tail and tells it how the run ended
// (start_report.h).
#include "src/control/help.h"
#include "src/control/main_flow.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/start_report.h"

namespace {

uint8_t commandTail[128];  // as DOS passed it, copied at the start

void printOut(TextView text) { writeToHandle(1, text); }

// The words of the command tail (at most two are kept: more than one is
// not a request anyway); returns how many there are.
int commandWords(TextView* words) { return splitCommandTail(commandTail, copyCommandTail(commandTail), words, 2); }

}  // namespace

extern "C" [[noreturn]] void comMain() {
    TextView words[2];
    int count = commandWords(words);
    if (count == 1 && acceptStartWord(words[0])) vestrikMain();
    if (printRequestedText(count, words,
                           HelpNames{TEXT("VESTRIK"), TEXT("/?"), TEXT("VSETUP"), TEXT("dann startet der Rechner neu."),
                                     TextView{nullptr, 0}},
                           printOut))
        endProgram(0);
    vestrikMain();
}
