// The configuration tool's one print routine: a message for the user, put
// out in lines that fit an 80-column screen while it is composed. Every
// text the tool prints goes through it, the help and the prompts too.
//
// A line holds at most 79 characters (code page 437, one column each), so
// that the cursor never wraps on its own: a line is broken at its last
// blank before the 80th column, the blanks at the break dropped, and a
// word longer than a line (a long path) is cut at the 79th. A message
// holds no more than the line being filled, so a path of any length fits.
// Pure, and freestanding like the system code.
#pragma once
#include "src/base/types.h"

constexpr uint8_t messageWidth = 79;

// A code page 437 literal (TEXT) as a NUL-terminated string: the form of a
// message's texts that costs its callers the least code (a TEXT literal
// always ends in a NUL).
#define CTEXT(s) (reinterpret_cast<const char*>(TEXT(s).data))

struct Message {
    // The lines go to `print`, each ended by CR LF; a line that a break
    // continues begins with `indent` blanks (the help's second column).
    explicit Message(void (*print)(TextView), uint8_t indent = 0);

    // Text to put out; a line feed ('\n') in it ends a line there.
    void add(TextView text);
    // A NUL-terminated text (code page 437: CTEXT).
    void add(const char* text);
    void addChar(uint8_t c);
    void addNumber(uint32_t n);
    // A text the user gave, in quotes; bytes outside printable ASCII as '?'.
    void addQuoted(TextView text);
    // Blanks up to `column` (counted from 0); when the line already reaches
    // it, the line is ended and the next one begins with the blanks.
    void padTo(uint8_t column);
    // Whether `count` more characters fit on the line (for a text that is
    // not to be broken: the line is ended before it when they do not).
    bool fits(uint8_t count) const { return length_ + count <= messageWidth; }
    // The end of the message: its last line put out with its line end. The
    // next character begins a new message.
    void end();
    // The end of a prompt: its last line put out without a line end, so
    // that the cursor stays behind it.
    void endAsPrompt();

private:
    void breakLine(bool atBlank);
    void putOut(bool lineEnd);

    void (*print_)(TextView);
    uint8_t indent_;
    uint8_t length_;
    bool continued_;  // the line continues a broken one: blanks at its start are dropped
    uint8_t line_[messageWidth];
};
