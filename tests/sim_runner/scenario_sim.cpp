// vestrik-scenario-sim: runs the whole lock on the simulated machine for an
// end-to-end scenario, and records its screen the way SCREC.COM does on
// DOS, so that the scenario runner compares the two (and the host) alike.
//
//   vestrik-scenario-sim --dir DIR --keys FILE --out OUTDIR
//                        [--clock "YYYY-MM-DD hh:mm:ss"] [--path VALUE]
//
// The program runs in DIR (its files are the installation and are left as
// the run leaves them), reads its keys from the bytes of FILE, starts its
// virtual clock at the given time (default 1996-06-05 08:05:00), and sees
// PATH set to VALUE (unset without --path). OUTDIR receives:
//
//   S0001.BIN, S0002.BIN, ...  a picture at every key read (kind 'K'), at
//       every delay, clock reading or beep after which the screen differs
//       from the last picture ('C'), and at the end ('E'): 4000 bytes of
//       cells (character, attribute), then cursor column and row (0-based),
//       the kind, 0, the sequence number (16 bits, little-endian), 0, 0.
//   END.TXT  one line: "exit N", "restart" or "keys-exhausted", then a
//       line "elapsed-ms N" with the virtual time the run took.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/platform/console.h"
#include "tests/sim_runner/simulated_run.h"

namespace {

struct Options {
    std::string dir, keys, out, clock = "1996-06-05 08:05:00", path;
    bool pathSet = false;
};

[[noreturn]] void usage(const char* why) {
    fprintf(stderr, "vestrik-scenario-sim: %s\n", why);
    fprintf(stderr,
            "usage: vestrik-scenario-sim --dir DIR --keys FILE --out OUTDIR "
            "[--clock \"YYYY-MM-DD hh:mm:ss\"] [--path VALUE]\n");
    exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) usage(("missing value after " + a).c_str());
        std::string v = argv[++i];
        if (a == "--dir") o.dir = v;
        else if (a == "--keys") o.keys = v;
        else if (a == "--out") o.out = v;
        else if (a == "--clock") o.clock = v;
        else if (a == "--path") { o.path = v; o.pathSet = true; }
        else usage(("unknown option " + a).c_str());
    }
    if (o.dir.empty() || o.keys.empty() || o.out.empty()) usage("--dir, --keys and --out are needed");
    return o;
}

std::string absolute(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) usage("no current directory");
    return std::string(cwd) + "/" + p;
}

class Recorder {
public:
    explicit Recorder(std::string out) : out_(std::move(out)), last_(80 * 25, 0xFFFF) {}

    void take(char kind, bool forced) {
        const uint16_t* cells = screenCells();
        bool changed = false;
        for (int i = 0; i < 80 * 25; ++i)
            if (cells[i] != last_[i]) { changed = true; break; }
        if (!forced && !changed) return;
        for (int i = 0; i < 80 * 25; ++i) last_[i] = cells[i];
        ++sequence_;
        std::string bytes(4008, '\0');
        for (int i = 0; i < 80 * 25; ++i) {
            bytes[2 * i] = static_cast<char>(cells[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(cells[i] >> 8);
        }
        bytes[4000] = static_cast<char>(cursorColumn() - 1);
        bytes[4001] = static_cast<char>(cursorRow() - 1);
        bytes[4002] = kind;
        bytes[4004] = static_cast<char>(sequence_ & 0xFF);
        bytes[4005] = static_cast<char>(sequence_ >> 8);
        char name[32];
        snprintf(name, sizeof name, "/S%04u.BIN", sequence_);
        std::ofstream f(out_ + name, std::ios::binary | std::ios::trunc);
        f << bytes;
    }

    // The initial screen counts as the last picture (no change yet).
    void startFrom(const uint16_t* cells) {
        for (int i = 0; i < 80 * 25; ++i) last_[i] = cells[i];
    }

private:
    std::string out_;
    std::vector<uint16_t> last_;
    unsigned sequence_ = 0;
};

bool parseClock(const std::string& text, int v[6]) {
    return sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    std::string out = absolute(o.out);
    std::ifstream keyFile(o.keys, std::ios::binary);
    if (!keyFile) usage(("cannot read " + o.keys).c_str());
    std::stringstream keyBytes;
    keyBytes << keyFile.rdbuf();
    int c[6];
    if (!parseClock(o.clock, c)) usage("the clock is \"YYYY-MM-DD hh:mm:ss\"");
    if (chdir(o.dir.c_str()) != 0) usage(("cannot enter " + o.dir).c_str());
    if (o.pathSet) setenv("PATH", o.path.c_str(), 1);
    else unsetenv("PATH");

    sim::reset();
    sim::setClock(c[0], c[1], c[2], c[3], c[4], c[5]);
    sim::pushKeys(keyBytes.str());

    // The simulated machine starts with a blank light grey screen; that is
    // the picture before the first change.
    std::vector<uint16_t> blank(80 * 25, static_cast<uint16_t>(' ' | (7 << 8)));
    Recorder recorder(out);
    recorder.startFrom(blank.data());
    sim::setObserver([&](sim::Event e, uint32_t) {
        if (e == sim::Event::KeyRead) recorder.take('K', true);
        else recorder.take('C', false);
    });

    sim::ProgramEnded ended = sim::runProgram();
    sim::setObserver(nullptr);
    recorder.take('E', true);

    std::ofstream end(out + "/END.TXT", std::ios::trunc);
    switch (ended.ending) {
    case sim::Ending::Exit: end << "exit " << ended.code << "\n"; break;
    case sim::Ending::ColdRestart: end << "restart\n"; break;
    case sim::Ending::KeysExhausted: end << "keys-exhausted\n"; break;
    }
    end << "elapsed-ms " << sim::elapsedMs() << "\n";
    return 0;
}
