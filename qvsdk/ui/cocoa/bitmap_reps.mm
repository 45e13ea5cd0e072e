#include "bitmap_reps.h"

#include <algorithm>
#include <cstring>

#include "jpeg_encoder.h"
#include "pixel_formats.h"

namespace qvsdk::ui::cocoa {

namespace {

struct straight_pixel {
    std::uint8_t r, g, b, a;
};

// One pixel of any representation, whatever its samples, order and alpha
// form, as straight 8-bit colour.
straight_pixel read_pixel(NSBitmapImageRep* rep, NSInteger x, NSInteger y)
{
    NSUInteger samples[5] = {0, 0, 0, 0, 0};
    [rep getPixel:samples atX:x y:y];
    const NSInteger bits = [rep bitsPerSample];
    for (NSUInteger& s : samples)
        s = bits > 8 ? s >> (bits - 8) : (bits < 8 ? s * 255 / ((1u << bits) - 1) : s);
    const NSInteger count = [rep samplesPerPixel];
    const bool alpha = [rep hasAlpha];
    const NSBitmapFormat format = [rep bitmapFormat];
    const bool alpha_first = alpha && (format & NSAlphaFirstBitmapFormat) != 0;
    const bool premultiplied = alpha && (format & NSAlphaNonpremultipliedBitmapFormat) == 0;
    const NSUInteger* colour = alpha_first ? samples + 1 : samples;
    const NSUInteger colours = static_cast<NSUInteger>(count) - (alpha ? 1 : 0);
    straight_pixel p{};
    p.a = alpha ? static_cast<std::uint8_t>(alpha_first ? samples[0] : samples[count - 1]) : 255;
    if (colours >= 3) {
        p.r = static_cast<std::uint8_t>(colour[0]);
        p.g = static_cast<std::uint8_t>(colour[1]);
        p.b = static_cast<std::uint8_t>(colour[2]);
    } else {
        p.r = p.g = p.b = static_cast<std::uint8_t>(colour[0]);
    }
    if (premultiplied) {
        p.r = unpremultiply(p.r, p.a);
        p.g = unpremultiply(p.g, p.a);
        p.b = unpremultiply(p.b, p.a);
    }
    return p;
}

}  // namespace

NSBitmapImageRep* make_rep(const _vec2<int>& size, image_alpha alpha)
{
    const bool straight = alpha == image_alpha::straight;
    NSBitmapImageRep* rep = [[NSBitmapImageRep alloc]
        initWithBitmapDataPlanes:NULL
                      pixelsWide:size.x
                      pixelsHigh:size.y
                   bitsPerSample:8
                 samplesPerPixel:4
                        hasAlpha:YES
                        isPlanar:NO
                  colorSpaceName:NSCalibratedRGBColorSpace
                    bitmapFormat:straight ? NSAlphaNonpremultipliedBitmapFormat : static_cast<NSBitmapFormat>(0)
                     bytesPerRow:0
                    bitsPerPixel:0];
    if (rep != nil && [rep bitmapData] != NULL)
        std::memset([rep bitmapData], 0, static_cast<std::size_t>([rep bytesPerRow]) * [rep pixelsHigh]);
    return rep;
}

std::vector<std::uint8_t> to_argb_premultiplied(NSBitmapImageRep* rep, const _vec2<int>& size)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size.x) * size.y * 4, 0);
    if (rep == nil)
        return out;
    const NSInteger w = std::min<NSInteger>(size.x, [rep pixelsWide]);
    const NSInteger h = std::min<NSInteger>(size.y, [rep pixelsHigh]);
    for (NSInteger y = 0; y < h; ++y) {
        for (NSInteger x = 0; x < w; ++x) {
            const straight_pixel p = read_pixel(rep, x, y);
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * size.x + x) * 4];
            o[0] = p.a;
            o[1] = premultiply(p.r, p.a);
            o[2] = premultiply(p.g, p.a);
            o[3] = premultiply(p.b, p.a);
        }
    }
    return out;
}

void copy_pixels(NSBitmapImageRep* from, NSBitmapImageRep* to)
{
    const bool straight = ([to bitmapFormat] & NSAlphaNonpremultipliedBitmapFormat) != 0;
    const NSInteger w = std::min([from pixelsWide], [to pixelsWide]);
    const NSInteger h = std::min([from pixelsHigh], [to pixelsHigh]);
    std::uint8_t* data = [to bitmapData];
    const NSInteger pitch = [to bytesPerRow];
    for (NSInteger y = 0; y < h; ++y) {
        for (NSInteger x = 0; x < w; ++x) {
            const straight_pixel p = read_pixel(from, x, y);
            std::uint8_t* o = data + y * pitch + x * 4;
            o[0] = straight ? p.r : premultiply(p.r, p.a);
            o[1] = straight ? p.g : premultiply(p.g, p.a);
            o[2] = straight ? p.b : premultiply(p.b, p.a);
            o[3] = p.a;
        }
    }
}

}  // namespace qvsdk::ui::cocoa

namespace qvsdk::ui::cocoa {

std::vector<std::uint8_t> encode(NSBitmapImageRep* rep, image_format format)
{
    if (rep == nil || (format != image_format::png && format != image_format::jpeg))
        return {};
    const bool png = format == image_format::png;
    const NSInteger w = [rep pixelsWide];
    const NSInteger h = [rep pixelsHigh];
    NSBitmapImageRep* plain = [[[NSBitmapImageRep alloc]
        initWithBitmapDataPlanes:NULL
                      pixelsWide:w
                      pixelsHigh:h
                   bitsPerSample:8
                 samplesPerPixel:png ? 4 : 3
                        hasAlpha:png ? YES : NO
                        isPlanar:NO
                  colorSpaceName:NSCalibratedRGBColorSpace
                    bitmapFormat:png ? NSAlphaNonpremultipliedBitmapFormat : static_cast<NSBitmapFormat>(0)
                     bytesPerRow:0
                    bitsPerPixel:0] autorelease];
    if (plain == nil)
        return {};
    std::uint8_t* data = [plain bitmapData];
    const NSInteger pitch = [plain bytesPerRow];
    const int samples = png ? 4 : 3;
    for (NSInteger y = 0; y < h; ++y) {
        for (NSInteger x = 0; x < w; ++x) {
            const straight_pixel p = read_pixel(rep, x, y);
            std::uint8_t* o = data + y * pitch + x * samples;
            o[0] = p.r;
            o[1] = p.g;
            o[2] = p.b;
            if (png)
                o[3] = p.a;
        }
    }
    if (!png)
        return encode_jpeg(static_cast<int>(w), static_cast<int>(h), data, static_cast<int>(pitch), 100);
    NSDictionary* properties = [NSDictionary dictionaryWithObject:[NSNumber numberWithFloat:1.0f]
                                                           forKey:NSImageCompressionFactor];
    NSData* encoded = [plain representationUsingType:NSPNGFileType properties:properties];
    if (encoded == nil)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>([encoded bytes]);
    return std::vector<std::uint8_t>(bytes, bytes + [encoded length]);
}

}  // namespace qvsdk::ui::cocoa
