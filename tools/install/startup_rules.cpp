// The start-up files' rules (startup_rules.h): lines, the two dialects'
// menus, the text with the gate and without it, what a text says about the
// next boot, and the earlier start of the lock in the batch file.
#include "tools/install/startup_rules.h"

#include "src/crypto/crc32.h"

namespace {

// Reading stops at the first such byte. The composing functions copy the bytes from there on
// unchanged behind the lines they write, so a tail after the mark survives an install and an
// uninstall.
constexpr uint8_t endOfFileMark = 26;  // Ctrl-Z

// Folds ASCII letters only; a byte outside a to z, such as an umlaut of a DOS code page, has to
// match exactly.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The result is a view into the same bytes, not a copy. Callers must keep from <= to <= t.length,
// because the length is cast to 16 bits and a negative one would wrap. parseRecord and
// findInstallRecord rely on the shared bytes when they turn pointer differences into offsets.
TextView slice(TextView t, uint16_t from, uint16_t to) {
    return TextView{t.data + from, static_cast<uint16_t>(to - from)};
}

// (Kept out of line: the 16-bit program has room for one copy of each.)
[[gnu::noinline]] bool sameLetters(TextView a, TextView b) {
    if (a.length != b.length) return false;
    for (uint16_t i = 0; i < a.length; ++i)
        if (upper(a.data[i]) != upper(b.data[i])) return false;
    return true;
}

[[gnu::noinline]] TextView view(const char* s) { return asciiView(s); }
[[gnu::noinline]] bool isWord(TextView t, const char* word) { return sameLetters(t, view(word)); }

bool beginsWith(TextView t, const char* word) {
    TextView w = view(word);
    // The length test has to come first: it keeps the slice inside a text shorter than the word.
    return t.length >= w.length && sameLetters(slice(t, 0, w.length), w);
}

[[gnu::noinline]] TextView trimmed(TextView t) {
    uint16_t from = 0, to = t.length;
    while (from < to && blank(t.data[from])) ++from;
    while (to > from && blank(t.data[to - 1])) --to;
    // For a text of blanks alone the first loop runs `from` up to `to`, so this is an empty view
    // at the text's end.
    return slice(t, from, to);
}

// The first word (up to a blank) and what follows it, trimmed.
[[gnu::noinline]] TextView firstWord(TextView t, TextView* rest = nullptr) {
    // The leading blanks go first, so a text that isn't blank gives a word of at least one byte.
    // That is why loops that feed `rest` back in come to an end.
    t = trimmed(t);
    uint16_t end = 0;
    while (end < t.length && !blank(t.data[end])) ++end;
    // `rest` may be the very variable passed as `t`, since `t` is a copy of the view.
    if (rest != nullptr) *rest = trimmed(slice(t, end, t.length));
    return slice(t, 0, end);
}

// The last part of a path: after its last backslash, slash or colon.
TextView baseName(TextView path) {
    // C:\LOCK\VSTART.COM gives VSTART.COM; a path that ends in a separator gives an empty name.
    uint16_t from = path.length;
    while (from > 0 && path.data[from - 1] != '\\' && path.data[from - 1] != '/' && path.data[from - 1] != ':') --from;
    return slice(path, from, path.length);
}

// --- the text as lines ----------------------------------------------------------------

// The text before its end-of-file mark.
uint16_t contentLength(TextView t) {
    for (uint16_t i = 0; i < t.length; ++i)
        if (t.data[i] == endOfFileMark) return i;
    return t.length;
}

// Both views point into the scanned text, which must stay in place while a Line is in use. Text
// and end together cover the line's bytes, so writing both reproduces it exactly.
struct Line {
    uint16_t number;  // from 1
    TextView text;    // without its line end
    TextView end;     // "\r\n", "\n", a CR at the end of the text, or nothing
};

// The cursor of nextLine: `at` is the offset of the first byte not yet read, `number` the last
// line number given out. The content stops before an end-of-file mark.
struct Lines {
    TextView content;
    uint16_t at;
    uint16_t number;
};

void beginLines(Lines& l, TextView text) {
    l.content = slice(text, 0, contentLength(text));
    l.at = 0;
    l.number = 0;
}

bool nextLine(Lines& l, Line& line) {
    // A line feed that ends the content opens no further empty line, and an empty text has no
    // lines.
    if (l.at >= l.content.length) return false;
    uint16_t start = l.at, i = l.at;
    while (i < l.content.length && l.content.data[i] != '\n') ++i;
    uint16_t stop = i;
    if (i < l.content.length) {
        // One CR at most goes to the line end. In "A", CR, CR, LF the first CR stays in the line's
        // text, where bareCarriageReturnLine finds it.
        if (stop > start && l.content.data[stop - 1] == '\r') --stop;
        l.at = static_cast<uint16_t>(i + 1);
    } else {
        // The line's end is then a lone CR, which endsLine does not accept, so a writer that adds
        // a line behind it puts in a proper end.
        if (stop > start && l.content.data[stop - 1] == '\r') --stop;  // a CR that ends the text
        l.at = l.content.length;
    }
    line.number = ++l.number;
    line.text = slice(l.content, start, stop);
    line.end = slice(l.content, stop, l.at);
    return true;
}

bool endsLine(TextView end) { return end.length > 0 && end.data[end.length - 1] == '\n'; }

// A CR that is no line end, and the line it is in; 0 when there is none.
uint16_t bareCarriageReturnLine(TextView text) {
    Lines l;
    beginLines(l, text);
    Line line;
    while (nextLine(l, line))
        for (uint16_t i = 0; i < line.text.length; ++i)
            if (line.text.data[i] == '\r') return line.number;
    return 0;
}

// The line end the installer's lines get: LF alone when every line end of
// the text is one, else CR LF.
TextView lineEndOf(TextView text) {
    Lines l;
    beginLines(l, text);
    Line line;
    bool lineFeeds = false;
    while (nextLine(l, line)) {
        // One CR LF settles it, however many lone line feeds came before. A last line's lone CR is
        // no vote, and a text without line ends gets CR LF.
        if (line.end.length == 2) return TEXT("\r\n");
        if (line.end.length == 1 && line.end.data[0] == '\n') lineFeeds = true;
    }
    return lineFeeds ? TEXT("\n") : TEXT("\r\n");
}

// --- one line of the start-up configuration -------------------------------------------

enum class LineKind : uint8_t { blank, comment, header, command };

// The views point into the line that was parsed. For a comment or a header the fields not reached
// before the early return keep their zero values.
struct Command {
    LineKind kind;
    bool always;       // FreeDOS "!"
    uint16_t choices;  // FreeDOS: a bit for each digit of the "12?" prefix; 0 without one
    bool ask;          // "?" in front or before the "="
    TextView body;     // from the keyword on
    TextView keyword;
    TextView value;    // after the "=" (or the blank), trimmed; a block header's name
};

// Cuts a line from left to right: blanks, then a comment or header, then the FreeDOS prefixes,
// then keyword and value. The prefixes are read in the FreeDOS dialect alone; with MS-DOS the
// digits of "1?DEVICE=A" stay part of the keyword.
void parseCommand(TextView line, Dialect dialect, Command& c) {
    c = Command{};
    uint16_t i = 0;
    while (i < line.length && blank(line.data[i])) ++i;
    // The zeroed Command already says blank, as that is the first LineKind; keep it first in the
    // enum.
    if (i == line.length) return;  // LineKind::blank
    if (line.data[i] == ';') {
        c.kind = LineKind::comment;
        return;
    }
    if (line.data[i] == '[') {
        c.kind = LineKind::header;
        // Without a closing bracket the name runs to the end of the line.
        uint16_t close = i;
        while (close < line.length && line.data[close] != ']') ++close;
        c.value = trimmed(slice(line, static_cast<uint16_t>(i + 1), close));
        return;
    }
    if (dialect == Dialect::freedos) {
        if (line.data[i] == '!') {
            c.always = true;
            ++i;
            while (i < line.length && blank(line.data[i])) ++i;
        }
        uint16_t j = i;
        uint16_t choices = 0;
        while (j < line.length && line.data[j] >= '0' && line.data[j] <= '9')
            choices = static_cast<uint16_t>(choices | 1u << (line.data[j++] - '0'));
        // The digits count as a prefix only with a "?" right behind them. "12?DEVICE=A.SYS" sets
        // bits 1 and 2, so choices is 6 and the body starts at DEVICE; without the "?" `i` stays
        // put and the digits belong to the keyword.
        if (j > i && j < line.length && line.data[j] == '?') {
            c.choices = choices;
            i = static_cast<uint16_t>(j + 1);
        } else if (i < line.length && line.data[i] == '?') {
            c.ask = true;
            ++i;
        }
    }
    c.kind = LineKind::command;
    c.body = slice(line, i, line.length);
    uint16_t k = i;
    while (k < line.length && !blank(line.data[k]) && line.data[k] != '=' && line.data[k] != '?') ++k;
    c.keyword = slice(line, i, k);
    // REM is recognised after the prefixes, so "1?REM text" is a comment that still carries its
    // choices, and nextKept can leave it out for another choice.
    if (isWord(c.keyword, "REM")) {
        c.kind = LineKind::comment;
        return;
    }
    while (k < line.length && blank(line.data[k])) ++k;
    if (k < line.length && line.data[k] == '?') {
        c.ask = true;
        ++k;
        while (k < line.length && blank(line.data[k])) ++k;
    }
    // The "=" is optional: "SWITCHES=/N" and "SWITCHES /N" both give the value "/N".
    if (k < line.length && line.data[k] == '=') ++k;
    c.value = trimmed(slice(line, k, line.length));
}

// The kind is tested too, so comments and headers don't match whatever their keyword field holds.
[[gnu::noinline]] bool isCommand(const Command& c, const char* keyword) { return c.kind == LineKind::command && isWord(c.keyword, keyword); }

bool isShell(const Command& c) { return isCommand(c, "SHELL") || isCommand(c, "SHELLHIGH"); }

// An INSTALL= (or INSTALLHIGH=) line of a VSTART.COM: the start of a gate.
bool isGate(const Command& c, TextView* program = nullptr) {
    if (!isCommand(c, "INSTALL") && !isCommand(c, "INSTALLHIGH")) return false;
    TextView p = firstWord(c.value);
    if (program != nullptr) *program = p;
    // The directory doesn't matter here, so a gate installed from another place is found as well.
    // `program` is set before this test and means a gate only when the result is true.
    return isWord(baseName(p), "VSTART.COM");
}

// The offset of a "/N" switch in a SWITCHES value (a whole switch: an end,
// a blank or the next "/" after it), or value.length.
uint16_t switchN(TextView value) {
    // "/F/N" gives 2, while "/NX" is passed over because the switch goes on after the N. The
    // value.length for "not found" is what hasSwitchN compares with.
    for (uint16_t i = 0; i + 1 < value.length; ++i)
        if (value.data[i] == '/' && upper(value.data[i + 1]) == 'N' &&
            (i + 2 == value.length || blank(value.data[i + 2]) || value.data[i + 2] == '/'))
            return i;
    return value.length;
}
bool hasSwitchN(const Command& c) { return isCommand(c, "SWITCHES") && switchN(c.value) < c.value.length; }

// SET CONFIG=<choice>.
bool isConfigVariable(const Command& c, TextView choice) {
    // An empty choice matches nothing, so a record without a choice takes no SET line out of the
    // text.
    if (!isCommand(c, "SET") || choice.length == 0) return false;
    uint16_t eq = 0;
    while (eq < c.value.length && c.value.data[eq] != '=') ++eq;
    if (eq == c.value.length) return false;
    return isWord(trimmed(slice(c.value, 0, eq)), "CONFIG") &&
           sameLetters(trimmed(slice(c.value, static_cast<uint16_t>(eq + 1), c.value.length)), choice);
}

// --- the menus ------------------------------------------------------------------------

constexpr uint8_t maxMenuItems = 20;

// The items and the default are views into the scanned text, which has to outlive the Menu.
struct Menu {
    bool present;
    Refusal refusal;
    uint16_t line;
    // FreeDOS: the digits of the MENU lines (else of the prefixes) and the
    // default; MS-DOS: the MENUITEM blocks and the default block.
    uint16_t digits;
    uint16_t prefixDigits;
    uint8_t itemCount;
    TextView items[maxMenuItems];
    TextView defaultChoice;
};

void refuseMenu(Menu& m, Refusal why, uint16_t line) {
    // The first reason stands. scanMenu reads on after a refusal, and without this test the
    // reported line would be that of the last problem.
    if (m.refusal != Refusal::none) return;
    m.refusal = why;
    m.line = line;
}

// The part before a comma, trimmed: MENUITEM=NET, Network gives NET.
TextView beforeComma(TextView t) {
    uint16_t comma = 0;
    while (comma < t.length && t.data[comma] != ',') ++comma;
    return trimmed(slice(t, 0, comma));
}

// Reads the whole text once and gathers what the choice needs: the digits with FreeDOS, the [MENU]
// block's items with MS-DOS. What it can't flatten reliably becomes a refusal with its line, and
// composeInstall then writes nothing.
void scanMenu(TextView text, Dialect dialect, Menu& m) {
    m = Menu{};
    Lines l;
    beginLines(l, text);
    Line line;
    bool inMenuBlock = false;
    bool menuBlockSeen = false;
    while (nextLine(l, line)) {
        Command c;
        parseCommand(line.text, dialect, c);
        if (isCommand(c, "INCLUDE")) refuseMenu(m, Refusal::include, line.number);
        if (isCommand(c, "SUBMENU")) refuseMenu(m, Refusal::submenu, line.number);
        if (dialect == Dialect::freedos) {
            // Blocks and MENUITEM belong to the MS-DOS kind of menu; nextKept has no rule for them
            // in this dialect, so the text is refused.
            if (c.kind == LineKind::header || isCommand(c, "MENUITEM")) refuseMenu(m, Refusal::menuNotUnderstood, line.number);
            // A prefix such as "1?" makes a menu even when no MENU line shows one.
            if (c.choices != 0) {
                m.present = true;
                m.prefixDigits |= c.choices;
            }
            if (isCommand(c, "MENU") || isCommand(c, "MENUCOLOR")) m.present = true;
            // The first character of the menu text is the digit: "MENU 2) Network" sets bit 2, so
            // digits gains 4. A MENU line that starts otherwise is mere display text.
            if (isCommand(c, "MENU") && c.value.length > 0 && c.value.data[0] >= '0' && c.value.data[0] <= '9')
                m.digits = static_cast<uint16_t>(m.digits | 1u << (c.value.data[0] - '0'));
            if (isCommand(c, "MENUDEFAULT")) {
                m.present = true;
                // Just the digit is kept: "MENUDEFAULT=2,10" gives "2", without the waiting time.
                if (c.value.length > 0 && c.value.data[0] >= '0' && c.value.data[0] <= '9')
                    m.defaultChoice = slice(c.value, 0, 1);
            }
            continue;
        }
        if (c.kind == LineKind::header) {
            m.present = true;
            inMenuBlock = isWord(c.value, "MENU");
            // A second [MENU] block is refused, as the items and the default are gathered as those
            // of one menu.
            if (inMenuBlock && menuBlockSeen) refuseMenu(m, Refusal::menuNotUnderstood, line.number);
            menuBlockSeen = menuBlockSeen || inMenuBlock;
            continue;
        }
        bool menuCommand = isCommand(c, "MENUITEM") || isCommand(c, "MENUDEFAULT") || isCommand(c, "MENUCOLOR");
        if (menuCommand && !inMenuBlock) refuseMenu(m, Refusal::menuNotUnderstood, line.number);
        // Inside [MENU] only menu commands and NUMLOCK are accepted. SUBMENU is exempt because it
        // was refused above with its own reason.
        if (inMenuBlock && c.kind == LineKind::command && !menuCommand && !isCommand(c, "NUMLOCK") &&
            !isCommand(c, "SUBMENU"))
            refuseMenu(m, Refusal::menuNotUnderstood, line.number);
        if (isCommand(c, "MENUITEM") && m.itemCount < maxMenuItems) m.items[m.itemCount++] = beforeComma(c.value);
        // As with the items, the part after the comma goes: "MENUDEFAULT=NET,10" gives NET, which
        // can be compared with the item names.
        if (isCommand(c, "MENUDEFAULT")) m.defaultChoice = beforeComma(c.value);
    }
    if (dialect == Dialect::msdos && m.present && !menuBlockSeen) refuseMenu(m, Refusal::menuNotUnderstood, 0);
    // The prefixes' digits stand in only when no MENU line named one; otherwise a digit without a
    // menu line is no valid choice.
    if (dialect == Dialect::freedos && m.digits == 0) m.digits = m.prefixDigits;
}

bool menuHasChoice(const Menu& m, Dialect dialect, TextView choice) {
    // The length test guards data[0] against an empty choice. Choice "3" is then looked up as bit
    // 3 of the digits.
    if (dialect == Dialect::freedos)
        return choice.length == 1 && choice.data[0] >= '0' && choice.data[0] <= '9' &&
               (m.digits & 1u << (choice.data[0] - '0')) != 0;
    for (uint8_t i = 0; i < m.itemCount; ++i)
        if (sameLetters(m.items[i], choice)) return true;
    return false;
}

// The lines as the kernel runs them for a choice: the menu's own lines and
// the other choices' lines left out, a kept choice line without its prefix.
struct Walk {
    Lines lines;
    Dialect dialect;
    TextView choice;     // empty: no menu
    // Moves with the headers of an MS-DOS menu. FreeDOS walks and walks without a choice stay in
    // `common`.
    enum Block : uint8_t { common, menu, chosen, other } block;
};

struct Kept {
    Line line;
    TextView text;  // what is written of it
    Command command;
};

void beginWalk(Walk& w, TextView text, Dialect dialect, TextView choice) {
    beginLines(w.lines, text);
    w.dialect = dialect;
    w.choice = choice;
    // Lines before the first header belong to every choice, so the walk starts as if in a [COMMON]
    // block.
    w.block = Walk::common;
}

// Gives the next line that holds for the choice, with its number and end from the original text.
// With FreeDOS the choice must be a digit that menuHasChoice has accepted, as it is used as a
// shift count below.
bool nextKept(Walk& w, Kept& k) {
    while (nextLine(w.lines, k.line)) {
        parseCommand(k.line.text, w.dialect, k.command);
        const Command& c = k.command;
        k.text = k.line.text;
        // Without a choice each line comes back untouched, prefixes and headers included.
        if (w.choice.length == 0) return true;
        if (w.dialect == Dialect::freedos) {
            if (isCommand(c, "MENU") || isCommand(c, "MENUDEFAULT") || isCommand(c, "MENUCOLOR")) continue;
            if (c.choices != 0) {
                // "12?DEVICE=A.SYS" has choices 6. For choice 2 the bit is 4, the line stays and
                // is written as "DEVICE=A.SYS"; for choice 3 the bit is 8 and the line is left
                // out.
                if ((c.choices & 1u << (w.choice.data[0] - '0')) == 0) continue;
                k.text = c.body;
            }
            return true;
        }
        if (c.kind == LineKind::header) {
            if (isWord(c.value, "MENU")) w.block = Walk::menu;
            else if (isWord(c.value, "COMMON")) w.block = Walk::common;
            else w.block = sameLetters(c.value, w.choice) ? Walk::chosen : Walk::other;
            continue;
        }
        if (w.block == Walk::other) continue;
        // The rest of the [MENU] block, such as NUMLOCK, blank lines and comments, is kept and
        // becomes part of the flat text.
        if (w.block == Walk::menu && (isCommand(c, "MENUITEM") || isCommand(c, "MENUDEFAULT") || isCommand(c, "MENUCOLOR")))
            continue;
        return true;
    }
    return false;
}

// --- the record -----------------------------------------------------------------------

constexpr char recordMark[] = "REM Vestrik-Sperre (VINSTALL):";

uint8_t hexDigit(uint8_t v) { return static_cast<uint8_t>(v < 10 ? '0' + v : 'A' + v - 10); }

bool hexValue(TextView t, uint32_t& v) {
    // Exactly the eight digits that setHex writes. `v` is changed even when a later character
    // turns out to be no digit.
    if (t.length != 8) return false;
    v = 0;
    for (uint16_t i = 0; i < 8; ++i) {
        uint8_t c = upper(t.data[i]);
        uint8_t d;
        if (c >= '0' && c <= '9') d = static_cast<uint8_t>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<uint8_t>(c - 'A' + 10);
        else return false;
        v = v << 4 | d;
    }
    return true;
}

// The field "X=value" of the record's words.
bool recordField(TextView fields, char name, TextView& value) {
    TextView rest = fields;
    while (rest.length > 0) {
        TextView word = firstWord(rest, &rest);
        // The order of the fields is free and words with other letters are skipped. The record's
        // letter is folded to upper case, `name` is not, so callers must pass a capital.
        if (word.length >= 2 && upper(word.data[0]) == static_cast<uint8_t>(name) && word.data[1] == '=') {
            value = slice(word, 2, word.length);
            return true;
        }
    }
    return false;
}

// The record in one line; `crcAt` is the offset of the C field's digits
// within the line.
bool parseRecord(TextView line, InstallRecord& r, uint16_t& crcAt) {
    if (!beginsWith(trimmed(line), recordMark)) return false;
    // Searched in the line itself, not in its trimmed form, so that offsets count from the start
    // of the line.
    uint16_t open = findWord(line, "[V1 ");
    // A bracket as last byte is required, so a record with anything behind it, even a blank, isn't
    // taken for one. It also lies behind the four bytes of "[V1 ", which keeps the slice below
    // valid.
    if (open == line.length || line.data[line.length - 1] != ']') return false;
    TextView fields = slice(line, static_cast<uint16_t>(open + 4), static_cast<uint16_t>(line.length - 1));
    TextView w, n, b, len, crc;
    if (!recordField(fields, 'W', w) || !recordField(fields, 'N', n) || !recordField(fields, 'B', b) ||
        !recordField(fields, 'L', len) || !recordField(fields, 'C', crc))
        return false;
    if (n.length != 1 || b.length != 1 || (n.data[0] != '0' && n.data[0] != '1') || (b.data[0] != '0' && b.data[0] != '1'))
        return false;
    // The length of W is checked before the choice is stored in the record further down.
    if (w.length == 0 || w.length > maxChoiceLength || !hexValue(len, r.length) || !hexValue(crc, r.crc)) return false;
    r.choice.clear();
    // "-" is what composeInstall writes for "no choice", since a field needs some value.
    if (!(w.length == 1 && w.data[0] == '-')) r.choice.assign(w);
    r.switchesAdded = n.data[0] == '1';
    r.fileExisted = b.data[0] == '1';
    // `crc` is a view into `line`, so the pointer difference is the offset of its digits.
    crcAt = static_cast<uint16_t>(crc.data - line.data);
    return true;
}

bool isRecordLine(TextView line) {
    InstallRecord r;
    uint16_t crcAt;
    return parseRecord(line, r, crcAt);
}

// The CRC-32 of the text with the 8 bytes at `zeroAt` read as '0'.
uint32_t crcWithZeroField(TextView text, uint16_t zeroAt) {
    // The check sum lies inside the text it covers. Taking its field as zeros gives the same sum
    // when it is written and when it is checked later. The field must lie wholly within the text,
    // or the last length below would wrap.
    static const uint8_t zeros[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
    uint32_t running = crc32Add(crc32Begin, text.data, zeroAt);
    running = crc32Add(running, zeros, 8);
    running = crc32Add(running, text.data + zeroAt + 8, static_cast<uint32_t>(text.length - zeroAt - 8));
    return crc32End(running);
}

// --- writing ----------------------------------------------------------------------------

struct Writer {
    StartupText& out;
    bool full;

    void add(TextView t) {
        for (uint16_t i = 0; i < t.length; ++i) {
            // A text that doesn't fit is cut here and `full` stays set, so a composer can add
            // without checking and look at the flag once at the end.
            if (out.length == sizeof out.bytes) {
                full = true;
                return;
            }
            out.bytes[out.length++] = t.data[i];
        }
    }
    void add(const char* ascii) { add(view(ascii)); }
    // A line of the text: its own line end, or `end` when it had none
    // (a line follows it now).
    void addLine(TextView text, TextView ownEnd, TextView end) {
        add(text);
        add(endsLine(ownEnd) ? ownEnd : end);
    }
};

void setHex(StartupText& t, uint16_t at, uint32_t v) {
    // Fills from the right: 0x1A2 becomes "000001A2". The eight bytes must already be part of the
    // text, as its length isn't changed.
    for (int i = 7; i >= 0; --i, v >>= 4) t.bytes[at + i] = hexDigit(static_cast<uint8_t>(v & 15));
}

// Leaves no half-written text behind. Findings made before the refusal, such as recordCarried,
// stay in the outcome.
void refuse(InstallOutcome& o, StartupText& after, Refusal why, uint16_t line) {
    o.refusal = why;
    o.line = line;
    o.changed = false;
    after.length = 0;
}

// The lines the walk keeps that decide what is added: the last SHELL line,
// the first SWITCHES line and whether /N is set anywhere.
struct Survey {
    // Line numbers start at 1, so 0 means that no such line was kept.
    uint16_t lastShell;
    uint16_t firstSwitches;
    bool switchesOff;
};

// Uses the same walk as the writing loop of composeInstall. Lines of other choices therefore don't
// count, and the line numbers found here can be compared there.
void survey(TextView text, Dialect dialect, TextView choice, Survey& s) {
    s = Survey{};
    Walk w;
    beginWalk(w, text, dialect, choice);
    Kept k;
    while (nextKept(w, k)) {
        if (isShell(k.command)) s.lastShell = k.line.number;
        if (isCommand(k.command, "SWITCHES")) {
            if (s.firstSwitches == 0) s.firstSwitches = k.line.number;
            if (hasSwitchN(k.command)) s.switchesOff = true;
        }
    }
}

}  // namespace

// --- the install --------------------------------------------------------------------------

void composeInstall(TextView before, const InstallRequest& request, StartupText& after, InstallOutcome& o) {
    o = InstallOutcome{};
    // `before` is still read while `after` is being filled, so it must not be a view of the same
    // buffer.
    after.length = 0;
    if (before.length > maxStartupBytes) return refuse(o, after, Refusal::tooLong, 0);
    if (uint16_t at = bareCarriageReturnLine(before)) return refuse(o, after, Refusal::bareCarriageReturn, at);
    Menu menu;
    scanMenu(before, request.dialect, menu);
    if (menu.refusal != Refusal::none) return refuse(o, after, menu.refusal, menu.line);

    InstallRecord record;
    findInstallRecord(before, record);
    o.recordCarried = record.found;
    TextView choice{nullptr, 0};
    if (menu.present) {
        // A choice in the request goes before the menu's own default; without either there is
        // nothing to flatten to.
        choice = request.menuChoice.length > 0 ? request.menuChoice : menu.defaultChoice;
        if (choice.length == 0) return refuse(o, after, Refusal::noDefaultChoice, 0);
        if (choice.length > maxChoiceLength) return refuse(o, after, Refusal::choiceTooLong, 0);
        if (!menuHasChoice(menu, request.dialect, choice)) return refuse(o, after, Refusal::unknownChoice, 0);
        o.menuFlattened = true;
        o.choice.assign(choice);
    } else if (record.found) {
        // An earlier install has already flattened the menu, so none is found now. Its choice is
        // taken over from the old record, or the new record and the SET CONFIG line would lose it.
        o.choice = record.choice;
    }

    Survey s;
    survey(before, request.dialect, choice, s);
    bool addSwitchesLine = !s.switchesOff && s.firstSwitches == 0;
    // Three cases: /N is there already and nothing is added; a SWITCHES line without it gets it
    // appended; without such a line a new one is written near the top.
    o.switchesAdded = !s.switchesOff;
    TextView end = lineEndOf(before);
    Writer out{after, false};

    // The record's line, its length and check sum filled in at the end.
    out.add(recordMark);
    out.add(TEXT(" Start über INSTALL="));
    // On a repeated install /N is already in the text, yet the old record says the installer put
    // it there. That has to be passed on, or an uninstall would leave the switch behind.
    if (o.switchesAdded || (record.found && record.switchesAdded)) out.add(", /N dazu");
    if (o.choice.length > 0) out.add(TEXT(", Menü flach"));
    // The record of the first install decides. By the time of a second one the file exists in any
    // case, which says nothing about the state before the first.
    bool existed = record.found ? record.fileExisted : request.fileExisted;
    if (existed) {
        out.add(", Original ");
        out.add(request.backupName);
    } else {
        out.add(", vorher keine Datei");
    }
    out.add(" [V1 W=");
    if (o.choice.length > 0) out.add(o.choice.view());
    else out.add("-");
    out.add(o.switchesAdded || (record.found && record.switchesAdded) ? " N=1" : " N=0");
    out.add(existed ? " B=1 L=" : " B=0 L=");
    // The length and the sum aren't known until the whole text stands. Zeros of the same width
    // hold their places, so filling them in moves nothing.
    uint16_t lengthAt = after.length;
    out.add("00000000");
    out.add(" C=");
    uint16_t crcAt = after.length;
    out.add("00000000");
    out.add("]");
    out.add(end);
    // With the menu gone the kernel no longer sets CONFIG by itself; this line keeps it set for
    // batch files that branch on it.
    if (o.choice.length > 0) {
        out.add("SET CONFIG=");
        out.add(o.choice.view());
        out.add(end);
    }
    if (addSwitchesLine) {
        out.add("SWITCHES=/N");
        out.add(end);
    }

    Walk w;
    beginWalk(w, before, request.dialect, choice);
    Kept k;
    bool configVariableTaken = false;
    while (nextKept(w, k)) {
        const Command& c = k.command;
        if (c.kind == LineKind::comment && isRecordLine(k.text)) continue;
        // Only the first match goes, which is the line an earlier install wrote ahead of the kept
        // ones. A further SET CONFIG of the same value stays.
        if (record.found && !configVariableTaken && isConfigVariable(c, record.choice.view())) {
            configVariableTaken = true;
            continue;
        }
        TextView program;
        if (isGate(c, &program)) {
            // Old gate lines go in any case, as a new one is written at the end. Only those that
            // start a different program count as replaced.
            if (!samePath(program, request.gateProgram)) ++o.gateLinesReplaced;
            continue;
        }
        // The last SHELL line that holds for the choice is the one to stay; the ones before it are
        // dropped and counted.
        if (isShell(c) && k.line.number != s.lastShell) {
            ++o.shellLinesDropped;
            continue;
        }
        // There is a SWITCHES line but no /N in the kept lines: "SWITCHES=/F" becomes "SWITCHES=/F
        // /N". The switch has to go in before the line end, so addLine doesn't serve here.
        if (!addSwitchesLine && o.switchesAdded && k.line.number == s.firstSwitches) {
            out.add(trimmed(k.text));
            out.add(" /N");
            out.add(endsLine(k.line.end) ? k.line.end : end);
            continue;
        }
        out.addLine(k.text, k.line.end, end);
    }
    out.add("INSTALL=");
    out.add(request.gateProgram);
    out.add(end);
    uint16_t content = contentLength(before);
    out.add(slice(before, content, before.length));
    // Has to come before the fields are filled in: a cut text must not leave here with a record
    // that fits it.
    if (out.full) return refuse(o, after, Refusal::tooLong, 0);

    // The length goes in first because the check sum covers its digits too.
    setHex(after, lengthAt, after.length);
    setHex(after, crcAt, crcWithZeroField(after.view(), crcAt));
    o.changed = !sameText(before, after.view());
}

// --- the record -------------------------------------------------------------------------

void findInstallRecord(TextView text, InstallRecord& r) {
    r = InstallRecord{};
    Lines l;
    beginLines(l, text);
    Line line;
    while (nextLine(l, line)) {
        uint16_t crcAt;
        // The first line that parses as a record counts; later ones are ignored.
        if (!parseRecord(line.text, r, crcAt)) continue;
        r.found = true;
        r.line = line.number;
        // The offset within the line becomes one within the whole text, which is what the check
        // sum runs over.
        uint16_t at = static_cast<uint16_t>(line.text.data - text.data + crcAt);
        // True only while the text, including what follows an end-of-file mark, is as the install
        // left it. A different length settles it without computing the sum.
        r.matches = r.length == text.length && crcWithZeroField(text, at) == r.crc;
        return;
    }
    // A line that failed halfway through parseRecord may have left values in `r`; they must not
    // pass for a record.
    r = InstallRecord{};
}

// --- the uninstall ---------------------------------------------------------------------------

void composeUninstall(TextView current, Dialect dialect, StartupText& after, UninstallOutcome& o) {
    o = UninstallOutcome{};
    after.length = 0;
    InstallRecord record;
    findInstallRecord(current, record);
    if (record.found) {
        o.choice = record.choice;
        o.menuInBackup = record.choice.length > 0;
    }
    // Without a record nobody can tell whether /N came from the installer, so the switch stays and
    // the caller is told.
    o.switchesUnknown = !record.found;
    Writer out{after, false};
    Lines l;
    beginLines(l, current);
    Line line;
    bool configVariableTaken = false;
    bool recordTaken = false;
    while (nextLine(l, line)) {
        Command c;
        parseCommand(line.text, dialect, c);
        if (c.kind == LineKind::comment && isRecordLine(line.text)) {
            recordTaken = true;
            continue;
        }
        if (isGate(c)) {
            ++o.gateLinesRemoved;
            continue;
        }
        if (record.found && !configVariableTaken && isConfigVariable(c, record.choice.view())) {
            configVariableTaken = true;
            continue;
        }
        // Only if the record says that the installer added /N, and only at the first line that has
        // it.
        if (record.found && record.switchesAdded && !o.switchesRemoved && hasSwitchN(c)) {
            o.switchesRemoved = true;
            // The switch and the blank before it go; a line left without
            // a switch goes whole.
            uint16_t at = static_cast<uint16_t>(c.value.data - line.text.data + switchN(c.value));
            uint16_t from = at;
            while (from > 0 && blank(line.text.data[from - 1])) --from;
            TextView rest = slice(line.text, static_cast<uint16_t>(at + 2), line.text.length);
            TextView left = slice(line.text, 0, from);
            uint16_t valueAt = static_cast<uint16_t>(c.value.data - line.text.data);
            if (trimmed(slice(line.text, valueAt, from)).length == 0 && trimmed(rest).length == 0) continue;
            out.add(left);
            // "SWITCHES=/N /F" splits into "SWITCHES=" and " /F"; trimming the rest gives
            // "SWITCHES=/F" without a blank after the sign.
            if (left.length > 0 && left.data[left.length - 1] == '=') rest = trimmed(rest);
            out.add(rest);
            out.add(line.end);
            continue;
        }
        out.add(line.text);
        out.add(line.end);
    }
    uint16_t content = contentLength(current);
    out.add(slice(current, content, current.length));
    o.way = (recordTaken || o.gateLinesRemoved > 0) ? UninstallWay::removeLines : UninstallWay::notInstalled;
    // An unchanged text allows going back to the state before the install: the backup, or no file
    // at all. After later edits that would lose them, so the line-by-line removal stands. `after`
    // holds that text in both cases.
    if (record.matches) o.way = record.fileExisted ? UninstallWay::restoreBackup : UninstallWay::deleteFile;
    if (o.way == UninstallWay::notInstalled) after.length = 0;
}

// --- the next boot ------------------------------------------------------------------------------

void examineStartup(TextView text, Dialect dialect, StartupFindings& f) {
    f = StartupFindings{};
    if (text.length > maxStartupBytes) {
        f.unreadable = Refusal::tooLong;
    } else if (uint16_t at = bareCarriageReturnLine(text)) {
        f.unreadable = Refusal::bareCarriageReturn;
        f.unreadableLine = at;
    }
    Menu menu;
    scanMenu(text, dialect, menu);
    f.menu = menu.present;
    // A length or CR problem found above keeps its place; the menu's refusal is reported only when
    // there is none. The scan below goes on either way, so the gate findings are filled in even
    // for a text that is refused.
    if (f.unreadable == Refusal::none && menu.refusal != Refusal::none) {
        f.unreadable = menu.refusal;
        f.unreadableLine = menu.line;
    }
    Lines l;
    beginLines(l, text);
    Line line;
    bool inNamedBlock = false;
    while (nextLine(l, line)) {
        Command c;
        parseCommand(line.text, dialect, c);
        if (c.kind == LineKind::header)
            inNamedBlock = !isWord(c.value, "COMMON") && !isWord(c.value, "MENU");
        if (c.kind == LineKind::comment && isRecordLine(line.text)) f.record = true;
        if (hasSwitchN(c)) f.switchesOff = true;
        TextView program;
        if (!isGate(c, &program)) continue;
        // With several gate lines this counts them, while the fields below describe the last one.
        ++f.gateLines;
        f.gateAsks = c.ask;
        f.gateInChoice = c.choices != 0 || inNamedBlock;
        f.gateProgram = program;
        TextView argument;
        // The gate's first argument names the lock's directory: "C:\LOCK\VSTART.COM D:\DATA" gives
        // D:\DATA. Without one it is the program's own directory, here C:\LOCK.
        firstWord(c.value, &argument);
        argument = firstWord(argument);
        if (argument.length > 0) {
            f.lockDirectory = argument;
        } else {
            f.lockDirectory = slice(program, 0, directoryLength(program));
        }
    }
}

uint16_t directoryLength(TextView path) {
    uint16_t cut = path.length;
    while (cut > 0 && path.data[cut - 1] != '\\' && path.data[cut - 1] != ':') --cut;
    // The backslash goes except at a root: C:\LOCK\VSTART.COM gives 7 for C:\LOCK, C:\VSTART.COM
    // gives 3 for C:\. A bare file name gives 0.
    if (cut > 1 && path.data[cut - 1] == '\\' && path.data[cut - 2] != ':') --cut;
    return cut;
}

bool samePath(TextView a, TextView b) {
    auto withoutSlash = [](TextView t) {
        if (t.length > 1 && t.data[t.length - 1] == '\\' && t.data[t.length - 2] != ':') --t.length;
        return t;
    };
    return sameLetters(withoutSlash(a), withoutSlash(b));
}

// Finds the letters anywhere, also inside a longer word. Callers test for "not found" by comparing
// with t.length.
uint16_t findWord(TextView t, const char* word) {
    TextView w = view(word);
    for (uint16_t i = 0; i + w.length <= t.length; ++i)
        if (sameLetters(slice(t, i, static_cast<uint16_t>(i + w.length)), w)) return i;
    return t.length;
}

// --- the batch file ---------------------------------------------------------------------------------

TextView startupBatchOf(TextView configuration, Dialect dialect) {
    TextView batch{nullptr, 0};
    Lines l;
    beginLines(l, configuration);
    Line line;
    while (nextLine(l, line)) {
        Command c;
        parseCommand(line.text, dialect, c);
        if (!isShell(c)) continue;
        // The last SHELL line counts, so one without a batch file clears what an earlier line
        // named.
        batch = TextView{nullptr, 0};
        TextView rest = c.value;
        while (rest.length > 0) {
            TextView word = firstWord(rest, &rest);
            // "/P=C:\START.BAT" and "/P:C:\START.BAT" give C:\START.BAT. A plain /P, or one with
            // nothing after the sign, names no file.
            if (word.length > 3 && word.data[0] == '/' && upper(word.data[1]) == 'P' &&
                (word.data[2] == '=' || word.data[2] == ':'))
                batch = slice(word, 3, word.length);
        }
    }
    return batch;
}

namespace {

// The program a batch line runs: its first word after "@", CALL, LH or
// LOADHIGH.
TextView programOfBatchLine(TextView line) {
    TextView t = trimmed(line);
    if (t.length > 0 && t.data[0] == '@') t = slice(t, 1, t.length);
    TextView rest;
    TextView word = firstWord(t, &rest);
    // One such word is taken off: "@CALL C:\LOCK\VSTART.COM" gives the path.
    if (isWord(word, "CALL") || isWord(word, "LH") || isWord(word, "LOADHIGH")) word = firstWord(rest);
    return word;
}

bool startsTheLock(TextView line) {
    TextView name = baseName(programOfBatchLine(line));
    return isWord(name, "VESTRIK") || isWord(name, "VESTRIK.COM") || isWord(name, "VSTART") ||
           isWord(name, "VSTART.COM");
}

// Goes through programOfBatchLine so that "@IF" is recognised too.
bool isIf(TextView line) { return isWord(programOfBatchLine(line), "IF"); }

}  // namespace

void takeOutEarlierStart(TextView batch, TextView startedFrom, StartupText& after, uint8_t& taken, Refusal& refusal) {
    taken = 0;
    refusal = Refusal::none;
    after.length = 0;
    if (batch.length > maxStartupBytes) {
        refusal = Refusal::tooLong;
        return;
    }
    Writer out{after, false};
    Lines l;
    beginLines(l, batch);
    Line line;
    // Ties IF ERRORLEVEL lines to the lock's start: they are taken while they follow it directly.
    // Any line that stays, even a blank one, ends the run, so tests of another program's result
    // are left alone.
    bool afterTheLock = false;
    while (nextLine(l, line)) {
        bool take = false;
        if (startsTheLock(line.text)) {
            take = true;
            afterTheLock = true;
        } else if (isIf(line.text) && ((afterTheLock && findWord(line.text, "ERRORLEVEL") < line.text.length) ||
                                       (findWord(line.text, "EXIST") < line.text.length &&
                                        findWord(line.text, "VESTRIK.00") < line.text.length))) {
            take = true;
        } else {
            afterTheLock = false;
        }
        if (!take) {
            out.add(line.text);
            out.add(line.end);
            continue;
        }
        // Stops at 255, because a wrap to 0 would look like "nothing taken" and empty the text
        // below.
        if (taken < 255) ++taken;
        // The line is kept behind a REM, so it can be restored by hand. On a second run its first
        // word is REM, so it isn't taken again.
        out.add("REM Vestrik startet aus ");
        out.add(startedFrom);
        out.add(": ");
        out.add(trimmed(line.text));
        out.add(endsLine(line.end) ? line.end : lineEndOf(batch));
    }
    out.add(slice(batch, contentLength(batch), batch.length));
    if (out.full) {
        refusal = Refusal::tooLong;
        taken = 0;
    }
    // An empty `after` with no refusal means that nothing was found and the batch file can stay as
    // it is.
    if (taken == 0) after.length = 0;
}
