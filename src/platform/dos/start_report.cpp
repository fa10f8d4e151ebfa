// The start program's report and its word, both sides.
#include "src/platform/dos/start_report.h"

#include <stddef.h>

#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"

namespace {

constexpr uint8_t prefix[8] = {'@', 'V', 'S', 'T', 'A', 'R', 'T', ':'};
constexpr uint16_t tokenOffset = 0, answerOffset = 4, endOffset = 8;  // within StartReport
static_assert(offsetof(StartReport, token) == tokenOffset && offsetof(StartReport, answer) == answerOffset &&
              offsetof(StartReport, end) == endOffset && offsetof(StartReport, code) == endOffset + 1);

uint8_t* putHex(uint8_t* to, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) *to++ = hexDigit(value >> (4 * i));
    return to;
}

// `digits` upper-case hexadecimal digits at `from`; false for anything else.
bool takeHex(const uint8_t* from, int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        uint8_t c = from[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        value = value << 4 | d;
    }
    return true;
}

// The report the accepted word named.
bool accepted;
uint16_t reportSegment, reportOffset;
uint32_t acceptedToken;

}  // namespace

void makeStartWord(const StartReport& report, uint32_t token, uint8_t* word) {
    for (uint8_t c : prefix) *word++ = c;
    word = putHex(word, programSegment(), 4);
    *word++ = ':';
    word = putHex(word, nearAddress(&report), 4);
    *word++ = ':';
    putHex(word, token, 8);
}

bool lockAnswered(const StartReport& report, RunEnd& end, uint8_t& code) {
    if (report.answer != ~report.token || report.end == 0) return false;
    end = static_cast<RunEnd>(report.end);
    code = report.code;
    return true;
}

bool acceptStartWord(TextView word) {
    if (word.length != startWordLength) return false;
    for (uint16_t i = 0; i < sizeof prefix; ++i)
        if (word.data[i] != prefix[i]) return false;
    uint32_t segment, offset, token;
    if (!takeHex(word.data + 8, 4, segment) || word.data[12] != ':' || !takeHex(word.data + 13, 4, offset) ||
        word.data[17] != ':' || !takeHex(word.data + 18, 8, token))
        return false;
    if (offset > 0xFFFF - sizeof(StartReport)) return false;
    if (farRead32(static_cast<uint16_t>(segment), static_cast<uint16_t>(offset + tokenOffset)) != token) return false;
    reportSegment = static_cast<uint16_t>(segment);
    reportOffset = static_cast<uint16_t>(offset);
    acceptedToken = token;
    accepted = true;
    return true;
}

void reportRunEnd(RunEnd end, uint8_t code) {
    if (!accepted) return;
    farWrite16(reportSegment, static_cast<uint16_t>(reportOffset + endOffset),
               static_cast<uint16_t>(static_cast<uint8_t>(end) | code << 8));
    uint32_t answer = ~acceptedToken;
    farWrite16(reportSegment, static_cast<uint16_t>(reportOffset + answerOffset), static_cast<uint16_t>(answer));
    farWrite16(reportSegment, static_cast<uint16_t>(reportOffset + answerOffset + 2),
               static_cast<uint16_t>(answer >> 16));
}
