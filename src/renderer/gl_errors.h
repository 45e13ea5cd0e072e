#pragma once

// OpenGL reports most failures only through its error flags. These functions turn
// a failure that would otherwise pass as success into gpu_exception (a
// std::runtime_error) with a fixed message. Render thread only, context current.

// Clears flags left by earlier calls so they are not blamed on the next step.
void ClearGlErrors();
// Raises `message` when any error flag is set, clearing them all.
void ThrowOnGlError(const char* message);
