// The configuration tool's help and version texts.
#include "tools/setup/setup_run.h"

namespace setup {

// The line naming the copyright holders and the licence, once in the program:
// the end of the help and of the version.
void sayCopyright() { say(TEXT(VESTRIK_COPYRIGHT)); }

// The help in two pages of at most 23 lines, so that each fits a 25-line
// DOS screen with the command line above it and the prompt below; a
// terminal gets both at once.
static void printHelpPage1(bool inPages) {
    TextView command = setupCommandName();
    Message m(printOut);
    say(TEXT("Vestrik-Einrichtung " VESTRIK_VERSION ": schreibt Paßwort und Einstellungen der Sperre"));
    say(TEXT("(Vestrik.001, Vestrik.002, Vestrik.003) ins aktuelle Verzeichnis."));
    m.add(TEXT("Aufruf: "));
    m.add(command);
    m.add(TEXT(" [Angaben]"));
    m.end();
    say(TEXT(""));
    say(TEXT("Paßwort: ohne Angabe wird es zweimal verdeckt abgefragt."));
    say(TEXT("  --password-stdin       als eine Zeile von der Standardeingabe lesen"));
    m.padTo(25);
    m.add(TEXT("("));
    m.add(command);
    m.add(TEXT(" --password-stdin < DATEI)"));
    m.end();
    say(TEXT("  --keep-password        das Paßwort der Installation behalten"));
    say(TEXT("  --empty-password       leeres Paßwort (Enter allein öffnet) ohne Abfrage"));
    say(TEXT("Einstellungen: ohne Angabe bleibt der Wert der Installation, bei einer"));
    say(TEXT("neuen Installation gilt die Voreinstellung [in Klammern]."));
    say(TEXT("  --attempts 1|2|3       Versuche bis zur Sperre [3]"));
    say(TEXT("  --review always|entries|never"));
    say(TEXT("                         Fehlversuche nach dem richtigen Paßwort zeigen:"));
    say(TEXT("                         immer, nur wenn es welche gibt, nie [always]"));
    say(TEXT("  --echo none|asterisk|character"));
    say(TEXT("                         nichts, * je Taste oder das Zeichen zeigen [asterisk]"));
    say(TEXT("  --banner-color 1..15   Farbe des Banners und, ohne Aufhellung, des"));
    say(TEXT("                         Hintergrunds der Titelzeile (9 hellblau: 1 blau) [9]"));
    say(TEXT("  --prompt-color 1..15   Farbe von Eingabe und Titeltext [14]"));
    say(TEXT("  --lockout 0..99        Sperrzeit in Minuten nach zu vielen Fehlversuchen,"));
    say(TEXT("                         0 = keine [5]"));
    if (!inPages) return;
    m.add(TEXT("Weiter: "));
    m.add(command);
    m.add(TEXT(" /? 2 (Sonstiges, Farben, das Paßwort, Ende)"));
    m.end();
}

static void printHelpPage2(bool inPages) {
    say(TEXT("Sonstiges:"));
    say(TEXT("  --store codes|hashed   Paßwort als Tastencodes oder als Hash speichern"));
    Message m(printOut);
    m.add(TEXT("  --iterations N         Durchläufe des Hashs, 1..1000000 ["));
    m.add(defaultIterationsHelp());
    m.add(TEXT("]"));
    m.end();
    say(TEXT("  --dir VERZEICHNIS      dort statt im aktuellen Verzeichnis arbeiten"));
    say(TEXT("  --show                 die Einstellungen der Installation zeigen"));
    say(inPages ? TEXT("  --help, /?             diese Hilfe (/? 2: ihre zweite Seite)")
                : TEXT("  --help, /?             diese Hilfe"));
    say(TEXT("  --version              die Version"));
    say(TEXT(""));
    say(TEXT("Farben: 1 blau, 2 grün, 3 türkis, 4 rot, 5 violett, 6 braun, 7 hellgrau,"));
    say(TEXT("8 dunkelgrau, 9 hellblau, 10 hellgrün, 11 helltürkis, 12 hellrot,"));
    say(TEXT("13 hellviolett, 14 gelb, 15 weiß."));
    say(TEXT(""));
    say(TEXT("Ein Paßwort ist höchstens 21 Tastenanschläge lang (eine Funktions- oder"));
    say(TEXT("Cursortaste zählt doppelt); mit dem 21. endet die Eingabe an der Sperre ohne"));
    say(TEXT("Enter. Enter beendet die Eingabe, die Rücktaste beginnt sie neu; beide und das"));
    say(TEXT("Zeichen 31 können nicht im Paßwort stehen. Esc als erste Taste bricht ab,"));
    say(TEXT("danach ist Esc, wie Strg+C, eine Paßworttaste (als erste: --password-stdin)."));
    say(TEXT("Ein leeres Paßwort nur mit --empty-password oder nach J auf die Rückfrage."));
    say(TEXT("Eine ausstehende Sperre bleibt beim Neuschreiben bestehen; eine unterbrochene"));
    say(TEXT("Einrichtung wird beim nächsten Aufruf zu Ende geführt oder zurückgenommen."));
    say(TEXT(""));
    say(TEXT("Ende: 0 erledigt, 1 Dateifehler, 2 falsche Angabe, Paßwort abgelehnt oder Esc."));
    sayCopyright();
}

void printHelp(uint8_t page) {
    bool inPages = setupHelpInPages();
    if (inPages && page == 0) page = 1;
    if (page != 2) printHelpPage1(inPages);
    if (page == 0) say(TEXT(""));
    if (page != 1) printHelpPage2(inPages);
}

void printVersion() {
    Message m(printOut);
    m.add(setupCommandName());
    m.add(TEXT(" (" VESTRIK_TITLE ")"));
    m.end();
    sayCopyright();
}

}  // namespace setup
