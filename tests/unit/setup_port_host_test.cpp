// The setup tool's Linux port: a character of the password line on
// standard input, UTF-8 read as code page 437. Standard input is a pipe
// that holds the bytes after the lead byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tools/setup/setup_port.h"

namespace {

// inputCharacter on `bytes` (the lead byte first); `left` gets what it did
// not read.
int characterOf(const std::string& bytes, std::string& left) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -2;
    int savedInput = dup(STDIN_FILENO);
    if (write(pipeEnds[1], bytes.data() + 1, bytes.size() - 1) != static_cast<ssize_t>(bytes.size() - 1)) return -2;
    close(pipeEnds[1]);
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    int c = inputCharacter(static_cast<uint8_t>(bytes[0]));
    left.clear();
    char b;
    while (read(STDIN_FILENO, &b, 1) == 1) left += b;
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    return c;
}

TEST(SetupPortHost, ReadsAUtf8CharacterAsCodePage437) {
    const struct {
        const char* what;
        std::string bytes;
        int character;  // -1: refused
        std::string left;
    } cases[] = {
        {"ASCII", "a!", 'a', "!"},
        {"two bytes: ä", "\xC3\xA4!", 132, "!"},
        {"three bytes: the box line", "\xE2\x94\x80!", 196, "!"},
        {"no character of code page 437: the euro", "\xE2\x82\xAC!", -1, "!"},
        {"overlong in two bytes (A): no lead byte", "\xC1\x81!", -1, "\x81!"},
        {"overlong in three bytes (A)", "\xE0\x81\x81!", -1, "!"},
        {"a surrogate", "\xED\xA0\x80!", -1, "!"},
        {"cut short: the byte that is no continuation is read", "\xC3" "A!", -1, "!"},
        {"a continuation byte first", "\x80!", -1, "!"},
        {"four bytes, read whole", "\xF0\x9F\x98\x80!", -1, "!"},
    };
    for (const auto& c : cases) {
        std::string left;
        EXPECT_EQ(characterOf(c.bytes, left), c.character) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
    }
}

}  // namespace
