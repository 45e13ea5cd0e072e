#pragma once

// Our stand-in for the LaunchServices call the installer makes.

#include <CoreFoundation/CoreFoundation.h>

extern "C" {

typedef unsigned int LSRolesMask;
enum : LSRolesMask {
    kLSRolesNone = 0x00000001,
    kLSRolesViewer = 0x00000002,
    kLSRolesEditor = 0x00000004,
    kLSRolesShell = 0x00000008,
    kLSRolesAll = 0xFFFFFFFF,
};

// The URLs of the applications that open the file, in the order they were
// registered; null when there are none. The caller releases the array.
CFArrayRef LSCopyApplicationURLsForURL(CFURLRef inURL, LSRolesMask inRoleMask);

}
