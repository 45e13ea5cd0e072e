// PNG files written by hand around zlib: frames are written at every render,
// and one compressor on one thread took a fair share of a frame's time. Bands
// of rows are compressed side by side as raw deflate streams; each but the
// last ends with a sync flush, on a byte boundary and without the final-block
// mark, so the bands follow one another as one stream, whose checksum is
// combined from theirs. A band starts without the dictionary of the rows
// before it: the file grows a little, the pixels are the same.

#include "png_encoder.h"

#include <zlib.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>
#include <utility>

namespace headless {

namespace {

constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr std::uint8_t colorTypeRgba = 6;
constexpr std::uint8_t filterUp = 2;
// A 32 KB window, zlib's fastest level; 0x7801 is a multiple of 31.
constexpr std::array<std::uint8_t, 2> zlibHeader{0x78, 0x01};
constexpr std::size_t maxChunkBytes = std::size_t{1} << 20;
// A band of fewer rows saves less than its thread and flush cost.
constexpr std::int32_t minBandRows = 32;
constexpr unsigned maxBands = 16;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& file, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size)
{
    PutBigEndian(file, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data, data + size);
    const uLong crc = crc32(0L, file.data() + typeAt, static_cast<uInt>(size + 4));
    PutBigEndian(file, static_cast<std::uint32_t>(crc));
}

// A raw deflate stream at the fastest level.
class Deflater {
public:
    Deflater()
    {
        if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot start the PNG compressor");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses `size` bytes into `out`, flushed as `flush` asks.
    void Add(const std::uint8_t* data, std::size_t size, int flush, std::vector<std::uint8_t>& out)
    {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            stream.next_out = stage.data();
            stream.avail_out = static_cast<uInt>(stage.size());
            const int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("the PNG compressor failed");
            out.insert(out.end(), stage.data(), stage.data() + (stage.size() - stream.avail_out));
            const bool done = flush == Z_FINISH ? status == Z_STREAM_END
                                                : stream.avail_in == 0 && stream.avail_out != 0;
            if (done)
                return;
        }
    }

private:
    z_stream stream{};
    std::array<std::uint8_t, 64 * 1024> stage{};
};

struct deflated_band {
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;  // of the band's filtered rows
    std::size_t filteredBytes = 0;
};

deflated_band DeflateBand(std::size_t rowBytes, std::int32_t first, std::int32_t end, bool last,
                          const png_row_packer& pack)
{
    std::vector<std::uint8_t> previous(rowBytes, 0);
    std::vector<std::uint8_t> current(rowBytes);
    std::vector<std::uint8_t> filtered(rowBytes + 1);
    filtered[0] = filterUp;
    // The Up filter of a band's first row is against the row above it.
    if (first > 0)
        pack(first - 1, previous.data());

    deflated_band band;
    band.bytes.reserve(rowBytes * static_cast<std::size_t>(end - first) / 8);
    Deflater deflater;
    for (std::int32_t y = first; y < end; ++y) {
        pack(y, current.data());
        for (std::size_t i = 0; i < rowBytes; ++i)
            filtered[i + 1] = static_cast<std::uint8_t>(current[i] - previous[i]);
        band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        const int flush = y + 1 < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        deflater.Add(filtered.data(), filtered.size(), flush, band.bytes);
        std::swap(previous, current);
    }
    band.filteredBytes = filtered.size() * static_cast<std::size_t>(end - first);
    return band;
}

}  // namespace

unsigned PngBandCount(std::int32_t height)
{
    unsigned processors = 0;
#ifdef __linux__
    // The processors this process may run on, which a container or taskset
    // may make fewer than the machine's.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    if (processors == 0)
        processors = std::thread::hardware_concurrency();
    const unsigned threads = std::clamp(processors, 1u, maxBands);
    return static_cast<unsigned>(std::clamp<std::int64_t>(height / minBandRows, 1, threads));
}

std::vector<std::uint8_t> EncodePngRows(std::int32_t width, std::int32_t height, int bits,
                                        const png_row_packer& pack, unsigned bandsAsked,
                                        const qvsdk::part_thread_start& start)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(bits / 8);
    // No band without rows.
    const auto bandCount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandsAsked, 1, std::max<std::int64_t>(height, 1)));
    const auto bandStart = [&](std::int32_t band) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(height) * band / bandCount);
    };

    std::vector<deflated_band> bands(static_cast<std::size_t>(bandCount));
    qvsdk::run_parts(
        bands.size(),
        [&](std::size_t band) {
            const auto b = static_cast<std::int32_t>(band);
            bands[band] = DeflateBand(rowBytes, bandStart(b), bandStart(b + 1), b + 1 == bandCount, pack);
        },
        start);

    std::vector<std::uint8_t> stream(zlibHeader.begin(), zlibHeader.end());
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const deflated_band& band : bands) {
        stream.insert(stream.end(), band.bytes.begin(), band.bytes.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
    }
    PutBigEndian(stream, static_cast<std::uint32_t>(adler));

    std::vector<std::uint8_t> file(signature.begin(), signature.end());
    file.reserve(stream.size() + stream.size() / maxChunkBytes * 12 + 64);
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {static_cast<std::uint8_t>(bits), colorTypeRgba, 0, 0, 0});
    AppendChunk(file, "IHDR", header.data(), header.size());
    for (std::size_t at = 0; at < stream.size(); at += maxChunkBytes)
        AppendChunk(file, "IDAT", stream.data() + at, std::min(maxChunkBytes, stream.size() - at));
    AppendChunk(file, "IEND", nullptr, 0);
    return file;
}

}  // namespace headless
