#pragma once

// What the effect tells the host about itself. Global setup, the exported
// version query and the plug-in property list all read these, so they agree.
//
// Kept free of C++ so that the resource compiler can read it too.

#define QV_PLUGIN_NAME "QV Pelorin"
#define QV_PLUGIN_CATEGORY "Quorvel"
#define QV_PLUGIN_MATCH_NAME "QUORVEL Sphere"

#define QV_PLUGIN_VERSION_MAJOR 1
#define QV_PLUGIN_VERSION_MINOR 0
#define QV_PLUGIN_VERSION_THIRD 0
#define QV_PLUGIN_VERSION_BUILD 63

// The host's packed form of 1.0.0, development stage, build 63.
#define QV_PLUGIN_PACKED_VERSION 0x0008003F

// Custom UI, deep-colour aware, send update-parameter-UI.
#define QV_PLUGIN_OUT_FLAGS 0x06008000
// 3D camera, 3D lights, start-collapsed groups, smart render, float colour.
#define QV_PLUGIN_OUT_FLAGS2 0x0000140E

// The effect interface version the property list declares.
#define QV_PLUGIN_INTERFACE_VERSION_MAJOR 13
#define QV_PLUGIN_INTERFACE_VERSION_MINOR 9
