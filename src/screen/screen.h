// Screen pieces used by several steps: the title banner with the prompt
// frame, and the screen wipe.
#pragma once

// Rows 2-23: the shaded banner with the double-lined prompt frame.
void DrawBanner();
// Row 1: the title line.
void DrawTitleLine();
// Blanks the screen from top and bottom towards the middle, two rows at a
// time; ends black on black with the cursor at column 1, row 14.
void WipeScreen();
