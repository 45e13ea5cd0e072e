#pragma once

// What the renderer tests need to know of the platform they run on.

// Whether any OpenGL context is current on the calling thread.
bool AnyContextCurrent();
// Whether the compilers' logs go to the standard output. Where they do not, they
// go to the debugger, and a failed OpenGL compile also shows its log in a modal
// box that a test cannot close.
bool CompilerLogsGoToStandardOutput();
