// SCREC.COM, a test helper that is never shipped: runs a program and records
// its text screen as it goes.
//
//   SCREC OUTDIR PROGRAM [ARGUMENTS]      e.g. SCREC C:\SCREC D:\VESTRIK.COM
//
// The recorder hooks INT 21h and INT 10h, runs PROGRAM as a child (DOS EXEC,
// the command tail and the open files, redirected standard input included,
// are inherited), puts the vectors back and ends with the child's exit
// code. Meanwhile it writes the 4000 bytes of the text screen (video memory
// at B800:0000, or B000:0000 in monochrome mode 7) to
// OUTDIR\S0001.BIN, S0002.BIN, ...:
//
//   K  at every key read (INT 21h AH 01h, 06h, 07h, 08h, 0Ah, 0Ch, or a read
//      of handle 0 with AH 3Fh), before DOS sees the call;
//   E  at the end of the program (AH 00h, 31h, 4Ch);
//   C  whenever the screen differs from the last dump at any other DOS call,
//      or at a "set cursor" call of the video BIOS (every screen update of
//      the lock ends with one) while DOS is not busy (InDOS flag 0).
//
// Only the first changeLimit changes get files of their own; after that
// each change overwrites OUTDIR\OVER.BIN, which is renamed to its numbered
// name before the next K or E dump. So a long countdown cannot fill the
// disk, and the last picture before each key read or end is still kept.
//
// Each file: 4000 bytes of cells (character, attribute, row by row), then
// the cursor column and row (0-based), the kind ('K', 'E' or 'C'), the AH of
// the call, the dump's sequence number (16 bits, little-endian) and two
// zero bytes; 4008 bytes in all.
//
// The recorder's own file writes are DOS calls made at the entry of a call
// of the child, when DOS is not inside any call (not re-entered); they run
// with the recorder's own program segment prefix as the current one, so the
// child's handle table is not touched, and the stack that DOS notes in that
// PSP at each call is put back afterwards (DOS returns from the child to the
// recorder through it).
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

extern "C" {
// hooks.S
extern volatile uint8_t recorderBusy;
extern uint16_t recorderOld21[2];
extern uint16_t recorderOld10[2];
extern uint16_t recorderOwnStack[3];
void recorderInt21();
void recorderInt10();
uint32_t recorderInDosAddress();
// Called by the hooks on the recorder's own stack.
void recorderOnDos(uint32_t ax, uint32_t bx);
void recorderOnVideo(uint32_t ax, uint32_t dx);
}

namespace {

constexpr uint16_t cellWords = 80 * 25;
constexpr uint16_t dumpSize = 4008;
constexpr uint16_t changeLimit = 1000;
constexpr uint16_t ownStackBytes = 4096;

uint8_t ownStack[ownStackBytes];

uint8_t dump[dumpSize];          // the picture being written
uint16_t lastCells[cellWords];   // the picture of the last dump
uint16_t sequence;               // dumps so far
uint16_t changes;                // change dumps so far
bool overflowPending;            // OVER.BIN holds a change not yet renamed
uint16_t overflowSequence;

uint16_t inDosSegment, inDosOffset;
uint16_t ownSegment;

char outputDir[80];
uint16_t outputDirLength;
char fileName[100];
char otherName[100];

// The child and how it is run.
char programName[80];
uint8_t childTail[128];  // length byte, text, CR
uint8_t blankFcb[37];
uint16_t execBlock[7];

uint16_t dosCall(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, bool* failed = nullptr) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    intcall(0x21, r);
    if (failed) *failed = r.carry;
    return r.ax;
}

uint16_t near(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// OUTDIR\Snnnn.BIN (or OUTDIR\OVER.BIN when n is 0) into `to`.
void dumpName(char* to, uint16_t n) {
    uint16_t i = 0;
    for (; i < outputDirLength; ++i) to[i] = outputDir[i];
    to[i++] = '\\';
    if (n == 0) {
        for (const char* s = "OVER"; *s; ++s) to[i++] = *s;
    } else {
        to[i++] = 'S';
        uint16_t div = 1000;
        for (int k = 0; k < 4; ++k) {
            to[i++] = static_cast<char>('0' + (n / div) % 10);
            div /= 10;
        }
    }
    for (const char* s = ".BIN"; *s; ++s) to[i++] = *s;
    to[i] = 0;
}

void writeDump(uint16_t n) {
    dumpName(fileName, n);
    RecordFile file;
    if (createRecordFile(file, fileName, dumpSize) != 0) return;
    writeRecord(file, dump);
    closeRecordFile(file);
}

// The numbered name of the change that waits in OVER.BIN.
void settleOverflow() {
    if (!overflowPending) return;
    overflowPending = false;
    dumpName(otherName, 0);
    dumpName(fileName, overflowSequence);
    Registers r{};
    r.ax = 0x5600;  // rename DS:DX to ES:DI
    r.dx = near(otherName);
    r.di = near(fileName);
    intcall(0x21, r);
}

bool screenChanged(const uint16_t* cells) {
    for (uint16_t i = 0; i < cellWords; ++i)
        if (cells[i] != lastCells[i]) return true;
    return false;
}

// Takes a picture; `forced` dumps are written whatever the screen shows.
void record(char kind, uint8_t ah, bool forced, int cursorColumn, int cursorRow) {
    uint16_t* cells = reinterpret_cast<uint16_t*>(dump);
    farCopyWordsIn(cells, textScreenSegment(), 0, cellWords);
    if (!forced && !screenChanged(cells)) return;
    if (sequence == 9999) return;  // no names left
    for (uint16_t i = 0; i < cellWords; ++i) lastCells[i] = cells[i];
    if (cursorColumn < 0) {  // the BIOS's cursor of page 0
        cursorColumn = farRead8(0x0040, 0x0050);
        cursorRow = farRead8(0x0040, 0x0051);
    }
    ++sequence;
    dump[4000] = static_cast<uint8_t>(cursorColumn);
    dump[4001] = static_cast<uint8_t>(cursorRow);
    dump[4002] = static_cast<uint8_t>(kind);
    dump[4003] = ah;
    dump[4004] = static_cast<uint8_t>(sequence & 0xFF);
    dump[4005] = static_cast<uint8_t>(sequence >> 8);
    dump[4006] = 0;
    dump[4007] = 0;

    // The files are written with the recorder's own PSP as the current one.
    // DOS notes the caller's stack in the current PSP at each call (at 2Eh),
    // and returns to us from the child through what our PSP holds there: it
    // is put back afterwards.
    Registers psp{};
    psp.ax = 0x6200;  // BX: the current PSP, the child's
    intcall(0x21, psp);
    uint16_t childPsp = psp.bx;
    uint16_t savedStackOffset = farRead16(ownSegment, 0x2E);
    uint16_t savedStackSegment = farRead16(ownSegment, 0x30);
    dosCall(0x5000, ownSegment);

    if (kind == 'C') {
        ++changes;
        if (changes > changeLimit) {
            writeDump(0);
            overflowPending = true;
            overflowSequence = sequence;
        } else {
            writeDump(sequence);
        }
    } else {
        settleOverflow();
        writeDump(sequence);
    }
    dosCall(0x5000, childPsp);
    farWrite16(ownSegment, 0x2E, savedStackOffset);
    farWrite16(ownSegment, 0x30, savedStackSegment);
}

bool isKeyRead(uint8_t ah, uint16_t bx) {
    switch (ah) {
    case 0x01: case 0x06: case 0x07: case 0x08: case 0x0A: case 0x0C: return true;
    case 0x3F: return bx == 0;
    default: return false;
    }
}

bool isEnd(uint8_t ah) { return ah == 0x00 || ah == 0x31 || ah == 0x4C; }

// --- starting the child ------------------------------------------------------------

uint16_t farVectorOffset(uint8_t v) { return farRead16(0, static_cast<uint16_t>(v * 4)); }
uint16_t farVectorSegment(uint8_t v) { return farRead16(0, static_cast<uint16_t>(v * 4 + 2)); }

void setVector(uint8_t v, uint16_t offset) {
    // DS:DX, DS being our own segment.
    dosCall(static_cast<uint16_t>(0x2500 | v), 0, 0, offset);
}

void restoreVector(uint8_t v, const uint16_t* old) {
    farWrite16(0, static_cast<uint16_t>(v * 4), old[0]);
    farWrite16(0, static_cast<uint16_t>(v * 4 + 2), old[1]);
}

void say(const char* text) {
    uint16_t n = 0;
    while (text[n]) ++n;
    dosCall(0x4000, 2, n, near(text));
}

[[noreturn]] void quit(uint8_t code) {
    dosCall(static_cast<uint16_t>(0x4C00 | code));
    for (;;) {
    }
}

// Words of the command tail: OUTDIR, PROGRAM, and the rest as the child's
// tail (with its leading blank, as DOS gives it).
void parseCommandTail() {
    uint8_t length = farRead8(ownSegment, 0x80);
    char tail[128];
    for (uint16_t i = 0; i < length && i < 127; ++i) tail[i] = static_cast<char>(farRead8(ownSegment, 0x81 + i));
    uint16_t end = length < 127 ? length : 127;
    uint16_t i = 0;
    auto word = [&](char* to, uint16_t capacity) -> uint16_t {
        while (i < end && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        uint16_t n = 0;
        while (i < end && tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') {
            if (n + 1 < capacity) to[n++] = tail[i];
            ++i;
        }
        to[n] = 0;
        return n;
    };
    outputDirLength = word(outputDir, 60);
    word(programName, sizeof programName);
    uint16_t n = 0;
    while (i < end && tail[i] != '\r' && n < 125) childTail[1 + n++] = static_cast<uint8_t>(tail[i++]);
    childTail[0] = static_cast<uint8_t>(n);
    childTail[1 + n] = '\r';
}

}  // namespace

extern "C" void recorderOnDos(uint32_t ax, uint32_t bx) {
    uint8_t ah = static_cast<uint8_t>(ax >> 8);
    if (isKeyRead(ah, static_cast<uint16_t>(bx))) record('K', ah, true, -1, -1);
    else if (isEnd(ah)) record('E', ah, true, -1, -1);
    else record('C', ah, false, -1, -1);
}

extern "C" void recorderOnVideo(uint32_t ax, uint32_t dx) {
    if (farRead8(inDosSegment, inDosOffset) != 0) return;  // DOS is busy: no DOS calls now
    (void)ax;
    record('C', 0x02, false, static_cast<int>(dx & 0xFF), static_cast<int>((dx >> 8) & 0xFF));
}

extern "C" [[noreturn]] void comMain() {
    ownSegment = programSegment();
    parseCommandTail();
    if (outputDirLength == 0 || programName[0] == 0) {
        say("Aufruf: SCREC AUSGABEVERZEICHNIS PROGRAMM [ARGUMENTE]\r\n");
        quit(1);
    }
    dosCall(0x3900, 0, 0, near(outputDir));  // may exist already

    // Keep the first 64 KiB (our whole segment), give the rest to the child.
    Registers shrink{};
    shrink.ax = 0x4A00;
    shrink.bx = 0x1000;
    intcall(0x21, shrink);

    uint32_t inDos = recorderInDosAddress();
    inDosSegment = static_cast<uint16_t>(inDos >> 16);
    inDosOffset = static_cast<uint16_t>(inDos & 0xFFFF);

    farCopyWordsIn(lastCells, textScreenSegment(), 0, cellWords);  // the screen as found is no change

    uint32_t top = reinterpret_cast<uintptr_t>(ownStack + ownStackBytes);
    recorderOwnStack[0] = static_cast<uint16_t>(top & 0xFFFF);
    recorderOwnStack[1] = 0;
    recorderOwnStack[2] = ownSegment;

    execBlock[0] = 0;  // a copy of our environment
    execBlock[1] = near(childTail);
    execBlock[2] = ownSegment;
    execBlock[3] = near(blankFcb);
    execBlock[4] = ownSegment;
    execBlock[5] = near(blankFcb);
    execBlock[6] = ownSegment;

    recorderOld21[0] = farVectorOffset(0x21);
    recorderOld21[1] = farVectorSegment(0x21);
    recorderOld10[0] = farVectorOffset(0x10);
    recorderOld10[1] = farVectorSegment(0x10);
    setVector(0x10, near(reinterpret_cast<const void*>(&recorderInt10)));
    setVector(0x21, near(reinterpret_cast<const void*>(&recorderInt21)));

    Registers exec{};
    exec.ax = 0x4B00;  // load and run DS:DX with the block at ES:BX
    exec.dx = near(programName);
    exec.bx = near(execBlock);
    intcall(0x21, exec);
    bool execFailed = exec.carry;
    uint16_t execError = exec.ax;

    // The old handlers back in place (directly: our INT 21h hook must not
    // see its own removal).
    restoreVector(0x21, recorderOld21);
    restoreVector(0x10, recorderOld10);

    if (execFailed) {
        say("SCREC: Programm nicht gestartet\r\n");
        quit(static_cast<uint8_t>(execError == 0 ? 255 : execError));
    }
    uint16_t code = dosCall(0x4D00);  // AL: the child's exit code
    quit(static_cast<uint8_t>(code & 0xFF));
}
