#pragma once

// Resource ids of the Windows installer, shared by its resource script and
// its code.
#define IDI_APPICON 101
// The Windows plug-in file, byte for byte.
#define QV_PLUGIN_RESOURCE 400
