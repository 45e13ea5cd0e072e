#pragma once

#include <string>

#include "composition.h"

namespace headless {

// Writes an image as a portable arbitrary map (PAM) of 16-bit RGBA, straight
// alpha; returns false when the file cannot be written.
bool WriteImageFile(const HostImage& image, const std::string& path);

}  // namespace headless
