#pragma once

// Whether any OpenGL context is current on the calling thread.
bool AnyContextCurrent();
