// vestrik-install: the installer as a Linux program, for a DOS disk given
// as a folder tree (--root DIR) or as an image (--image FILE[@@OFFSET],
// through mtools), with the release's programs from --programs DIR. These
// three options are taken here; the rest of the command line is the
// installer's own (tools/install/installer.cpp). The terminal is given back
// as it was on every way out.
#include <string.h>
#include <unistd.h>

#include "src/base/types.h"
#include "src/control/help.h"
#include "src/platform/host/terminal_modes.h"
#include "src/platform/host/terminal_output.h"
#include "tools/install/installer.h"
#include "tools/install/port_host.h"

namespace {

[[noreturn]] void wrong(const char* why) {
    writeText(STDERR_FILENO, asciiView(why));
    writeText(STDERR_FILENO, TEXT("\nNichts geändert. Hilfe: vestrik-install --help\n"));
    _exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    const char* root = nullptr;
    const char* image = nullptr;
    bool textOnly = false;
    // The installer's own arguments, the program's name first.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--root") == 0 || strcmp(a, "--image") == 0 || strcmp(a, "--programs") == 0) {
            if (i + 1 >= argc) wrong("--root, --image und --programs brauchen einen Namen.");
            const char* value = argv[++i];
            if (a[2] == 'r' && a[3] == 'o') root = value;
            else if (a[2] == 'i') image = value;
            else useReleaseFolder(value);
            continue;
        }
        // The lock's request words (help.h), each shorter than 16 bytes.
        TextView word{reinterpret_cast<const uint8_t*>(a), static_cast<uint16_t>(strnlen(a, 16))};
        textOnly = textOnly || commandRequest(1, &word) != CommandRequest::runLock;
        argv[kept++] = argv[i];
    }
    if (!textOnly) {
        if ((root == nullptr) == (image == nullptr)) wrong("Die DOS-Platte angeben: --root VERZEICHNIS oder --image DATEI[@@OFFSET].");
        if (root != nullptr) {
            if (access(root, F_OK) != 0) wrong("Das Verzeichnis von --root gibt es nicht.");
            useDiskTree(root);
        } else {
            static char file[1100];
            const char* offset = strstr(image, "@@");
            size_t length = offset != nullptr ? static_cast<size_t>(offset - image) : strlen(image);
            if (length >= sizeof file) wrong("Der Name von --image ist zu lang.");
            memcpy(file, image, length);
            file[length] = 0;
            if (!useDiskImage(file, offset != nullptr ? offset + 2 : nullptr))
                wrong("mtools liest das Abbild von --image nicht (fehlt mtools, stimmt der OFFSET?).");
        }
    }
    installerArguments(kept, argv);
    restoreTerminalOnEveryEnd();
    installerMain();
}
