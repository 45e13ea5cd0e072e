/*
 * Holds an image in memory as a WIC bitmap and makes Direct2D copies of it on demand, separately
 * for each drawer that paints it. Loading and scaling convert their source to one premultiplied
 * pixel format and replace the WIC image after the copies are dropped. Copies of the whole image
 * and of its parts are kept per drawer, while the drawer lists the images that hold copies for it;
 * whichever side goes first uses these links to clear the other. Pixels are edited between lock
 * and unlock, and unlock brings the copies up to date.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qvsdk/utils/qv_exception.h"
#include "windows_platform.h"

namespace qvsdk::ui {

namespace {

void check(HRESULT result, const char* message)
{
    if (FAILED(result))
        throw qv_exception(message);
}

}  // namespace

// COM must already be initialised on the calling thread, or the factory can't be created and the
// constructor throws.
native_bitmap::native_bitmap() : self(std::make_unique<platform>())
{
    self->self = this;
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                           reinterpret_cast<void**>(self->factory.put())),
          "unable to create the imaging factory");
}

// unload comes first because it takes this bitmap out of the lists of the drawers, which would
// otherwise keep a dangling pointer. The lock goes before the image it locks.
native_bitmap::~native_bitmap()
{
    unload();
    self->lock.reset();
    self->image.reset();
    self->factory.reset();
}

// Converts any WIC source to 32-bit premultiplied BGRA, a format Direct2D can draw. The old image
// and size are replaced only after every step has succeeded.
void native_bitmap::platform::create_from_source(IWICBitmapSource* source)
{
    com_ptr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(converter.put()), "unable to create the bitmap format converter");
    com_ptr<IWICBitmap> decoded;
    const char* failed = "unable to create a bitmap from the format converter";
    check(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeMedianCut),
          failed);
    UINT width = 0;
    UINT height = 0;
    converter->GetSize(&width, &height);
    // WICBitmapCacheOnLoad copies the pixels now, so the source, and the memory a stream reads
    // from, may go away afterwards.
    check(factory->CreateBitmapFromSource(converter.get(), WICBitmapCacheOnLoad, decoded.put()), failed);
    size = {static_cast<int>(width), static_cast<int>(height)};
    image = std::move(decoded);
}

// Data that can't be decoded returns false and leaves the current image untouched. A failure in
// the later conversion throws instead, after unload has marked the bitmap as not loaded. Only the
// first frame is used.
bool native_bitmap::load_image(const std::uint8_t* bytes, std::uint64_t length, float scale)
{
    com_ptr<IWICStream> stream;
    com_ptr<IWICBitmapDecoder> decoder;
    com_ptr<IWICBitmapFrameDecode> frame;
    if (bytes == nullptr || FAILED(self->factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(length))) ||
        FAILED(self->factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnLoad,
                                                      decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())))
        return false;
    // The drawers' copies are of the earlier image.
    unload();
    self->create_from_source(frame.get());
    self->scale = scale;
    self->loaded = true;
    return true;
}

// A file that can't be opened throws, while one that opens but isn't a readable image returns
// false.
bool native_bitmap::load_image(const file_path& path, float scale)
{
    std::ifstream file(std::filesystem::path(path.native()), std::ios::binary);
    if (!file)
        throw qv_exception("unable to open the image file");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return load_image(bytes.data(), bytes.size(), scale);
}

bool native_bitmap::load_image_from_clipboard()
{
    return false;
}

bool native_bitmap::save_image(const file_path&, image_format)
{
    return false;
}

std::vector<std::uint8_t> native_bitmap::save_image_stream(image_format)
{
    return {};
}

// The new bitmap doesn't count as loaded, so draw_image skips it until pixels have been written
// through lock and unlock.
void native_bitmap::create(const _vec2<int>& size, image_alpha alpha)
{
    unload();
    com_ptr<IWICBitmap> blank;
    check(self->factory->CreateBitmap(static_cast<UINT>(std::max(size.x, 1)), static_cast<UINT>(std::max(size.y, 1)),
                                      alpha == image_alpha::straight ? GUID_WICPixelFormat32bppBGRA
                                                                     : GUID_WICPixelFormat32bppPBGRA,
                                      WICBitmapCacheOnLoad, blank.put()),
          "unable to create the bitmap");
    self->image = std::move(blank);
    self->size = size;
    self->scale = 1.0f;
}

// Returns this image's copy for the drawer, making it on first use. The cache owns the result, so
// the pointer holds only until the drawer is released or the image unloaded.
ID2D1Bitmap* native_bitmap::platform::image_for(native_drawer& painter)
{
    const auto found = cache.find(&painter);
    if (found != cache.end())
        return found->second.get();
    native_drawer::platform& drawing = painter.get_platform();
    com_ptr<ID2D1Bitmap> made;
    check(drawing.target()->CreateBitmapFromWicBitmap(image.get(), nullptr, made.put()),
          "unable to create a bitmap from a WIC bitmap");
    com_ptr<ID2D1Bitmap> shared;
    check(drawing.target()->CreateSharedBitmap(__uuidof(ID2D1Bitmap), made.get(), nullptr, shared.put()),
          "unable to create a shared bitmap");
    ID2D1Bitmap* result = shared.get();
    // The two entries belong together: the cache lets the image find the drawer, and the list lets
    // the drawer find the image. release_drawer removes both.
    cache.emplace(&painter, std::move(shared));
    drawing.bitmaps.push_back(self);
    return result;
}

// Returns the piece of the image under a rectangle given in units, or null if nothing of it lies
// inside the image.
ID2D1Bitmap* native_bitmap::platform::part_for(native_drawer& painter, const ivec4& units)
{
    // Called even when only a part is wanted: it links image and drawer, and forget_all_drawers
    // finds drawers through the cache alone.
    ID2D1Bitmap* whole = image_for(painter);
    // In pixels, inside the image.
    const auto pixel = [this](int unit, int limit) {
        return std::clamp(static_cast<int>(std::lround(static_cast<float>(unit) * scale)), 0, limit);
    };
    // Both edges are rounded and then subtracted, so neighbouring parts meet without a gap. With
    // scale 1.5, x 1 and width 1 give pixels 2 to 3, and the part at x 2 starts at pixel 3.
    const int left = pixel(units.x, size.x);
    const int top = pixel(units.y, size.y);
    const ivec4 pixels{left, top, pixel(units.x + units.width, size.x) - left, pixel(units.y + units.height, size.y) - top};
    if (pixels.width <= 0 || pixels.height <= 0)
        return nullptr;
    if (pixels.x <= 0 && pixels.y <= 0 && pixels.x + pixels.width >= size.x && pixels.y + pixels.height >= size.y)
        return whole;
    // Compared in pixels, so different unit rectangles that round to the same pixels share one
    // copy.
    for (const part& p : parts) {
        if (p.painter == &painter && p.pixels.x == pixels.x && p.pixels.y == pixels.y &&
            p.pixels.width == pixels.width && p.pixels.height == pixels.height)
            return p.bitmap.get();
    }
    const char* failed = "unable to create a bitmap from a part of a WIC bitmap";
    com_ptr<IWICBitmapClipper> clipper;
    check(factory->CreateBitmapClipper(clipper.put()), failed);
    const WICRect area{pixels.x, pixels.y, pixels.width, pixels.height};
    check(clipper->Initialize(image.get(), &area), failed);
    com_ptr<ID2D1Bitmap> made;
    check(painter.get_platform().target()->CreateBitmapFromWicBitmap(clipper.get(), nullptr, made.put()), failed);
    parts.push_back({&painter, pixels, std::move(made)});
    return parts.back().bitmap.get();
}

// Drops all copies made for one drawer and the drawer's link back. The drawer must still be alive,
// and its list shrinks here, so callers walking that list loop over a copy of it.
void native_bitmap::platform::release_drawer(native_drawer& painter)
{
    cache.erase(&painter);
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const part& p) { return p.painter == &painter; }),
                parts.end());
    auto& listed = painter.get_platform().bitmaps;
    listed.erase(std::remove(listed.begin(), listed.end(), self), listed.end());
}

void native_bitmap::platform::forget_all_drawers()
{
    // Each call erases the first cache entry, so the loop starts from begin() again instead of
    // keeping an iterator that would become invalid.
    while (!cache.empty())
        release_drawer(*cache.begin()->first);
}

// The returned pointer is valid only while the WIC lock is held, that is until unlock or the next
// lock.
bitmap_data native_bitmap::lock()
{
    // An earlier lock is given up first, since WIC refuses a second lock while one for writing is
    // held.
    self->lock.reset();
    const WICRect whole{0, 0, self->size.x, self->size.y};
    // Without an image, E_POINTER stands in as the result so that check throws.
    check(self->image ? self->image->Lock(&whole, WICBitmapLockWrite, self->lock.put()) : E_POINTER,
          "unable to lock the bitmap data");
    UINT byte_size = 0;
    BYTE* pixels = nullptr;
    UINT stride = 0;
    WICPixelFormatGUID format{};
    if (FAILED(self->lock->GetDataPointer(&byte_size, &pixels)) || FAILED(self->lock->GetStride(&stride)) ||
        FAILED(self->lock->GetPixelFormat(&format))) {
        self->lock.reset();
        throw qv_exception("unable to retrieve the bitmap data");
    }
    self->locked = true;
    return bitmap_data{byte_size, static_cast<std::int32_t>(stride), 32, pixels, self->size};
}

// Copies the edited pixels into the drawers' existing whole copies, which stay in place. This must
// happen before the lock is released, because data.pixels points into the locked memory.
void native_bitmap::unlock(const bitmap_data& data)
{
    for (auto& [painter, copy] : self->cache) {
        (void)painter;
        const D2D1_RECT_U whole = D2D1::RectU(0, 0, static_cast<UINT32>(self->size.x), static_cast<UINT32>(self->size.y));
        if (FAILED(copy->CopyFromMemory(&whole, data.pixels, static_cast<UINT32>(data.pitch)))) {
            self->lock.reset();
            throw qv_exception("unable to update the bitmap data");
        }
    }
    // The parts are made again from the new pixels when next drawn.
    self->parts.clear();
    self->lock.reset();
    self->locked = false;
    self->changed = true;
    // This is what makes a bitmap from create drawable.
    self->loaded = true;
}

// The size in units, with fractions cut off: 101 pixels at scale 2 give 50.
_vec2<int> native_bitmap::get_size() const
{
    return {static_cast<int>(static_cast<float>(self->size.x) / self->scale),
            static_cast<int>(static_cast<float>(self->size.y) / self->scale)};
}

// A new image of the size in pixels, scaled from the old one.
void native_bitmap::set_size(const _vec2<int>& size, bool)
{
    if (!self->image || size.x <= 0 || size.y <= 0)
        return;
    com_ptr<IWICBitmapScaler> scaler;
    check(self->factory->CreateBitmapScaler(scaler.put()), "unable to create the bitmap scaler");
    check(scaler->Initialize(self->image.get(), static_cast<UINT>(size.x), static_cast<UINT>(size.y),
                             WICBitmapInterpolationModeFant),
          "unable to scale the bitmap");
    // unload clears the flag, so it is saved here and put back once the scaled image exists.
    const bool was_loaded = self->loaded;
    const float scale = self->scale;
    unload();
    // The scaler reads from the old image during this call; unload leaves that image in place, and
    // it is replaced only after the copy is complete.
    self->create_from_source(scaler.get());
    self->scale = scale;
    self->loaded = was_loaded;
}

bool native_bitmap::is_loaded() const
{
    return self->loaded;
}

// Drops the copies and the state flags but keeps the WIC image, its size and its scale, which
// set_size relies on.
void native_bitmap::unload()
{
    self->forget_all_drawers();
    self->cache.clear();
    self->parts.clear();
    self->loaded = false;
    self->locked = false;
    self->changed = false;
}

}  // namespace qvsdk::ui
