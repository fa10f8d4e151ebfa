// The name and version the lock calls itself, in one place: its title
// line, the review header, the lockout and denial screens, `--help` and
// `--version`, and the release archive (the Makefile reads it from here).
#pragma once

#define VESTRIK_VERSION "3.40"
#define VESTRIK_TITLE "Vestrik " VESTRIK_VERSION
