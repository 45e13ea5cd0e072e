// OpenEXR files of 32-bit floats.

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "image_codecs.h"

namespace headless {

namespace {

// Index 3 is alpha here, which the c == 3 tests and planes[3] below rely on; HostImage keeps alpha
// first instead.
const char* const channelNames[4] = {"R", "G", "B", "A"};

// A file opened for reading, as the library reads it.
class FileStream : public Imf::IStream {
public:
    // Borrows the FILE without owning it, so the ImageFile must outlive this stream; ReadExr
    // declares it first for that reason.
    FileStream(const ImageFile& file, const std::string& path) : Imf::IStream(path.c_str()), file(file.get()) {}

    bool read(char c[], int n) override
    {
        // A short read throws instead of returning false, because false only means that the bytes
        // just read were the last.
        if (n < 0 || std::fread(c, 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n))
            throw std::runtime_error(std::ferror(file) ? std::strerror(errno) : "the file ends early");
        // Whether bytes follow, as the library asks.
        const int next = std::getc(file);
        if (next == EOF)
            return false;
        // Put back so that the peek does not move the position the next read or tellg sees.
        std::ungetc(next, file);
        return true;
    }

    std::uint64_t tellg() override
    {
        const auto at = ftello(file);
        if (at < 0)
            throw std::runtime_error(std::strerror(errno));
        return static_cast<std::uint64_t>(at);
    }

    void seekg(std::uint64_t pos) override
    {
        // A successful seek also drops a character put back by read and clears the end-of-file
        // mark.
        if (fseeko(file, static_cast<off_t>(pos), SEEK_SET) != 0)
            throw std::runtime_error(std::strerror(errno));
    }

    void clear() override { std::clearerr(file); }

private:
    std::FILE* file;
};

// The file's bytes in memory; the library seeks back to fill in its offsets.
class MemoryStream : public Imf::OStream {
public:
    explicit MemoryStream(const std::string& path) : Imf::OStream(path.c_str()) {}

    void write(const char c[], int n) override
    {
        if (n <= 0)
            return;
        // Grows only when the write passes the end: with 100 bytes held, 16 bytes at position 8
        // overwrite 8 to 23, while 16 at position 100 extend it to 116.
        if (position + static_cast<std::size_t>(n) > bytes.size())
            bytes.resize(position + static_cast<std::size_t>(n));
        std::memcpy(bytes.data() + position, c, static_cast<std::size_t>(n));
        position += static_cast<std::size_t>(n);
    }
    std::uint64_t tellp() override { return position; }
    // Moves the position alone; if it lies past the end, the next write's resize fills the gap
    // with zeros.
    void seekp(std::uint64_t to) override { position = static_cast<std::size_t>(to); }

    std::vector<std::uint8_t> bytes;

private:
    std::size_t position = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeExr(const HostImage& image, const std::string& path)
{
    if (image.width <= 0 || image.height <= 0)
        throw std::runtime_error("no image to write to " + path);
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::vector<float> planes[4];
    for (std::vector<float>& plane : planes)
        plane.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Straight colour becomes premultiplied: red 0.8 at alpha 0.5 is stored as 0.4. Where
        // alpha is 0 the colour is lost, and reading the file gives black there.
        const float* argb = &image.argb[i * 4];
        planes[0][i] = argb[1] * argb[0];
        planes[1][i] = argb[2] * argb[0];
        planes[2][i] = argb[3] * argb[0];
        planes[3][i] = argb[0];
    }
    try {
        Imf::Header header(image.width, image.height);
        Imf::FrameBuffer frame;
        for (int c = 0; c < 4; ++c) {
            header.channels().insert(channelNames[c], Imf::Channel(Imf::FLOAT));
            // The slice points into the plane and copies nothing, so the planes must stay alive
            // and unresized until writePixels returns. The strides are in bytes: one float per
            // pixel, width floats per row.
            frame.insert(channelNames[c],
                         Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(planes[c].data()), sizeof(float),
                                    sizeof(float) * static_cast<std::size_t>(image.width)));
        }
        MemoryStream stream(path);
        {
            // The inner scope destroys the file before the bytes are taken: its destructor still
            // seeks back through the stream to complete the offset table, so the stream must also
            // outlive it.
            Imf::OutputFile file(stream, header);
            file.setFrameBuffer(frame);
            file.writePixels(image.height);
        }
        return std::move(stream.bytes);
    } catch (const std::exception& failure) {
        throw std::runtime_error("cannot write " + path + ": " + failure.what());
    }
}

HostImage ReadExr(const std::string& path)
{
    // Opened outside the try block, since its error already names the file and would otherwise be
    // wrapped twice.
    const ImageFile opened = OpenImageFile(path);
    try {
        FileStream stream(opened, path);
        Imf::InputFile file(stream);
        const Imath::Box2i window = file.header().dataWindow();
        // Both ends of the data window are inclusive: 10 to 19 is 10 pixels wide.
        const long width = static_cast<long>(window.max.x) - window.min.x + 1;
        const long height = static_cast<long>(window.max.y) - window.min.y + 1;
        // From the header alone, before a pixel is read.
        CheckImageSize(width, height, "the image");

        const std::size_t count = static_cast<std::size_t>(width) * height;
        std::vector<float> planes[4];
        Imf::FrameBuffer frame;
        for (int c = 0; c < 4; ++c) {
            // A channel the file lacks reads as black, or as opaque for alpha; the slice's fill
            // value below says the same to the library.
            planes[c].assign(count, c == 3 ? 1.0f : 0.0f);
            // The slice's origin is the data window's first pixel.
            char* base = reinterpret_cast<char*>(planes[c].data()) -
                         (static_cast<std::ptrdiff_t>(window.min.y) * width + window.min.x) *
                             static_cast<std::ptrdiff_t>(sizeof(float));
            // The library finds pixel (x, y) at base + y * row stride + x * pixel stride. For a
            // window starting at (10, 5) and 100 wide, base lies 510 floats before the plane, so
            // (10, 5) lands on its element 0.
            frame.insert(channelNames[c], Imf::Slice(Imf::FLOAT, base, sizeof(float),
                                                     sizeof(float) * static_cast<std::size_t>(width), 1,
                                                     1, c == 3 ? 1.0 : 0.0));
        }
        file.setFrameBuffer(frame);
        // Rows are given in the window's own coordinates, last one included, not counted from 0.
        file.readPixels(window.min.y, window.max.y);

        HostImage image;
        image.width = static_cast<std::int32_t>(width);
        image.height = static_cast<std::int32_t>(height);
        image.argb.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            const float alpha = planes[3][i];
            // Undoes the premultiplication: 0.4 at alpha 0.5 is multiplied by 2 and gives 0.8.
            // Where alpha is 0 or less there is nothing to divide by, and the stored colour is
            // kept as it is.
            const float straight = alpha > 0.0f ? 1.0f / alpha : 0.0f;
            image.argb[i * 4] = alpha;
            for (int c = 0; c < 3; ++c)
                image.argb[i * 4 + 1 + c] = alpha > 0.0f ? planes[c][i] * straight : planes[c][i];
        }
        return image;
    } catch (const std::exception& failure) {
        throw std::runtime_error("cannot read " + path + ": " + failure.what());
    }
}

}  // namespace headless
