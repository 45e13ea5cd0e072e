// The headless host's image files: PNG of 8 and 16 bits and OpenEXR of 32-bit
// floats keep what was written within their precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image_file.h"
#include "lent_worlds.h"
#include "png_encoder.h"
#include "tests/support/test_folder.h"

namespace {

std::string TestFile(const std::string& name)
{
    return test_folder::Root() + "/" + name;
}

headless::HostImage Gradient()
{
    headless::HostImage image = headless::HostImage::Filled(7, 3, 1, 0, 0, 0);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 7; ++x) {
            float* pixel = image.Pixel(x, y);
            pixel[0] = y == 2 ? 0.25f * x / 6.0f + 0.5f : 1.0f;
            pixel[1] = x / 6.0f;
            pixel[2] = y / 2.0f;
            pixel[3] = 0.123456f * (x + y);
        }
    }
    return image;
}

TEST(ImageFiles, RoundTrips)
{
    struct {
        const char* name;
        int bits;
        float tolerance;
    } cases[] = {
        {"round8.png", 8, 0.5f / 255 + 1e-6f}, {"round16.png", 16, 0.5f / 65535 + 1e-6f}, {"round32.exr", 32, 1e-6f}};
    const headless::HostImage written = Gradient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TestFile(c.name);
        headless::WriteImage(written, path, c.bits);
        const headless::HostImage read = headless::ReadImage(path);
        ASSERT_EQ(read.width, written.width);
        ASSERT_EQ(read.height, written.height);
        for (std::size_t i = 0; i < written.argb.size(); ++i)
            EXPECT_NEAR(read.argb[i], std::fmin(written.argb[i], 1.0f), c.tolerance) << i;
    }
}

// An image of the samples `sample(x, y, channel, noise)` gives, `noise` a new
// value from 0 to 1 at every sample.
template <class Sample>
headless::HostImage WithNoise(std::int32_t width, std::int32_t height, std::uint32_t seed, Sample sample)
{
    headless::HostImage image = headless::HostImage::Filled(width, height, 1, 0, 0, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            float* pixel = image.Pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                seed = seed * 1664525u + 1013904223u;
                pixel[c] = sample(x, y, c, static_cast<float>(seed >> 8) / 16777215.0f);
            }
        }
    }
    return image;
}

// A frame's worth of row width with what renders hold: smooth shading, noise
// that defeats compression (so the file takes several data chunks), values
// past either end of the range and NaN.
headless::HostImage FrameLike()
{
    headless::HostImage image = WithNoise(1920, 120, 12345, [](std::int32_t x, std::int32_t y, int c, float noise) {
        return y < 20 ? (x + c * 97) / 1919.0f : noise;
    });
    const float specials[] = {-0.5f, 1.5f, std::nanf(""), 0.5f / 255, 0.5f / 65535, 1.0f, 0.0f};
    for (std::size_t i = 0; i < std::size(specials); ++i)
        image.Pixel(static_cast<std::int32_t>(i), 0)[1] = specials[i];
    return image;
}

// pngcheck, which scripts/install-deps.sh installs, finds the file sound.
void ExpectPngcheckFindsSound(const std::string& path)
{
    ASSERT_EQ(std::system("command -v pngcheck >/dev/null 2>&1"), 0)
        << "pngcheck is missing: scripts/install-deps.sh installs it";
    EXPECT_EQ(std::system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0) << path;
}

// Writes `written` at `bits` and reads every sample back as it rounds, in a
// file pngcheck finds sound.
void ExpectPngHoldsAsRounded(const headless::HostImage& written, int bits, const std::string& path)
{
    headless::WriteImage(written, path, bits);
    const headless::HostImage read = headless::ReadImage(path);
    ASSERT_EQ(read.width, written.width);
    ASSERT_EQ(read.height, written.height);
    const float full = bits == 16 ? 65535.0f : 255.0f;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < written.argb.size(); ++i) {
        const float v = written.argb[i];
        const long expected = std::isnan(v) ? 0 : std::lround(std::clamp(v, 0.0f, 1.0f) * full);
        if (std::lround(read.argb[i] * full) != expected && ++wrong < 5)
            ADD_FAILURE() << "sample " << i << " of " << v << " read " << read.argb[i] * full;
    }
    EXPECT_EQ(wrong, 0u);
    ExpectPngcheckFindsSound(path);
}

TEST(ImageFiles, PngHoldsEverySampleAsRounded)
{
    const headless::HostImage written = FrameLike();
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        ExpectPngHoldsAsRounded(written, bits, TestFile("frame" + std::to_string(bits) + ".png"));
    }
}

// Rows are compressed in bands side by side, as many as asked for: one, two
// and seven bands of images of one row, of just over and under a default
// band's rows and of many, narrow and wide, read back sample for sample, each
// row filtered against the one above across band edges.
TEST(ImageFiles, PngRowsInBandsReadBackWhole)
{
    const struct {
        std::int32_t width;
        std::int32_t height;
    } sizes[] = {{37, 1}, {37, 2}, {37, 31}, {37, 33}, {5, 64}, {37, 65}, {300, 257}, {1, 700}};
    const std::string path = TestFile("bands.png");
    for (const auto& size : sizes) {
        for (const int bits : {8, 16}) {
            // Smooth runs of rows between noisy ones, so that rows repeat across band edges.
            const std::uint32_t full = bits == 16 ? 65535 : 255;
            const std::size_t rowSamples = static_cast<std::size_t>(size.width) * 4;
            std::vector<std::uint32_t> samples(rowSamples * static_cast<std::size_t>(size.height));
            std::uint32_t seed = 777;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                const std::size_t y = i / rowSamples;
                const auto smooth = static_cast<std::uint32_t>((full * 3 / 10 + i % rowSamples) % (full + 1));
                samples[i] = (y / 7) % 2 ? (seed >> 8) % (full + 1) : smooth;
            }
            const headless::png_row_packer pack = [&](std::int32_t y, std::uint8_t* row) {
                for (std::size_t i = 0; i < rowSamples; ++i) {
                    const std::uint32_t v = samples[static_cast<std::size_t>(y) * rowSamples + i];
                    if (bits == 16) {
                        row[i * 2] = static_cast<std::uint8_t>(v >> 8);
                        row[i * 2 + 1] = static_cast<std::uint8_t>(v);
                    } else {
                        row[i] = static_cast<std::uint8_t>(v);
                    }
                }
            };
            std::vector<std::uint8_t> oneBand;
            for (const unsigned bands : {1u, 2u, 7u}) {
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", " +
                             std::to_string(bits) + " bits, " + std::to_string(bands) + " bands");
                const std::vector<std::uint8_t> bytes =
                    headless::EncodePngRows(size.width, size.height, bits, pack, bands);
                // More bands than one are another stream: each starts afresh.
                if (bands == 1) {
                    oneBand = bytes;
                } else if (size.height > 1) {
                    EXPECT_NE(bytes, oneBand);
                }
                headless::WriteFileBytes(bytes, path);
                const headless::HostImage read = headless::ReadImage(path);
                ASSERT_EQ(read.width, size.width);
                ASSERT_EQ(read.height, size.height);
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    // The file's red, green, blue, alpha; the host's alpha first.
                    const std::size_t pixel = i / 4 * 4;
                    const float value = read.argb[pixel + (i % 4 + 1) % 4];
                    if (std::lround(value * static_cast<float>(full)) != samples[i] && ++wrong < 5) {
                        ADD_FAILURE() << "sample " << i << " of " << samples[i] << " read " << value * full;
                    }
                }
                EXPECT_EQ(wrong, 0u);
                ExpectPngcheckFindsSound(path);
            }
        }
    }
}

// Bands whose thread cannot start (the system's or the process's limit) are
// compressed on the calling thread: the same file, not a failure.
TEST(ImageFiles, PngBandsWhoseThreadCannotStartAreCompressedHere)
{
    const std::int32_t width = 37;
    const std::int32_t height = 257;
    const headless::png_row_packer pack = [&](std::int32_t y, std::uint8_t* row) {
        for (std::int32_t i = 0; i < width * 4; ++i)
            row[i] = static_cast<std::uint8_t>((y * 7 + i * 3) % 251);
    };
    const std::vector<std::uint8_t> expected = headless::EncodePngRows(width, height, 8, pack, 7);
    for (const int startsBeforeFailing : {0, 2, 5}) {
        SCOPED_TRACE(std::to_string(startsBeforeFailing) + " threads start");
        int started = 0;
        // A band also packs the row above it, which the band before packs too.
        std::vector<std::atomic<std::thread::id>> packedOn(height);
        const headless::png_row_packer recording = [&](std::int32_t y, std::uint8_t* row) {
            packedOn[static_cast<std::size_t>(y)].store(std::this_thread::get_id());
            pack(y, row);
        };
        const auto start = [&](std::function<void()> work) {
            if (started == startsBeforeFailing)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(work));
        };
        EXPECT_EQ(headless::EncodePngRows(width, height, 8, recording, 7, start), expected);
        EXPECT_EQ(started, startsBeforeFailing);
        // Bands of 36 or 37 rows; those after the last started are this thread's.
        for (std::int32_t band = 0; band < 7; ++band) {
            const std::int32_t first = height * band / 7;
            const bool here = band == 0 || band > startsBeforeFailing;
            EXPECT_EQ(packedOn[static_cast<std::size_t>(first)].load() == std::this_thread::get_id(), here)
                << "band " << band;
        }
    }
}

// The default band count follows the processors the process may run on, not
// the machine's: a thread held to one processor makes one band, to two two.
TEST(ImageFiles, PngBandsFollowTheProcessorsAllowed)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        if (processors.size() < count)
            continue;
        SCOPED_TRACE(count);
        unsigned tall = 0;
        unsigned fewRows = 0;
        // A thread of its own: the affinity is the calling thread's.
        std::thread([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < count; ++i)
                CPU_SET(processors[i], &some);
            if (sched_setaffinity(0, sizeof some, &some) != 0)
                return;
            tall = headless::PngBandCount(100000);
            fewRows = headless::PngBandCount(40);
        }).join();
        EXPECT_EQ(tall, count);
        EXPECT_EQ(fewRows, 1u) << "a band has 32 rows at least";
    }
}

// A render's output encoded from its own bytes gives the file that reading it
// into floats first gives: every sample value, in padded rows.
TEST(ImageFiles, PngFromTheOutputsBytes)
{
    for (const std::int16_t bits : {8, 16}) {
        SCOPED_TRACE(bits);
        headless::RenderedPixels pixels;
        pixels.width = 128;
        pixels.height = 130;
        pixels.bitDepth = bits;
        pixels.rowBytes = pixels.width * bits / 2 + 6;
        pixels.bytes.resize(static_cast<std::size_t>(pixels.rowBytes) * pixels.height);
        std::uint32_t value = 0;
        for (std::int32_t y = 0; y < pixels.height; ++y) {
            std::uint8_t* row = pixels.bytes.data() + static_cast<std::size_t>(y) * pixels.rowBytes;
            for (std::int32_t i = 0; i < pixels.width * 4; ++i, ++value) {
                if (bits == 8) {
                    row[i] = static_cast<std::uint8_t>(value);
                } else {
                    const auto sample = static_cast<std::uint16_t>(value);
                    std::memcpy(row + i * 2, &sample, sizeof sample);
                }
            }
        }
        const std::string path = TestFile("output" + std::to_string(bits) + ".png");
        EXPECT_EQ(headless::EncodeImage(pixels, path), headless::EncodeImage(headless::ReadPixels(pixels), path, bits));
    }
}

TEST(ImageFiles, Refusals)
{
    const headless::HostImage image = Gradient();
    EXPECT_THROW(headless::WriteImage(image, TestFile("deep.png"), 32), std::runtime_error);
    EXPECT_THROW(headless::WriteImage(image, TestFile("picture.bmp"), 8), std::runtime_error);
    EXPECT_THROW(headless::WriteImage(headless::HostImage{}, TestFile("empty.png"), 8), std::runtime_error);
    EXPECT_THROW(headless::ReadImage(TestFile("missing.png")), std::runtime_error);
    // Something that is not a PNG file, under that name.
    headless::WriteImage(image, TestFile("not-a-png.png.pam"), 8);
    std::rename(TestFile("not-a-png.png.pam").c_str(), TestFile("not-a-png.png").c_str());
    EXPECT_THROW(headless::ReadImage(TestFile("not-a-png.png")), std::runtime_error);
    EXPECT_THROW(headless::ReadImage(TestFile("not-an.exr")), std::runtime_error);
}

// An image that is no regular file is refused by name and reason, at once: a
// folder, and a FIFO with no writer, which an open that waits would hold for ever.
TEST(ImageFiles, OnlyRegularFilesAreRead)
{
    for (const std::string name : {"folder.png", "folder.exr", "fifo.png", "fifo.exr"}) {
        SCOPED_TRACE(name);
        const std::string path = TestFile(name);
        const bool fifo = name.rfind("fifo", 0) == 0;
        if (fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        else
            std::filesystem::create_directory(path);
        std::future<std::string> read = std::async(std::launch::async, [&path]() -> std::string {
            try {
                headless::ReadImage(path);
            } catch (const std::runtime_error& failure) {
                return failure.what();
            }
            return "no error";
        });
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits on " << path;
            // A writer, so that the waiting open returns.
            const int writer = open(path.c_str(), O_WRONLY);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_EQ(read.get(), "cannot open " + path + (fifo ? ": it is no regular file" : ": it is a folder"));
        std::filesystem::remove(path);
    }
}

// The PNG file's bytes with other sides in its header (and its checksum
// made again): a small file that declares a large image.
std::vector<std::uint8_t> PngDeclaring(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes =
        headless::EncodeImage(headless::HostImage::Filled(1, 1, 1, 0, 0, 0), "one.png", 8);
    // Signature (8), length (4), "IHDR" (4), then width and height.
    std::uint8_t* sides = bytes.data() + 16;
    for (int i = 0; i < 4; ++i) {
        sides[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        sides[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

// Images larger than the host takes are refused from their header, before
// any row is decoded (the file holds one pixel, which decoding would find
// damaged).
TEST(ImageFiles, OversizedImagesRefusedFromTheHeader)
{
    struct {
        std::uint32_t width, height;
        const char* message;
    } cases[] = {
        {16384, 16384, " is 16384 x 16384 pixels, over the largest image of 67108864 pixels (8192 x 8192)"},
        {20000, 2, " is 20000 x 2 pixels, over the largest side of 16384 pixels"},
    };
    for (const auto& c : cases) {
        const std::string path = TestFile("declares-" + std::to_string(c.width) + ".png");
        headless::WriteFileBytes(PngDeclaring(c.width, c.height), path);
        try {
            headless::ReadImage(path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), path + c.message);
        }
    }
    // Within the limits, the same one-pixel file is damaged.
    const std::string path = TestFile("declares-2x2.png");
    headless::WriteFileBytes(PngDeclaring(2, 2), path);
    EXPECT_THROW(headless::ReadImage(path), std::runtime_error);
}

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A write that fails part way keeps the file that was there byte for byte,
// leaves no temporary file and says why, with the path.
TEST(ImageFiles, AFailedWriteKeepsTheOldFile)
{
    const std::string folder = TestFile("failing-writes");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/frame.png";
    const std::vector<std::uint8_t> old = PngDeclaring(3, 5);
    headless::WriteFileBytes(old, path);
    const std::vector<std::uint8_t> next(100000, 7);

    struct {
        const char* what;
        std::size_t written;  // before the disk fills
        int error;
        const char* reason;
    } cases[] = {
        {"short write", 4096, ENOSPC, "No space left on device"},
        {"nothing written", 0, EIO, "Input/output error"},
        {"all but the last byte", 99999, EDQUOT, std::strerror(EDQUOT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t asked = 0;
        const auto fill = [&](std::FILE* file, const std::uint8_t* data, std::size_t size) {
            asked = size;
            const std::size_t done = std::fwrite(data, 1, std::min(size, c.written), file);
            errno = c.error;
            return done;
        };
        try {
            headless::WriteFileBytes(next, path, fill);
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), "cannot write " + path + ": " + c.reason);
        }
        EXPECT_EQ(asked, next.size());
        EXPECT_EQ(Contents(path), std::string(old.begin(), old.end()));
        EXPECT_EQ(Names(folder), std::vector<std::string>{"frame.png"});
    }

    // A complete write replaces the file.
    headless::WriteFileBytes(next, path);
    EXPECT_EQ(Contents(path), std::string(next.begin(), next.end()));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"frame.png"});

    // A folder that is not there.
    try {
        headless::WriteFileBytes(next, folder + "/none/frame.png");
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), "cannot write " + folder + "/none/frame.png: No such file or directory");
    }
}

// A real full disk: a 1 MB file system, where the root may mount one.
TEST(ImageFiles, AFullDiskKeepsTheOldFile)
{
    const std::string folder = TestFile("full-disk");
    std::filesystem::create_directories(folder);
    if (umount2(folder.c_str(), MNT_DETACH) != 0 && errno != EINVAL && errno != EPERM)
        GTEST_SKIP() << std::strerror(errno);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount {
        std::string folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};

    const std::string path = folder + "/frame.png";
    const std::vector<std::uint8_t> old(300000, 1);
    headless::WriteFileBytes(old, path);
    const std::vector<std::uint8_t> next(900000, 2);
    try {
        headless::WriteFileBytes(next, path);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), "cannot write " + path + ": No space left on device");
    }
    EXPECT_EQ(Contents(path), std::string(old.begin(), old.end()));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"frame.png"});
    // With the room back, the frame is written.
    const std::vector<std::uint8_t> small(600000, 3);
    headless::WriteFileBytes(small, path);
    EXPECT_EQ(Contents(path), std::string(small.begin(), small.end()));
}

}  // namespace
