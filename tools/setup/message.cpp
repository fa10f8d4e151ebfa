// The configuration tool's one print routine (message.h).
#include "tools/setup/message.h"

#include "src/base/decimal.h"

Message::Message(void (*print)(TextView), uint8_t indent)
    : print_(print), indent_(indent), length_(0), continued_(false) {}

void Message::add(TextView text) {
    for (uint16_t i = 0; i < text.length; ++i) addChar(text.data[i]);
}

void Message::add(const char* ascii) { add(asciiView(ascii)); }

void Message::addChar(uint8_t c) {
    if (c == '\n') {
        putOut(true);
        return;
    }
    // The blanks at a break are dropped, on both sides of it.
    if (c == ' ' && continued_) return;
    if (length_ == messageWidth) {
        breakLine(c == ' ');
        if (c == ' ') return;
    }
    continued_ = false;
    line_[length_++] = c;
}

void Message::addNumber(uint32_t n) {
    uint8_t digits[10];
    uint8_t count = decimalDigits(n, digits);
    for (uint8_t i = 0; i < count; ++i) addChar(digits[i]);
}

void Message::addQuoted(TextView text) {
    addChar('"');
    for (uint16_t i = 0; i < text.length; ++i) {
        uint8_t c = text.data[i];
        addChar(c >= 32 && c < 127 ? c : '?');
    }
    addChar('"');
}

void Message::padTo(uint8_t column) {
    if (length_ >= column) putOut(true);
    continued_ = false;
    while (length_ < column) line_[length_++] = ' ';
}

void Message::end() { putOut(true); }

void Message::endAsPrompt() { putOut(false); }

// The line in full: broken at its last blank that follows a character (not
// in the blanks a line begins with), or, at a word longer than the line,
// cut where it is full; what follows the break begins the next line, after
// the indent when there is room for it.
void Message::breakLine(bool atBlank) {
    uint8_t cut = length_;
    if (!atBlank) {
        for (uint8_t i = length_ - 1; i > 0; --i) {
            if (line_[i] == ' ' && line_[i - 1] != ' ') {
                cut = i;
                break;
            }
        }
    }
    print_(TextView{line_, cut});
    print_(TEXT("\r\n"));
    uint8_t from = cut;
    while (from < length_ && line_[from] == ' ') ++from;
    uint8_t to = indent_ <= from ? indent_ : 0;
    for (uint8_t i = 0; i < to; ++i) line_[i] = ' ';
    for (uint8_t i = from; i < length_; ++i) line_[to++] = line_[i];
    continued_ = from == length_;
    length_ = to;
}

void Message::putOut(bool lineEnd) {
    // A break that left nothing but the indent on its new line has ended
    // that line already.
    if (!continued_) {
        print_(TextView{line_, length_});
        if (lineEnd) print_(TEXT("\r\n"));
    }
    length_ = 0;
    continued_ = false;
}
