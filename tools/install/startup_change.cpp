// A start-up file replaced step by step behind a mark, and the repair that
// finishes a change cut off (startup_change.h).
#include "tools/install/startup_change.h"

#include "src/crypto/crc32.h"
#include "tools/install/install_port.h"

namespace {

// The steps of a change; each plan runs some of them in this order.
enum class Step : uint8_t {
    writeStandIn,    // CONFIG.SYS := the new text (FDCONFIG.SYS is there)
    raiseFront,      // FDCONFIG.VNW -> FDCONFIG.SYS
    renameAway,      // the target -> <name>.VBK or <name>.VOL
    renameIn,        // <name>.VNW -> the target
    removeStandIn,   // CONFIG.SYS deleted
    restoreStandIn,  // CONFIG.SYS := CONFIG.VSV
    deleteSaved,     // CONFIG.VSV deleted
    dropFront,       // FDCONFIG.SYS deleted
    tidy,            // the old file (unless kept), the backup (when asked), the mark
};

struct PlanSteps {
    uint8_t count;
    Step steps[7];
};

PlanSteps stepsOf(ChangePlan plan) {
    switch (plan) {
    case ChangePlan::replace: return {3, {Step::renameAway, Step::renameIn, Step::tidy}};
    case ChangePlan::create: return {2, {Step::renameIn, Step::tidy}};
    case ChangePlan::standIn:
        return {5, {Step::writeStandIn, Step::renameAway, Step::renameIn, Step::removeStandIn, Step::tidy}};
    case ChangePlan::savedStandIn:
        return {6, {Step::writeStandIn, Step::renameAway, Step::renameIn, Step::restoreStandIn, Step::deleteSaved, Step::tidy}};
    case ChangePlan::front:
        return {5, {Step::raiseFront, Step::renameAway, Step::renameIn, Step::dropFront, Step::tidy}};
    }
    return {0, {}};
}

bool knownPlan(uint8_t p) { return p >= 1 && p <= 5; }

// --- names ------------------------------------------------------------------------

uint16_t textLength(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// Every name a change of `target` uses.
struct Names {
    char target[80];
    char fresh[80];   // <name>.VNW
    char old[80];     // <name>.VBK or <name>.VOL
    char backup[80];  // <name>.VBK
    char standIn[80];
    char saved[80];
    char front[80];
    char frontFresh[80];
    char mark[80];
    char markInWriting[80];
};

void nameAll(const StartupMark& m, Names& n) {
    copyPath(m.target, n.target, sizeof n.target);
    workName(m.target, "VNW", n.fresh, sizeof n.fresh);
    workName(m.target, m.keepOld ? "VBK" : "VOL", n.old, sizeof n.old);
    workName(m.target, "VBK", n.backup, sizeof n.backup);
    uint8_t drive = static_cast<uint8_t>(m.target[0]);
    rootName(drive, "CONFIG.SYS", n.standIn, sizeof n.standIn);
    rootName(drive, "CONFIG.VSV", n.saved, sizeof n.saved);
    rootName(drive, "FDCONFIG.SYS", n.front, sizeof n.front);
    rootName(drive, "FDCONFIG.VNW", n.frontFresh, sizeof n.frontFresh);
    rootName(drive, "VINSTALL.VMK", n.mark, sizeof n.mark);
    rootName(drive, "VINSTALL.VM$", n.markInWriting, sizeof n.markInWriting);
}

uint16_t renameAndFlush(const char* from, const char* to) {
    uint16_t error = diskRename(from, to);
    diskFlush();
    return error;
}

// A file written anew, not emptied: one that a cut left half made (DOS
// wrote its directory entry, with its size and first cluster, but not the
// FAT that gives it the cluster) cannot be emptied, only deleted. Only for
// CONFIG.SYS while FDCONFIG.SYS is there, which the kernel reads instead.
uint16_t writeAnew(const char* path, TextView text) {
    uint16_t error = deleteIfThere(path);
    return error != 0 ? error : diskWriteFile(path, text);
}

uint32_t crcOf(TextView t) { return crc32End(crc32Add(crc32Begin, t.data, t.length)); }

// The file read whole into `text`; false when it cannot be read whole or
// is not the text of that length and CRC-32.
bool readProven(const char* path, uint32_t length, uint32_t crc, StartupText& text) {
    bool whole;
    if (diskReadFile(path, text.bytes, sizeof text.bytes, text.length, whole) != 0 || !whole) return false;
    return text.length == length && crcOf(text.view()) == crc;
}

// --- the mark -----------------------------------------------------------------------

constexpr uint16_t summedMarkBytes = changeMarkBytes - 4;

uint16_t setMark(const StartupMark& m, const Names& n) {
    uint8_t bytes[changeMarkBytes];
    encodeStartupMark(m, bytes);
    uint16_t error = deleteIfThere(n.markInWriting);
    if (error == 0) error = diskWriteFile(n.markInWriting, TextView{bytes, changeMarkBytes});
    if (error == 0) error = renameAndFlush(n.markInWriting, n.mark);
    if (error != 0) deleteIfThere(n.markInWriting);
    return error;
}

bool readMark(const char* path, StartupMark& m) {
    uint8_t bytes[changeMarkBytes + 1];
    uint16_t length;
    bool whole;
    if (diskReadFile(path, bytes, sizeof bytes, length, whole) != 0 || !whole || length != changeMarkBytes) return false;
    return decodeStartupMark(bytes, m);
}

// --- the steps ------------------------------------------------------------------------

// What a run of the steps needs: the names, the mark, and buffers for the
// texts it writes (read from the work files and proven against the mark).
struct Run {
    const StartupMark& mark;
    const Names& names;
    StartupText& fresh;
    StartupText& saved;
};

// 0, the error of the step, or `mismatch` when a text it needs is not the
// one of the mark.
constexpr uint16_t mismatch = 0xFFFF;

uint16_t runStep(Step step, Run& r) {
    const Names& n = r.names;
    switch (step) {
    case Step::writeStandIn:
        if (!readProven(n.fresh, r.mark.newLength, r.mark.newCrc, r.fresh)) return mismatch;
        return writeAnew(n.standIn, r.fresh.view());
    case Step::raiseFront:
        if (!readProven(n.frontFresh, r.mark.newLength, r.mark.newCrc, r.fresh)) return mismatch;
        return renameAndFlush(n.frontFresh, n.front);
    case Step::renameAway: return renameAndFlush(n.target, n.old);
    case Step::renameIn:
        if (!readProven(n.fresh, r.mark.newLength, r.mark.newCrc, r.fresh)) return mismatch;
        return renameAndFlush(n.fresh, n.target);
    case Step::removeStandIn: return deleteStartupFile(n.standIn);
    case Step::restoreStandIn:
        if (!readProven(n.saved, r.mark.savedLength, r.mark.savedCrc, r.saved)) return mismatch;
        return writeAnew(n.standIn, r.saved.view());
    case Step::deleteSaved: return diskDelete(n.saved);
    case Step::dropFront: return deleteStartupFile(n.front);
    case Step::tidy: {
        uint16_t error = r.mark.keepOld ? 0 : deleteIfThere(n.old);
        if (error == 0 && r.mark.dropBackup) error = deleteIfThere(n.backup);
        if (error == 0) error = deleteIfThere(n.markInWriting);
        if (error == 0) error = diskDelete(n.mark);
        diskFlush();
        return error;
    }
    }
    return 0;
}

uint16_t runFrom(uint8_t first, Run& r) {
    PlanSteps plan = stepsOf(r.mark.plan);
    for (uint8_t i = first; i < plan.count; ++i) {
        uint16_t error = runStep(plan.steps[i], r);
        if (error != 0) return error;
    }
    return 0;
}

// Which step of the plan comes next, as the files on the disk show; false
// when they fit no moment of the plan.
bool nextStep(const StartupMark& m, const Names& n, uint8_t& index) {
    bool fresh = pathExists(n.fresh), target = pathExists(n.target);
    Step next;
    switch (m.plan) {
    case ChangePlan::replace:
        next = fresh ? (target ? Step::renameAway : Step::renameIn) : Step::tidy;
        break;
    case ChangePlan::create:
        if (fresh && target) return false;
        next = fresh ? Step::renameIn : Step::tidy;
        break;
    case ChangePlan::standIn:
        next = fresh ? (target ? Step::writeStandIn : Step::renameIn) : pathExists(n.standIn) ? Step::removeStandIn : Step::tidy;
        break;
    case ChangePlan::savedStandIn:
        next = fresh ? (target ? Step::writeStandIn : Step::renameIn) : pathExists(n.saved) ? Step::restoreStandIn : Step::tidy;
        break;
    case ChangePlan::front:
        if (pathExists(n.frontFresh)) next = Step::raiseFront;
        else if (!pathExists(n.front)) next = Step::tidy;
        else next = fresh ? (target ? Step::renameAway : Step::renameIn) : Step::dropFront;
        break;
    default: return false;
    }
    // Once the new file is in place it is the target; before that the old
    // one has left its name only in renameIn's moment.
    if (next == Step::tidy && !target) return false;
    PlanSteps plan = stepsOf(m.plan);
    for (index = 0; index < plan.count; ++index)
        if (plan.steps[index] == next) return true;
    return false;
}

}  // namespace

bool pathExists(const char* path) {
    EntryInfo e;
    diskLookUp(path, e);
    return e.kind != EntryKind::none;
}

uint16_t deleteIfThere(const char* path) {
    if (!pathExists(path)) return 0;
    return diskDelete(path);
}

void copyPath(const char* from, char* out, uint16_t room) {
    uint16_t i = 0;
    for (; from[i] != 0 && i + 1 < room; ++i) out[i] = from[i];
    out[i] = 0;
}

void joinPath(const char* folder, const char* file, char* out, uint16_t room) {
    uint16_t n = 0;
    for (; folder[n] != 0 && n + 1 < room; ++n) out[n] = folder[n];
    if (n > 0 && out[n - 1] != '\\' && n + 1 < room) out[n++] = '\\';
    for (uint16_t i = 0; file[i] != 0 && n + 1 < room; ++i) out[n++] = file[i];
    out[n] = 0;
}

void rootName(uint8_t drive, const char* name, char* out, uint16_t room) {
    char root[4] = {static_cast<char>(drive), ':', '\\', 0};
    joinPath(root, name, out, room);
}

void workName(const char* path, const char* extension, char* out, uint16_t room) {
    copyPath(path, out, room);
    uint16_t n = textLength(out);
    uint16_t dot = n;
    while (dot > 0 && out[dot - 1] != '.' && out[dot - 1] != '\\' && out[dot - 1] != ':') --dot;
    uint16_t at = (dot > 0 && out[dot - 1] == '.') ? dot : static_cast<uint16_t>(n + 1);
    if (at == n + 1 && n + 1 < room) out[n] = '.';
    if (at >= room) return;
    copyPath(extension, out + at, static_cast<uint16_t>(room - at));
}

ChangePlan planFor(const char* target, Dialect dialect) {
    if (!pathExists(target)) return ChangePlan::create;
    if (dialect == Dialect::msdos) return ChangePlan::replace;
    char other[80];
    TextView name = asciiView(target);
    bool fdconfig = name.length >= 12 && sameWord(TextView{name.data + name.length - 12, 12}, "FDCONFIG.SYS");
    rootName(static_cast<uint8_t>(target[0]), fdconfig ? "CONFIG.SYS" : "FDCONFIG.SYS", other, sizeof other);
    if (fdconfig) return pathExists(other) ? ChangePlan::savedStandIn : ChangePlan::standIn;
    return pathExists(other) ? ChangePlan::replace : ChangePlan::front;
}

void encodeStartupMark(const StartupMark& m, uint8_t* bytes) {
    for (uint16_t i = 0; i < changeMarkBytes; ++i) bytes[i] = 0;
    bytes[0] = 'V';
    bytes[1] = 'I';
    bytes[2] = 'M';
    bytes[3] = 1;
    bytes[4] = static_cast<uint8_t>(m.plan);
    bytes[5] = m.keepOld ? 1 : 0;
    bytes[6] = m.dropBackup ? 1 : 0;
    putLittleEndian32(bytes + 7, m.newLength);
    putLittleEndian32(bytes + 11, m.newCrc);
    putLittleEndian32(bytes + 15, m.savedLength);
    putLittleEndian32(bytes + 19, m.savedCrc);
    uint16_t length = textLength(m.target);
    if (length > 79) length = 79;
    bytes[23] = static_cast<uint8_t>(length);
    for (uint16_t i = 0; i < length; ++i) bytes[24 + i] = static_cast<uint8_t>(m.target[i]);
    putLittleEndian32(bytes + summedMarkBytes, crc32End(crc32Add(crc32Begin, bytes, summedMarkBytes)));
}

bool decodeStartupMark(const uint8_t* bytes, StartupMark& m) {
    if (bytes[0] != 'V' || bytes[1] != 'I' || bytes[2] != 'M' || bytes[3] != 1) return false;
    if (littleEndian32(bytes + summedMarkBytes) != crc32End(crc32Add(crc32Begin, bytes, summedMarkBytes))) return false;
    if (!knownPlan(bytes[4]) || bytes[5] > 1 || bytes[6] > 1 || bytes[23] > 79 || bytes[23] < 4) return false;
    m.plan = static_cast<ChangePlan>(bytes[4]);
    m.keepOld = bytes[5] == 1;
    m.dropBackup = bytes[6] == 1;
    m.newLength = littleEndian32(bytes + 7);
    m.newCrc = littleEndian32(bytes + 11);
    m.savedLength = littleEndian32(bytes + 15);
    m.savedCrc = littleEndian32(bytes + 19);
    for (uint8_t i = 0; i < bytes[23]; ++i) m.target[i] = static_cast<char>(bytes[24 + i]);
    m.target[bytes[23]] = 0;
    return m.target[1] == ':' && m.target[2] == '\\';
}

uint16_t changeStartupFile(const ChangeRequest& request, StartupText& text, StartupText& saved) {
    TextView newText = text.view();
    StartupMark m{};
    m.plan = request.plan;
    m.keepOld = request.keepOld;
    m.dropBackup = request.dropBackup;
    copyPath(request.target, m.target, sizeof m.target);
    m.newLength = newText.length;
    m.newCrc = crcOf(newText);
    Names n;
    nameAll(m, n);

    // Before the mark: the work files, written whole; nothing the kernel
    // reads changes.
    uint16_t error = m.keepOld ? 0 : deleteIfThere(n.old);
    if (error == 0) error = diskWriteFile(n.fresh, newText);
    if (error == 0 && m.plan == ChangePlan::front) error = diskWriteFile(n.frontFresh, newText);
    if (error == 0 && m.plan == ChangePlan::savedStandIn) {
        bool whole;
        error = diskReadFile(n.standIn, saved.bytes, sizeof saved.bytes, saved.length, whole);
        if (error == 0 && !whole) error = dosError::readPastEnd;
        m.savedLength = saved.length;
        m.savedCrc = crcOf(saved.view());
        if (error == 0) error = diskWriteFile(n.saved, saved.view());
    }
    if (error == 0) error = setMark(m, n);
    if (error != 0) {
        deleteIfThere(n.fresh);
        deleteIfThere(n.frontFresh);
        deleteIfThere(n.saved);
        return error;
    }
    // From the mark on the change only goes forwards. The texts are read
    // back from their work files, as a repair reads them.
    Run r{m, n, text, saved};
    error = runFrom(0, r);
    return error == mismatch ? dosError::readPastEnd : error;
}

uint16_t deleteStartupFile(const char* target) {
    uint16_t error = diskDelete(target);
    diskFlush();
    return error;
}

uint16_t repairStartupChange(uint8_t drive, bool examineOnly, StartupText& a, StartupText& b, RepairOutcome& outcome,
                             char* target, uint16_t targetRoom) {
    outcome = RepairOutcome::none;
    target[0] = 0;
    char markName[80];
    rootName(drive, "VINSTALL.VMK", markName, sizeof markName);
    if (!pathExists(markName)) {
        // Work files without a mark: a change that never began.
        const char* const leftovers[] = {"VINSTALL.VM$", "FDCONFIG.VNW", "CONFIG.VNW", "CONFIG.VSV"};
        for (const char* name : leftovers) {
            char path[80];
            rootName(drive, name, path, sizeof path);
            if (!pathExists(path)) continue;
            outcome = RepairOutcome::discarded;
            if (examineOnly) continue;
            uint16_t error = diskDelete(path);
            if (error != 0) return error;
        }
        return 0;
    }
    StartupMark m;
    uint8_t index;
    Names n;
    if (!readMark(markName, m)) {
        outcome = RepairOutcome::mismatch;
        return 0;
    }
    copyPath(m.target, target, targetRoom);
    nameAll(m, n);
    if (!nextStep(m, n, index)) {
        outcome = RepairOutcome::mismatch;
        return 0;
    }
    outcome = RepairOutcome::finished;
    if (examineOnly) return 0;
    Run r{m, n, a, b};
    uint16_t error = runFrom(index, r);
    if (error == mismatch) {
        outcome = RepairOutcome::mismatch;
        return 0;
    }
    return error;
}
