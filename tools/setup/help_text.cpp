// The configuration tool's help and version texts.
#include "tools/setup/setup_run.h"

namespace setup {

// The line naming the copyright holders and the licence, once in the program:
// the end of the help and of the version.
void sayCopyright() { say(CTEXT(VESTRIK_COPYRIGHT)); }

// The help in two pages of at most 23 lines, so that each fits a 25-line
// DOS screen with the command line above it and the prompt below; a
// terminal gets both at once.
static void printHelpPage1(bool inPages) {
    TextView command = setupCommandName();
    Message m(printOut);
    say(CTEXT("Vestrik-Einrichtung " VESTRIK_VERSION ": schreibt Paßwort und Einstellungen der Sperre"));
    say(CTEXT("(Vestrik.001, Vestrik.002, Vestrik.003) ins aktuelle Verzeichnis."));
    m.add(CTEXT("Aufruf: "));
    m.add(command);
    m.add(CTEXT(" [Angaben]"));
    m.end();
    say(CTEXT(""));
    say(CTEXT("Paßwort: ohne Angabe wird es zweimal verdeckt abgefragt."));
    say(CTEXT("  --password-stdin       als eine Zeile von der Standardeingabe lesen"));
    m.padTo(25);
    m.add(CTEXT("("));
    m.add(command);
    m.add(CTEXT(" --password-stdin < DATEI)"));
    m.end();
    say(CTEXT("  --keep-password        das Paßwort der Installation behalten"));
    say(CTEXT("  --empty-password       leeres Paßwort (Enter allein öffnet) ohne Abfrage"));
    say(CTEXT("Einstellungen: ohne Angabe bleibt der Wert der Installation, bei einer"));
    say(CTEXT("neuen Installation gilt die Voreinstellung [in Klammern]."));
    say(CTEXT("  --attempts 1|2|3       Versuche bis zur Sperre [3]"));
    say(CTEXT("  --review always|entries|never"));
    say(CTEXT("                         Fehlversuche nach dem richtigen Paßwort zeigen:"));
    say(CTEXT("                         immer, nur wenn es welche gibt, nie [always]"));
    say(CTEXT("  --echo none|asterisk|character"));
    say(CTEXT("                         nichts, * je Taste oder das Zeichen zeigen [asterisk]"));
    say(CTEXT("  --banner-color 1..15   Farbe des Banners und, ohne Aufhellung, des"));
    say(CTEXT("                         Hintergrunds der Titelzeile (9 hellblau: 1 blau) [9]"));
    say(CTEXT("  --prompt-color 1..15   Farbe von Eingabe und Titeltext [14]"));
    say(CTEXT("  --lockout 0..99        Sperrzeit in Minuten nach zu vielen Fehlversuchen,"));
    say(CTEXT("                         0 = keine [5]"));
    if (!inPages) return;
    m.add(CTEXT("Weiter: "));
    m.add(command);
    m.add(CTEXT(" /? 2 (Sonstiges, Farben, das Paßwort, Ende)"));
    m.end();
}

static void printHelpPage2(bool inPages) {
    say(CTEXT("Sonstiges:"));
    say(CTEXT("  --store codes|hashed   Paßwort als Tastencodes oder als Hash speichern"));
    Message m(printOut);
    m.add(CTEXT("  --iterations N         Durchläufe des Hashs, 1..1000000 ["));
    m.add(defaultIterationsHelp());
    m.add(CTEXT("]"));
    m.end();
    say(CTEXT("  --dir VERZEICHNIS      dort statt im aktuellen Verzeichnis arbeiten"));
    say(CTEXT("  --show                 die Einstellungen der Installation zeigen"));
    say(inPages ? CTEXT("  --help, /?             diese Hilfe (/? 2: ihre zweite Seite)")
                : CTEXT("  --help, /?             diese Hilfe"));
    say(CTEXT("  --version              die Version"));
    say(CTEXT(""));
    say(CTEXT("Farben: 1 blau, 2 grün, 3 türkis, 4 rot, 5 violett, 6 braun, 7 hellgrau,"));
    say(CTEXT("8 dunkelgrau, 9 hellblau, 10 hellgrün, 11 helltürkis, 12 hellrot,"));
    say(CTEXT("13 hellviolett, 14 gelb, 15 weiß."));
    say(CTEXT(""));
    say(CTEXT("Ein Paßwort ist höchstens 21 Tastenanschläge lang (eine Funktions- oder"));
    say(CTEXT("Cursortaste zählt doppelt); mit dem 21. endet die Eingabe an der Sperre ohne"));
    say(CTEXT("Enter. Enter beendet die Eingabe, die Rücktaste beginnt sie neu; beide und das"));
    say(CTEXT("Zeichen 31 können nicht im Paßwort stehen. Esc als erste Taste bricht ab,"));
    say(CTEXT("danach ist Esc, wie Strg+C, eine Paßworttaste (als erste: --password-stdin)."));
    say(CTEXT("Ein leeres Paßwort nur mit --empty-password oder nach J auf die Rückfrage."));
    say(CTEXT("Eine ausstehende Sperre bleibt beim Neuschreiben bestehen; eine unterbrochene"));
    say(CTEXT("Einrichtung wird beim nächsten Aufruf zu Ende geführt oder zurückgenommen."));
    say(CTEXT(""));
    say(CTEXT("Ende: 0 erledigt, 1 Dateifehler, 2 falsche Angabe, Paßwort abgelehnt oder Esc."));
    sayCopyright();
}

void printHelp(uint8_t page) {
    bool inPages = setupHelpInPages();
    if (inPages && page == 0) page = 1;
    if (page != 2) printHelpPage1(inPages);
    if (page == 0) say(CTEXT(""));
    if (page != 1) printHelpPage2(inPages);
}

void printVersion() {
    Message m(printOut);
    m.add(setupCommandName());
    m.add(CTEXT(" (" VESTRIK_TITLE ")"));
    m.end();
    sayCopyright();
}

}  // namespace setup
