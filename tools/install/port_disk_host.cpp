// vestrik-install's disk on Linux: the calls of install_port.h on DOS paths
// of the boot drive, as a folder tree or as an image.
//
// A tree: "C:\VESTRIK\VSTART.COM" is root/VESTRIK/VSTART.COM, each folder
// of the path matched in any letter case (the system's file services match
// the last part so, and so do DOS file systems); the files go through the
// system's file services. An image: every call is one mtools command on the
// image (mtype, mcopy, mren, mdel, mmd, mdir, mattrib, minfo), and the
// installation's directory is copied out into a scratch folder while the
// lock's readers look at it. A rename never replaces a file in either.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/install/install_port.h"
#include "tools/install/port_files.h"
#include "tools/install/port_host.h"

extern char** environ;

namespace {

char treeRoot[1024];
char imageDrive[1100];  // "IMAGE@@OFFSET" as mtools takes it
bool onImage;
uint8_t driveLetter = 'C';
char releaseFolder[1024];
char scratch[1100];  // the installation's directory copied out of an image
char enteredFrom[1024];

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

void append(char* to, size_t room, const char* text) {
    size_t n = strlen(to);
    while (*text != 0 && n + 1 < room) to[n++] = *text++;
    to[n] = 0;
}

// The parts of a DOS path after "X:\", or nullptr for a path of another
// drive (or none).
const char* insideDrive(const char* path) {
    if (path[0] == 0 || upper(static_cast<uint8_t>(path[0])) != driveLetter || path[1] != ':' || path[2] != '\\')
        return nullptr;
    return path + 3;
}

// --- the tree --------------------------------------------------------------------

// The folder `name` within `folder`, in the spelling it has there (any
// letter case), appended to `out`.
void appendMatching(char* out, size_t room, const char* name, size_t length) {
    char wanted[256];
    if (length >= sizeof wanted) length = sizeof wanted - 1;
    memcpy(wanted, name, length);
    wanted[length] = 0;
    DIR* dir = opendir(out);
    const char* found = wanted;
    char spelled[256];
    if (dir != nullptr) {
        while (struct dirent* entry = readdir(dir)) {
            if (strlen(entry->d_name) != length) continue;
            size_t i = 0;
            while (i < length && upper(static_cast<uint8_t>(entry->d_name[i])) == upper(static_cast<uint8_t>(wanted[i])))
                ++i;
            if (i < length) continue;
            memcpy(spelled, entry->d_name, length + 1);
            found = spelled;
            if (strcmp(entry->d_name, wanted) == 0) break;
        }
        closedir(dir);
    }
    append(out, room, "/");
    append(out, room, found);
}

// The tree's name of a DOS path; false for another drive.
bool treePath(const char* path, char* out, size_t room) {
    const char* inside = insideDrive(path);
    if (inside == nullptr) return false;
    out[0] = 0;
    append(out, room, treeRoot);
    while (*inside != 0) {
        const char* end = inside;
        while (*end != 0 && *end != '\\') ++end;
        if (*end == 0) {
            // The last part: the system's file services match its case.
            append(out, room, "/");
            append(out, room, inside);
            break;
        }
        appendMatching(out, room, inside, static_cast<size_t>(end - inside));
        inside = end + 1;
    }
    return true;
}

// --- the image ---------------------------------------------------------------------

// mtools' name of a DOS path: "::/VESTRIK/VSTART.COM"; false for another drive.
bool imagePath(const char* path, char* out, size_t room) {
    const char* inside = insideDrive(path);
    if (inside == nullptr) return false;
    out[0] = 0;
    append(out, room, "::/");
    size_t n = strlen(out);
    for (; *inside != 0 && n + 1 < room; ++inside) out[n++] = *inside == '\\' ? '/' : *inside;
    out[n] = 0;
    return true;
}

// Runs an mtools command on the image with `arguments` (after "-i IMAGE"),
// its standard output into `output` (up to `room` bytes, `got` of them);
// its exit status, or -1 when it could not run.
int mtools(const char* command, const char* const* arguments, int count, char* output, size_t room, size_t& got) {
    const char* argv[16];
    int n = 0;
    argv[n++] = command;
    argv[n++] = "-i";
    argv[n++] = imageDrive;
    for (int i = 0; i < count && n < 15; ++i) argv[n++] = arguments[i];
    argv[n] = nullptr;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int spawned = posix_spawnp(&child, command, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    got = 0;
    for (;;) {
        char block[4096];
        ssize_t r = read(pipeEnds[0], block, sizeof block);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        size_t take = static_cast<size_t>(r);
        if (output != nullptr && got < room) {
            size_t fits = room - got < take ? room - got : take;
            memcpy(output + got, block, fits);
        }
        got += take;
    }
    close(pipeEnds[0]);
    if (spawned != 0) return -1;
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int mtools(const char* command, const char* const* arguments, int count) {
    size_t got;
    return mtools(command, arguments, count, nullptr, 0, got);
}

// What mdir says of the entry `name` in the directory `folder` ("::/VESTRIK/").
void imageEntry(const char* folder, const char* name, EntryInfo& info) {
    info = EntryInfo{EntryKind::none, 0, 0};
    static char listing[65536];
    size_t got;
    const char* arguments[] = {"-a", folder};
    if (mtools("mdir", arguments, 2, listing, sizeof listing - 1, got) != 0) return;
    if (got > sizeof listing - 1) got = sizeof listing - 1;
    listing[got] = 0;
    // "NAME     EXT      SIZE date time": 8 letters, a blank, 3 letters.
    char base[9] = {}, extension[4] = {};
    const char* dot = strchr(name, '.');
    size_t baseLength = dot ? static_cast<size_t>(dot - name) : strlen(name);
    if (baseLength > 8 || (dot && strlen(dot + 1) > 3)) return;
    for (size_t i = 0; i < baseLength; ++i) base[i] = static_cast<char>(upper(static_cast<uint8_t>(name[i])));
    for (size_t i = 0; dot && dot[1 + i]; ++i) extension[i] = static_cast<char>(upper(static_cast<uint8_t>(dot[1 + i])));
    for (char* line = listing; *line != 0;) {
        char* end = strchr(line, '\n');
        if (end != nullptr) *end = 0;
        if (strlen(line) > 13) {
            char lineBase[9] = {}, lineExtension[4] = {};
            size_t b = 0, e = 0;
            for (size_t i = 0; i < 8 && line[i] != ' '; ++i) lineBase[b++] = line[i];
            for (size_t i = 9; i < 12 && line[i] != ' '; ++i) lineExtension[e++] = line[i];
            if (strcmp(lineBase, base) == 0 && strcmp(lineExtension, extension) == 0) {
                const char* rest = line + 12;
                while (*rest == ' ') ++rest;
                if (strncmp(rest, "<DIR>", 5) == 0) {
                    info.kind = EntryKind::other;
                } else {
                    info.kind = EntryKind::file;
                    info.size = static_cast<uint32_t>(strtoul(rest, nullptr, 10));
                }
                return;
            }
        }
        if (end == nullptr) break;
        line = end + 1;
    }
}

// What lies under a DOS path on the image (mdir), with a file's attributes
// (mattrib) unless `attributes` is false.
void imageLookUp(const char* path, EntryInfo& info, bool attributes = true) {
    info = EntryInfo{EntryKind::none, 0, 0};
    char name[1024];
    if (!imagePath(path, name, sizeof name)) return;
    char* last = strrchr(name, '/');
    if (last == nullptr || last[1] == 0) {
        info.kind = EntryKind::other;  // the root
        return;
    }
    char folder[1024];
    memcpy(folder, name, static_cast<size_t>(last - name) + 1);
    folder[last - name + 1] = 0;
    imageEntry(folder, last + 1, info);
    if (info.kind != EntryKind::file || !attributes) return;
    char shown[1200];
    size_t got;
    const char* arguments[] = {name};
    if (mtools("mattrib", arguments, 1, shown, sizeof shown - 1, got) != 0) return;
    shown[got < sizeof shown - 1 ? got : sizeof shown - 1] = 0;
    char* at = strstr(shown, "::/");
    for (char* c = shown; c != at && *c != 0; ++c) {
        if (*c == 'R') info.attributes |= fileAttribute::readOnly;
        if (*c == 'H') info.attributes |= fileAttribute::hidden;
        if (*c == 'S') info.attributes |= fileAttribute::system;
        if (*c == 'A') info.attributes |= fileAttribute::archive;
    }
}

// The template of a scratch file's or folder's name, for mkstemp or mkdtemp.
void scratchTemplate(char* name, size_t room) {
    const char* folder = getenv("TMPDIR");
    name[0] = 0;
    append(name, room, folder != nullptr && folder[0] != 0 ? folder : "/tmp");
    append(name, room, "/vestrik-install-XXXXXX");
}

// A scratch file holding `bytes`, for mcopy; its name into `name`.
bool scratchFile(TextView bytes, char* name, size_t room) {
    scratchTemplate(name, room);
    int fd = mkstemp(name);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.length) {
        ssize_t w = write(fd, bytes.data + done, bytes.length - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            close(fd);
            unlink(name);
            return false;
        }
        done += static_cast<size_t>(w);
    }
    close(fd);
    return true;
}

uint16_t imageCopyIn(const char* native, const char* path) {
    char target[1024];
    if (!imagePath(path, target, sizeof target)) return dosError::invalidDrive;
    const char* arguments[] = {"-o", native, target};
    return mtools("mcopy", arguments, 3) == 0 ? 0 : dosError::accessDenied;
}

}  // namespace

// --- port_host.h ----------------------------------------------------------------------

void useDiskTree(const char* root) {
    treeRoot[0] = 0;
    append(treeRoot, sizeof treeRoot, root);
    size_t n = strlen(treeRoot);
    while (n > 1 && treeRoot[n - 1] == '/') treeRoot[--n] = 0;
    onImage = false;
}

bool useDiskImage(const char* image, const char* offset) {
    imageDrive[0] = 0;
    append(imageDrive, sizeof imageDrive, image);
    if (offset != nullptr && offset[0] != 0) {
        append(imageDrive, sizeof imageDrive, "@@");
        append(imageDrive, sizeof imageDrive, offset);
    }
    onImage = true;
    // No check of the geometry against a drive table, no questions, and
    // 8.3 names as DOS writes them.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    setenv("MTOOLS_NO_VFAT", "1", 1);
    const char* arguments[] = {"::"};
    return mtools("minfo", arguments, 1) == 0;
}

void setBootDriveLetter(uint8_t letter) { driveLetter = upper(letter); }

void useReleaseFolder(const char* folder) {
    releaseFolder[0] = 0;
    append(releaseFolder, sizeof releaseFolder, folder);
}

// --- install_port.h: the disk -------------------------------------------------------------

void diskLookUp(const char* path, EntryInfo& info) {
    if (onImage) return imageLookUp(path, info);
    char native[2048];
    info = EntryInfo{EntryKind::none, 0, 0};
    if (treePath(path, native, sizeof native)) lookUpEntry(native, info);
}

uint16_t diskReadFile(const char* path, uint8_t* buffer, uint16_t room, uint16_t& length, bool& whole) {
    length = 0;
    whole = false;
    if (onImage) {
        char name[1024];
        if (!imagePath(path, name, sizeof name)) return dosError::invalidDrive;
        EntryInfo e;
        imageLookUp(path, e, false);
        if (e.kind == EntryKind::none) return dosError::fileNotFound;
        if (e.kind != EntryKind::file) return dosError::accessDenied;
        size_t got;
        const char* arguments[] = {name};
        if (mtools("mtype", arguments, 1, reinterpret_cast<char*>(buffer), room, got) != 0) return dosError::readFault;
        whole = got <= room;
        length = static_cast<uint16_t>(whole ? got : room);
        return 0;
    }
    char native[2048];
    if (!treePath(path, native, sizeof native)) return dosError::invalidDrive;
    return readWholeFile(native, buffer, room, length, whole);
}

uint16_t diskWriteFile(const char* path, TextView bytes) {
    if (onImage) {
        char source[1100];
        if (!scratchFile(bytes, source, sizeof source)) return dosError::writeFault;
        uint16_t error = imageCopyIn(source, path);
        unlink(source);
        return error;
    }
    char native[2048];
    if (!treePath(path, native, sizeof native)) return dosError::invalidDrive;
    return writeWholeFile(native, bytes);
}

uint16_t diskRename(const char* from, const char* to) {
    EntryInfo taken;
    diskLookUp(to, taken);
    if (taken.kind != EntryKind::none) return dosError::accessDenied;
    if (onImage) {
        char a[1024], b[1024];
        if (!imagePath(from, a, sizeof a) || !imagePath(to, b, sizeof b)) return dosError::invalidDrive;
        const char* arguments[] = {a, b};
        return mtools("mren", arguments, 2) == 0 ? 0 : dosError::fileNotFound;
    }
    char a[2048], b[2048];
    if (!treePath(from, a, sizeof a) || !treePath(to, b, sizeof b)) return dosError::invalidDrive;
    return renameFile(a, b);
}

uint16_t diskDelete(const char* path) {
    if (onImage) {
        char name[1024];
        if (!imagePath(path, name, sizeof name)) return dosError::invalidDrive;
        const char* arguments[] = {name};
        return mtools("mdel", arguments, 1) == 0 ? 0 : dosError::fileNotFound;
    }
    char native[2048];
    if (!treePath(path, native, sizeof native)) return dosError::invalidDrive;
    return deleteFile(native);
}

void diskFlush() {
    if (onImage) return;  // each mtools command ends with the image written
    int fd = open(treeRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

uint16_t diskMakeDirectory(const char* path) {
    if (onImage) {
        char name[1024];
        if (!imagePath(path, name, sizeof name)) return dosError::invalidDrive;
        const char* arguments[] = {name};
        return mtools("mmd", arguments, 1) == 0 ? 0 : dosError::accessDenied;
    }
    char native[2048];
    if (!treePath(path, native, sizeof native)) return dosError::invalidDrive;
    if (mkdir(native, 0777) == 0) return 0;
    return errno == ENOENT ? dosError::pathNotFound : dosError::accessDenied;
}

uint16_t diskFreeSpace(uint8_t drive, uint32_t& freeBytes, uint32_t& clusterBytes) {
    freeBytes = 0;
    clusterBytes = 0;
    if (upper(drive) != driveLetter) return dosError::invalidDrive;
    if (onImage) {
        static char listing[65536];
        size_t got;
        const char* root[] = {"::/"};
        if (mtools("mdir", root, 1, listing, sizeof listing - 1, got) != 0) return dosError::readFault;
        listing[got < sizeof listing - 1 ? got : sizeof listing - 1] = 0;
        char* free = strstr(listing, " bytes free");
        if (free == nullptr) return dosError::readFault;
        char* start = free;
        while (start > listing && ((start[-1] >= '0' && start[-1] <= '9') || start[-1] == ' ')) --start;
        uint64_t bytes = 0;
        for (char* c = start; c < free; ++c)
            if (*c >= '0' && *c <= '9') bytes = bytes * 10 + static_cast<uint64_t>(*c - '0');
        freeBytes = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
        static char info[16384];
        const char* drive[] = {"::"};
        if (mtools("minfo", drive, 1, info, sizeof info - 1, got) != 0) return dosError::readFault;
        info[got < sizeof info - 1 ? got : sizeof info - 1] = 0;
        const char* sectorSize = strstr(info, "sector size: ");
        const char* clusterSize = strstr(info, "cluster size: ");
        if (sectorSize == nullptr || clusterSize == nullptr) return dosError::readFault;
        clusterBytes = static_cast<uint32_t>(strtoul(sectorSize + 13, nullptr, 10) * strtoul(clusterSize + 14, nullptr, 10));
        return 0;
    }
    struct statvfs fs;
    if (statvfs(treeRoot, &fs) != 0) return dosError::readFault;
    uint64_t bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    freeBytes = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    clusterBytes = static_cast<uint32_t>(fs.f_bsize);
    return 0;
}

uint16_t diskCopyIn(const char* native, const char* path, uint8_t* block, uint16_t room) {
    if (onImage) return imageCopyIn(native, path);
    char target[2048];
    if (!treePath(path, target, sizeof target)) return dosError::invalidDrive;
    return copyWholeFile(native, target, block, room);
}

// --- the installation's directory ---------------------------------------------------------

uint16_t enterInstallationDirectory(const char* path) {
    if (getcwd(enteredFrom, sizeof enteredFrom) == nullptr) enteredFrom[0] = 0;
    if (!onImage) {
        char native[2048];
        if (!treePath(path, native, sizeof native)) return dosError::invalidDrive;
        return changeDirectory(native);
    }
    // Its files copied out, as the lock would find them.
    EntryInfo e;
    imageLookUp(path, e);
    if (e.kind != EntryKind::other) return dosError::pathNotFound;
    scratchTemplate(scratch, sizeof scratch);
    if (mkdtemp(scratch) == nullptr) return dosError::writeFault;
    char files[1100];
    if (!imagePath(path, files, sizeof files)) return dosError::invalidDrive;
    append(files, sizeof files, "/*");
    const char* arguments[] = {"-n", "-p", files, scratch};
    mtools("mcopy", arguments, 4);  // an empty directory copies nothing, and fails
    return changeDirectory(scratch);
}

void leaveInstallationDirectory() {
    if (enteredFrom[0] != 0) changeDirectory(enteredFrom);
    if (!onImage || scratch[0] == 0) return;
    if (DIR* dir = opendir(scratch)) {
        while (struct dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            char name[1400];
            name[0] = 0;
            append(name, sizeof name, scratch);
            append(name, sizeof name, "/");
            append(name, sizeof name, entry->d_name);
            unlink(name);
        }
        closedir(dir);
    }
    rmdir(scratch);
    scratch[0] = 0;
}

// --- the release ----------------------------------------------------------------------------

bool releaseProgram(const char* program, char* native, uint16_t room) {
    native[0] = 0;
    if (releaseFolder[0] == 0) return false;
    append(native, room, releaseFolder);
    append(native, room, "/");
    append(native, room, program);
    return true;
}

bool releaseIsDirectory(const char* path) {
    if (onImage || releaseFolder[0] == 0) return false;
    char native[2048];
    if (!treePath(path, native, sizeof native)) return false;
    struct stat a, b;
    return stat(native, &a) == 0 && stat(releaseFolder, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
