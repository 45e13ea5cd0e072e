#pragma once

// Reports the time the output conversion took, where the platform has a place
// for it (the debugger output on Windows; nowhere on macOS). Render thread.
void ReportOutputRenderTime(double milliseconds);
