// Whole writes and UTF-8 text (terminal_output.h).
#include "src/platform/host/terminal_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

// Writes bytes to a file descriptor until all are out, and turns code page 437 text into UTF-8 for
// it. The text goes through a fixed buffer on the stack, so nothing is allocated.
bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // Waits up to 100 ms for room; the write is tried again either way.
                struct pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

size_t glyphsAsUtf8(const uint8_t* bytes, size_t count, char* out) {
    size_t length = 0;
    for (size_t i = 0; i < count; ++i)
        length += cp437::toUtf8(cp437::glyphOf(bytes[i]), reinterpret_cast<uint8_t*>(out + length));
    return length;
}

void writeText(int fd, TextView text) {
    char buffer[512];
    size_t used = 0;
    for (uint16_t i = 0; i < text.length; ++i) {
        // A glyph takes up to 3 bytes, so the buffer is sent once more than 509 are used.
        if (used + 3 > sizeof buffer) {
            if (!writeAll(fd, buffer, used)) return;
            used = 0;
        }
        uint8_t c = text.data[i];
        if (c == '\r') continue;
        if (c == '\n' || c == '\t') buffer[used++] = static_cast<char>(c);
        else used += glyphsAsUtf8(&c, 1, buffer + used);
    }
    writeAll(fd, buffer, used);
}
