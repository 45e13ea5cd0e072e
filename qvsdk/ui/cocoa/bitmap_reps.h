#pragma once

// Pixel representations of the Cocoa images. Objective-C++ only.

#import <AppKit/AppKit.h>

#include <cstdint>
#include <vector>

#include "qvsdk/ui/draw_types.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui::cocoa {

// A new, cleared representation of 8-bit R, G, B, A, with straight alpha or
// (any other value) premultiplied. The toolkit's readers of locked pixels
// expect Cocoa's order, alpha last, in both forms (native_channel_order.h).
// Owned by the caller.
NSBitmapImageRep* make_rep(const _vec2<int>& size, image_alpha alpha);

// Any representation's pixels as premultiplied A, R, G, B bytes, rows top to
// bottom, 4 bytes a pixel without padding.
std::vector<std::uint8_t> to_argb_premultiplied(NSBitmapImageRep* rep, const _vec2<int>& size);

// Copies any representation into one made by make_rep (same pixel size).
void copy_pixels(NSBitmapImageRep* from, NSBitmapImageRep* to);

}  // namespace qvsdk::ui::cocoa

namespace qvsdk::ui::cocoa {

// The picture encoded as PNG (straight alpha) or JPEG (no alpha, quality
// 100, through our encoder). Empty for another format or when encoding
// fails.
std::vector<std::uint8_t> encode(NSBitmapImageRep* rep, image_format format);

}  // namespace qvsdk::ui::cocoa
