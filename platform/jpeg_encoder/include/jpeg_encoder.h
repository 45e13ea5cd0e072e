#pragma once

// Our JPEG encoder for the native build: GNUstep's own writes past its
// output buffer (NSBitmapImageRep's JPEG representation corrupts the heap).
// AppKit on macOS encodes JPEG itself and needs none of this.

#include <cstdint>
#include <vector>

// Rows of 8-bit R, G, B, top to bottom, pitch bytes apart; quality 0 to 100.
// Empty on failure.
std::vector<std::uint8_t> encode_jpeg(int width, int height, const std::uint8_t* rgb, int pitch, int quality);
