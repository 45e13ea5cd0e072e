#pragma once

// The OpenCL runtime's own definition of an entry point that this stand-in
// replaces, for devices that share with OpenGL themselves; null when missing.
void* NextOpenClEntry(const char* name);
