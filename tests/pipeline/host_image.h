#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "src/renderer/render_records.h"

// A host pixel buffer as the renderer receives one: four channels per pixel in
// the order alpha, red, green, blue, rows `rowBytes` apart. The bytes past each
// row's pixels are filled with PaddingByte, so that a test can see whether
// anything wrote there.
class HostImage {
public:
    using argb = std::array<double, 4>;  // channel values as stored: floats or integers
    static constexpr std::uint8_t PaddingByte = 0xa5;

    HostImage(int width, int height, std::uint8_t bytesPerChannel, int paddingBytes);

    layer View();
    argb Get(int x, int y) const;
    void Set(int x, int y, const argb& value);
    void Fill(const argb& value);
    // Whether every padding byte still holds PaddingByte.
    bool PaddingUntouched() const;

    int Width() const { return width; }
    int Height() const { return height; }
    int RowBytes() const { return rowBytes; }
    std::uint8_t BytesPerChannel() const { return bytesPerChannel; }

private:
    std::size_t Offset(int x, int y) const;

    int width;
    int height;
    std::uint8_t bytesPerChannel;
    int rowBytes;
    std::vector<std::uint8_t> bytes;
};

// The largest channel value of a bit depth: 1.0 for floats, 32767 for 16 bits
// (the host's full value), 255 for 8 bits.
double FullChannel(std::uint8_t bytesPerChannel);
