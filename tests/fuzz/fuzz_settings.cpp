// The settings file Vestrik.002 with any content, then the decoding. A size
// that is a multiple of 18 (groups of six 3-byte records) gives the last
// group's texts; any other size ends in the run-time error stop 100. Every
// field holds a value it can hold: attemptLimit 1 to 3, colours 0 to 15,
// texts of at most 2 characters; and each is the one the table of
// recognised texts gives. A length byte above 2 is no recognised text. The
// file is only read, never changed.
#include "src/config/config.h"
#include "tests/fuzz/harness.h"

namespace {

// The record's text, or "unrecognised" for a length byte above 2.
struct RawText {
    bool overlong;
    std::string text;
};

RawText rawText(const uint8_t* record) {
    if (record[0] > 2) return RawText{true, std::string()};
    return RawText{false, std::string(reinterpret_cast<const char*>(record + 1), record[0])};
}

int expectedLimit(const RawText& t) {
    if (!t.overlong && t.text == "1") return 1;
    if (!t.overlong && t.text == "2") return 2;
    return 3;
}

int expectedColour(const RawText& t) {
    if (t.overlong) return 0;
    for (int c = 1; c <= 15; ++c)
        if (t.text == std::to_string(c)) return c;
    return 0;
}

// A kept text: the record's own text, or for an overlong record any text
// that none of the meaningful values matches.
void checkKeptText(const char* field, const ShortString<2>& kept, const RawText& raw,
                   const char* meaningful1, const char* meaningful2) {
    if (kept.length > 2) fuzz::fail("%s holds %d characters", field, kept.length);
    std::string got = fuzz::textOf(kept.view());
    if (!raw.overlong) {
        if (got != raw.text)
            fuzz::fail("%s is %s, the record says %s", field, fuzz::printable(got).c_str(),
                       fuzz::printable(raw.text).c_str());
    } else if (got == meaningful1 || got == meaningful2) {
        fuzz::fail("%s is %s from a record whose length byte is above 2", field, fuzz::printable(got).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch inScratch;
    fuzz::emptyScratchDirectory();
    fuzz::writeFile("Vestrik.002", data, size);
    std::string before(reinterpret_cast<const char*>(data), size);

    fuzz::Outcome o = fuzz::run([] {
        readSettingsFile();
        decodeSettings();
    });

    const size_t groupSize = settingsRecordSize * settingsRecordCount;
    if (size % groupSize != 0) {
        fuzz::expectRuntimeError(o, 100, "settings file that is no whole number of groups of six");
    } else {
        fuzz::expectReturned(o, "whole groups of six settings");
        RawText raw[settingsRecordCount];
        for (int i = 0; i < settingsRecordCount; ++i) {
            if (size == 0) raw[i] = RawText{false, std::string()};
            else raw[i] = rawText(data + size - groupSize + i * settingsRecordSize);
        }
        if (settings.attemptLimit != expectedLimit(raw[0]))
            fuzz::fail("attemptLimit %d, expected %d", settings.attemptLimit, expectedLimit(raw[0]));
        checkKeptText("journalReview", settings.journalReview, raw[1], "2", "3");
        checkKeptText("echoMode", settings.echoMode, raw[2], "1", "2");
        if (settings.bannerColor != expectedColour(raw[3]))
            fuzz::fail("bannerColor %d, expected %d", settings.bannerColor, expectedColour(raw[3]));
        if (settings.promptColor != expectedColour(raw[4]))
            fuzz::fail("promptColor %d, expected %d", settings.promptColor, expectedColour(raw[4]));
        for (int i = 0; i < settingsRecordCount; ++i)
            if (settingsTexts[i].length > 2) fuzz::fail("raw text %d holds %d characters", i + 1, settingsTexts[i].length);
    }

    std::string after;
    if (!fuzz::readFile("Vestrik.002", after) || after != before)
        fuzz::fail("the settings file was changed by reading it");
    return 0;
}
