// The installation check at start.
#pragma once

// Returns when Vestrik.001, .002 and .003 are each found in the current
// directory or along PATH; otherwise writes the missing file's message and
// ends the program with exit code 2 (file not found).
void checkInstallation();
void clearInstallationState();
