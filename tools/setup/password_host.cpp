// The hashed password on Linux: the salt from the kernel's random source;
// the default count is the one of a 386, since the files serve a DOS PC.
#include <errno.h>
#include <sys/random.h>

#include "tools/setup/password_store.h"

uint16_t newPasswordSalt(uint8_t* salt) {
    uint16_t got = 0;
    while (got < passwordSaltBytes) {
        ssize_t n = getrandom(salt + got, passwordSaltBytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return noRandomSource;
        got = static_cast<uint16_t>(got + n);
    }
    return 0;
}

uint32_t defaultPasswordIterations() { return iterationsForA386; }

static_assert(iterationsForA386 == 474, "the help names the default count");

TextView defaultIterationsHelp() { return TEXT("474 = 1 s am 386"); }

void noteSecretKeyTiming() {}
