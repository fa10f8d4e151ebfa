// The cut points of the file calls (cut_points.h).
#include "tests/unit/cut_points.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cut {
int limit = -1;
int done = 0;
bool dosRename = false;
bool tearWrite = false;
int failingRename = -1;
int renames = 0;

// Ends the process at the cut; otherwise the operation may go ahead.
static void step() {
    // With a limit of 2 the first two calls find 0 and 1 and go ahead; the third finds 2 and ends
    // before its operation. Without a limit nothing is counted. _exit skips exit handlers and the
    // flushing of stdio buffers, as a kill would.
    if (limit >= 0 && done++ == limit) _exit(cutStatus);
}
}  // namespace cut

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t count);
int __real_ftruncate(int fd, off_t length);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);
int __real_chmod(const char* path, mode_t mode);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The caller passes a mode only with O_CREAT; reading the argument otherwise would be
    // undefined.
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (flags & (O_CREAT | O_TRUNC)) cut::step();
    return __real_open(path, flags, mode);
}

ssize_t __wrap_write(int fd, const void* data, size_t count) {
    // Must come before step(), which counts this write and ends the process. Of 13 bytes, 6 are
    // written.
    if (cut::limit >= 0 && cut::done == cut::limit && cut::tearWrite && count > 1)
        (void)__real_write(fd, data, count / 2);
    cut::step();
    return __real_write(fd, data, count);
}

int __wrap_ftruncate(int fd, off_t length) {
    cut::step();
    return __real_ftruncate(fd, length);
}

int __wrap_rename(const char* from, const char* to) {
    // A rename made to fail changes nothing on the disk, so it returns before it is counted as an
    // operation.
    if (cut::limit >= 0 && cut::renames++ == cut::failingRename) {
        errno = EACCES;
        return -1;
    }
    // Two steps, so a cut can fall between them, with the target gone and the file still under its
    // old name.
    if (cut::dosRename && access(to, F_OK) == 0) {
        cut::step();
        if (__real_unlink(to) != 0) return -1;
    }
    cut::step();
    return __real_rename(from, to);
}

int __wrap_unlink(const char* path) {
    cut::step();
    return __real_unlink(path);
}

int __wrap_chmod(const char* path, mode_t mode) {
    cut::step();
    return __real_chmod(path, mode);
}
}

// The counters are set in the child only, so the parent stays uncut. The child inherits dosRename,
// tearWrite and failingRename, which must be set before the call. `work` must not return cutStatus
// itself, and a child ended by a signal gives status -1.
bool runCutOff(int (*work)(), int limit, int& status) {
    pid_t child = fork();
    if (child == 0) {
        cut::limit = limit;
        cut::done = 0;
        cut::renames = 0;
        _exit(work());
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return status == cut::cutStatus;
}
