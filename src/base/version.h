// The name and version the lock calls itself, in one place: its title
// line, the review header, the lockout and denial screens, `--help` and
// `--version`, and the release archive (the Makefile reads it from here);
// and the line that names the copyright holders and the licence (LICENSE),
// which every program's `--version` and help print.
#pragma once

#define VESTRIK_VERSION "3.40"
#define VESTRIK_TITLE "Vestrik " VESTRIK_VERSION
#define VESTRIK_COPYRIGHT "Copyright (c) 2026 die Entwickler von Vestrik. Lizenz: MIT, ohne Gewähr."
