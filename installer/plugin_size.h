#pragma once

#include <cstdint>

// What one installed plug-in takes: the size of the plug-in this installer
// carries (its bundle on macOS, its module on Windows), measured when the
// installer is built.
namespace installer_texts {

extern const std::uint64_t plugin_bytes;
// In megabytes of 1,048,576 bytes.
extern const float megabytes_per_target;

}  // namespace installer_texts
