// The configuration tool's help and version texts.
#include "tools/setup/setup_run.h"

namespace setup {

// The line naming the copyright holders and the licence, once in the program:
// the end of the help and of the version.
static void sayCopyright() { say(CTEXT(VESTRIK_COPYRIGHT)); }

// The help's second column, where an option's description begins.
constexpr uint8_t helpColumn = 25;

// "  --review always|entries|never" and its description from the settings'
// table, continued in the column at each '\n', its default in brackets.
static void addSettingHelp(Message& m, Setting setting) {
    const SettingOption& option = settingOptions[setting];
    m.add("  ");
    m.add(option.name);
    m.addChar(' ');
    addHelpValues(m, setting);
    for (uint16_t i = 0; i < option.help.length; ++i) {
        if (i == 0 || option.help.data[i] == '\n') m.padTo(helpColumn);
        if (option.help.data[i] != '\n') m.addChar(option.help.data[i]);
    }
    m.add(" [");
    addOptionValue(m, setting, settingRows[setting].newValue);
    m.add("]");
    m.end();
}

// The help in two pages of at most 23 lines, so that each fits a 25-line
// DOS screen with the command line above it and the prompt below; a
// terminal gets both at once.
static void printHelpPage1(bool inPages) {
    TextView command = setupCommandName();
    Message m(printOut, helpColumn);
    m.add(CTEXT("Vestrik-Einrichtung " VESTRIK_VERSION ": schreibt Paßwort und Einstellungen der Sperre\n"
                "(Vestrik.001, Vestrik.002, Vestrik.003) ins aktuelle Verzeichnis.\n"
                "Aufruf: "));
    m.add(command);
    m.add(CTEXT(" [Angaben]\n\n"
                "Paßwort: ohne Angabe wird es zweimal verdeckt abgefragt.\n"
                "  --password-stdin       als eine Zeile von der Standardeingabe lesen\n"));
    m.padTo(helpColumn);
    m.add("(");
    m.add(command);
    m.add(CTEXT(" --password-stdin < DATEI)\n"
                "  --keep-password        das Paßwort der Installation behalten\n"
                "  --empty-password       leeres Paßwort (Enter allein öffnet) ohne Abfrage\n"
                "Einstellungen: ohne Angabe bleibt der Wert der Installation, bei einer\n"
                "neuen Installation gilt die Voreinstellung [in Klammern]."));
    m.end();
    for (int s = 0; s < settingCount; ++s) addSettingHelp(m, static_cast<Setting>(s));
    if (!inPages) return;
    m.add(CTEXT("Weiter: "));
    m.add(command);
    m.add(CTEXT(" /? 2 (Sonstiges, Farben, das Paßwort, Ende)"));
    m.end();
}

// "Farben: 1 blau, 2 grün, ...": the colours as --show names them, none
// broken from its number.
static void addColours(Message& m) {
    m.add(CTEXT("Farben:"));
    for (uint8_t colour = 1; colour <= 15; ++colour) {
        TextView name = colourNames[colour];
        if (!m.fits(static_cast<uint8_t>(1 + (colour < 10 ? 1 : 2) + 1 + name.length + 1))) m.end();
        else m.addChar(' ');
        m.addNumber(colour);
        m.addChar(' ');
        m.add(name);
        m.addChar(colour == 15 ? '.' : ',');
    }
    m.end();
}

static void printHelpPage2(bool inPages) {
    Message m(printOut);
    m.add(CTEXT("Sonstiges:\n"
                "  --store codes|hashed   Paßwort als Tastencodes oder als Hash speichern\n"
                "  --iterations N         Durchläufe des Hashs, 1..1000000 ["));
    m.add(defaultIterationsHelp());
    m.add(CTEXT("]\n"
                "  --dir VERZEICHNIS      dort statt im aktuellen Verzeichnis arbeiten\n"
                "  --show                 die Einstellungen der Installation zeigen\n"));
    m.add(inPages ? CTEXT("  --help, /?             diese Hilfe (/? 2: ihre zweite Seite)\n")
                  : CTEXT("  --help, /?             diese Hilfe\n"));
    m.add(CTEXT("  --version              die Version\n"));
    m.end();
    addColours(m);
    m.add(CTEXT("\n"
                "Ein Paßwort ist höchstens 21 Tastenanschläge lang (eine Funktions- oder\n"
                "Cursortaste zählt doppelt); mit dem 21. endet die Eingabe an der Sperre ohne\n"
                "Enter. Enter beendet die Eingabe, die Rücktaste beginnt sie neu; beide und das\n"
                "Zeichen 31 können nicht im Paßwort stehen. Esc als erste Taste bricht ab,\n"
                "danach ist Esc, wie Strg+C, eine Paßworttaste (als erste: --password-stdin).\n"
                "Ein leeres Paßwort nur mit --empty-password oder nach J auf die Rückfrage.\n"
                "Eine ausstehende Sperre bleibt beim Neuschreiben bestehen; eine unterbrochene\n"
                "Einrichtung wird beim nächsten Aufruf zu Ende geführt oder zurückgenommen.\n"
                "\n"
                "Ende: 0 erledigt, 1 Dateifehler, 2 falsche Angabe, Paßwort abgelehnt oder Esc."));
    m.end();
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
