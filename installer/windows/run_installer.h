#pragma once

// Runs the installer's window until its modal loop ends, or, while another
// installer runs, says so and ends; returns 0 then. When the window cannot be
// made (no display, no drawing libraries), or anything else fails
// without a window to show it in, it writes why on the standard error
// and returns 3.
int RunInstaller();
