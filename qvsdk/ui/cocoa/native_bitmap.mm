// The Cocoa image: an NSImage holding one bitmap representation of
// premultiplied R, G, B, A bytes (straight when created so), whatever the
// encoded image held, so that locked pixels have one layout.

#include <fstream>
#include <iterator>

#include "bitmap_reps.h"
#include "cocoa_platform.h"
#include "pixel_formats.h"
#include "qvsdk/utils/macos/autorelease_pool.h"
#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/qv_exception.h"

namespace qvsdk::ui {

namespace {

// Makes the representation the image's only one and takes its size.
void hold(native_bitmap::platform& b, NSBitmapImageRep* rep)
{
    [b.image release];
    const NSSize pixels = NSMakeSize([rep pixelsWide], [rep pixelsHigh]);
    [rep setSize:pixels];
    b.image = [[NSImage alloc] initWithSize:pixels];
    [b.image addRepresentation:rep];
    b.imageRep = rep;
    b.width = static_cast<int>(pixels.width);
    b.height = static_cast<int>(pixels.height);
}

// A decoded picture as the image's premultiplied pixels, loaded.
void take_over(native_bitmap::platform& b, NSBitmapImageRep* decoded, float scale)
{
    const _vec2<int> size{static_cast<int>([decoded pixelsWide]), static_cast<int>([decoded pixelsHigh])};
    NSBitmapImageRep* rep = [cocoa::make_rep(size, image_alpha::premultiplied) autorelease];
    cocoa::copy_pixels(decoded, rep);
    hold(b, rep);
    b.isLoaded = true;
    b.isLocked = false;
    b.scale = scale;
}

// The picture of an image drawn at another size, as a new representation.
NSBitmapImageRep* redraw(NSImage* image, const _vec2<int>& size, bool exact)
{
    NSImage* canvas = [[[NSImage alloc] initWithSize:NSMakeSize(size.x, size.y)] autorelease];
    [canvas lockFocus];
    const NSRect target = NSMakeRect(0, 0, size.x, size.y);
    if (exact) {
        [image drawInRect:target fromRect:NSZeroRect operation:NSCompositeCopy fraction:1.0];
    } else {
        [[NSGraphicsContext currentContext] setImageInterpolation:NSImageInterpolationHigh];
        [image drawInRect:target fromRect:NSZeroRect operation:NSCompositeSourceOver fraction:1.0];
    }
    NSBitmapImageRep* drawn = [[[NSBitmapImageRep alloc] initWithFocusedViewRect:target] autorelease];
    [canvas unlockFocus];
    NSBitmapImageRep* rep = cocoa::make_rep(size, image_alpha::premultiplied);
    if (drawn != nil)
        cocoa::copy_pixels(drawn, rep);
    return [rep autorelease];
}

}  // namespace

native_bitmap::native_bitmap() : self(std::make_unique<platform>()) {}

native_bitmap::~native_bitmap()
{
    autorelease_pool pool;
    [self->image release];
}

void native_bitmap::create(const _vec2<int>& size, image_alpha alpha)
{
    autorelease_pool pool;
    hold(*self, [cocoa::make_rep(size, alpha) autorelease]);
}

bool native_bitmap::load_image(const std::uint8_t* bytes, std::uint64_t length, float scale)
{
    autorelease_pool pool;
    if (bytes == nullptr || length == 0 || !cocoa::png_complete_or_other(bytes, length))
        return false;
    NSData* data = [NSData dataWithBytes:bytes length:static_cast<NSUInteger>(length)];
    NSBitmapImageRep* decoded = nil;
    @try {
        decoded = [NSBitmapImageRep imageRepWithData:data];
    } @catch (id) {
        decoded = nil;
    }
    if (decoded == nil || [decoded pixelsWide] <= 0 || [decoded pixelsHigh] <= 0)
        return false;
    take_over(*self, decoded, scale);
    return true;
}

bool native_bitmap::load_image(const file_path& path, float scale)
{
    std::ifstream file(path.native(), std::ios::binary);
    if (!file)
        throw qv_exception("unable to open the image file");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return load_image(bytes.data(), bytes.size(), scale);
}

bool native_bitmap::load_image_from_clipboard()
{
    autorelease_pool pool;
    NSPasteboard* board = [NSPasteboard generalPasteboard];
    if (board == nil || ![NSImage canInitWithPasteboard:board])
        return false;
    NSImage* pasted = [[[NSImage alloc] initWithPasteboard:board] autorelease];
    if (pasted == nil)
        return false;
    NSBitmapImageRep* first = nil;
    NSArray* reps = [pasted representations];
    for (NSUInteger i = 0; i < [reps count] && first == nil; ++i)
        if ([[reps objectAtIndex:i] isKindOfClass:[NSBitmapImageRep class]])
            first = [reps objectAtIndex:i];
    if (first == nil)
        return false;
    take_over(*self, first, 1.0f);
    return true;
}

bool native_bitmap::save_image(const file_path& path, image_format format)
{
    autorelease_pool pool;
    const std::vector<std::uint8_t> bytes = save_image_stream(format);
    if (bytes.empty())
        return false;
    std::ofstream file(path.native(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // A write that fails is a failure, not a saved image.
    return static_cast<bool>(file);
}

std::vector<std::uint8_t> native_bitmap::save_image_stream(image_format format)
{
    autorelease_pool pool;
    return cocoa::encode(self->imageRep, format);
}

bitmap_data native_bitmap::lock()
{
    QV_ASSERT(self->isLocked == false);
    self->isLocked = true;
    NSBitmapImageRep* rep = self->imageRep;
    if (rep == nil)
        return bitmap_data{0, 0, 32, nullptr, {0, 0}};
    const auto pitch = static_cast<std::int32_t>([rep bytesPerRow]);
    return bitmap_data{static_cast<std::uint32_t>(pitch) * static_cast<std::uint32_t>(self->height), pitch, 32,
                       [rep bitmapData], {self->width, self->height}};
}

void native_bitmap::unlock(const bitmap_data&)
{
    QV_ASSERT(self->isLocked);
    self->isLocked = false;
    self->isLoaded = true;
    // Pixels written through the lock: drop any picture drawn from the old ones.
    [self->image recache];
}

_vec2<int> native_bitmap::get_size() const
{
    return {static_cast<int>(static_cast<float>(self->width) / self->scale),
            static_cast<int>(static_cast<float>(self->height) / self->scale)};
}

void native_bitmap::set_size(const _vec2<int>& size, bool exact)
{
    if (self->image == nil || size.x <= 0 || size.y <= 0)
        return;
    autorelease_pool pool;
    hold(*self, redraw(self->image, size, exact));
}

bool native_bitmap::is_loaded() const
{
    return self->isLoaded;
}

void native_bitmap::unload()
{
    autorelease_pool pool;
    [self->image release];
    self->image = nil;
    self->imageRep = nil;
    self->isLoaded = false;
    self->isLocked = false;
}

}  // namespace qvsdk::ui
