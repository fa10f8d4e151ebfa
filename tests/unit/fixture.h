// Shared test fixture: every test runs in a fresh scratch directory on a
// fresh simulated machine, with helpers for whole files and whole screens.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>

#include "src/control/main_flow.h"
#include "src/platform/console.h"
#include "src/platform/host/file_faults.h"
#include "src/platform/system.h"
#include "tests/sim_runner/simulated_run.h"

namespace fixture {

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file of `size` bytes that ends in `tail`, zeros before it, stored
// sparse: a 100 MB file costs no disk space and no time to write.
inline bool writeHugeFile(const std::string& name, uint64_t size, const std::string& tail) {
    writeFile(name, "");
    if (::truncate(name.c_str(), static_cast<off_t>(size - tail.size())) != 0) return false;
    std::ofstream out(name, std::ios::binary | std::ios::app);
    out << tail;
    return static_cast<bool>(out);
}

// The files of the current directory (the test's scratch directory): name
// -> bytes; and the directory emptied and laid out as `files`.
using Files = std::map<std::string, std::string>;
inline Files filesHere() {
    Files f;
    for (const auto& e : std::filesystem::directory_iterator("."))
        f[e.path().filename().string()] = readFile(e.path().filename().string());
    return f;
}
inline void layOutFiles(const Files& files) {
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    for (const auto& f : files) writeFile(f.first, f.second);
}

inline bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

// A string's bytes as a TextView.
inline TextView viewOf(const std::string& s) {
    return TextView{reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size())};
}

// Bytes from a list of numbers.
inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// A record holding a length-prefixed text: length byte, text, padding to
// `capacity` characters.
inline std::string record(const std::string& text, size_t capacity, char pad = 0) {
    std::string r(1, static_cast<char>(text.size()));
    r += text;
    r.resize(capacity + 1, pad);
    return r;
}

// UTF-8 → CP437 for expected texts.
std::string cp437(const std::string& utf8);

// One screen as 25 rows of 80 (character, attribute) pairs.
struct Screen {
    uint8_t ch[25][80];
    uint8_t attr[25][80];
};

inline Screen captureScreen() {
    Screen s;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            s.ch[r - 1][c - 1] = sim::charAt(c, r);
            s.attr[r - 1][c - 1] = sim::attrAt(c, r);
        }
    return s;
}

// An expected screen: everything one character in one attribute, then
// painted with texts and runs.
struct ExpectedScreen {
    Screen s;
    explicit ExpectedScreen(uint8_t attribute = 0x07, uint8_t fillChar = ' ') {
        for (auto& row : s.ch)
            for (auto& c : row) c = fillChar;
        for (auto& row : s.attr)
            for (auto& a : row) a = attribute;
    }
    // Text (UTF-8) from column, row (1-based) in the given attribute.
    ExpectedScreen& text(int column, int row, const std::string& utf8, uint8_t attribute) {
        std::string b = cp437(utf8);
        for (size_t i = 0; i < b.size(); ++i) {
            s.ch[row - 1][column - 1 + i] = static_cast<uint8_t>(b[i]);
            s.attr[row - 1][column - 1 + i] = attribute;
        }
        return *this;
    }
    ExpectedScreen& fill(int column, int row, int count, uint8_t c, uint8_t attribute) {
        for (int i = 0; i < count; ++i) {
            s.ch[row - 1][column - 1 + i] = c;
            s.attr[row - 1][column - 1 + i] = attribute;
        }
        return *this;
    }
    operator const Screen&() const { return s; }
};

// Empty when equal; otherwise the differing rows, readable.
std::string screenDiff(const Screen& expected, const Screen& actual);

inline ::testing::AssertionResult screensEqual(const char*, const char*, const Screen& expected,
                                               const Screen& actual) {
    std::string diff = screenDiff(expected, actual);
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

// Whole-screen comparison; further context can be streamed with <<.
#define EXPECT_SCREEN(expected, actual) \
    EXPECT_PRED_FORMAT2(::fixture::screensEqual, static_cast<const ::fixture::Screen&>(expected), actual)

// Each test in a scratch directory on a reset simulated machine.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vestrik-test-XXXXXX";
        char* dir = mkdtemp(tmpl);
        ASSERT_NE(dir, nullptr);
        scratch = dir;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(chdir(dir), 0);
        sim::reset();
        fileFaults::clear();
        clearProgramState();
    }
    void TearDown() override {
        fileFaults::clear();
        (void)!chdir(previous.c_str());
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    std::string scratch;
    std::string previous;
};

// SimTest with the console started, and a way to run a piece of system code
// that may end the program.
class ConsoleTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        consoleStart(stopForWantOfKeys);
    }
    // Runs body; -1 when it returned, else the exit status it ended with.
    int run(const std::function<void()>& body) {
        sim::ProgramEnded ended{};
        if (sim::runUntilEnd(body, ended)) return -1;
        return ended.code;
    }
};

// The password code of a sequence of keys (CP437 bytes), by the key table.
std::string passwordCodeOf(const std::string& keys);

}  // namespace fixture
