#include "image_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "image_codecs.h"
#include "lent_worlds.h"
#include "sample_rounding.h"

namespace headless {

namespace {

long ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// Whether a process of that id runs; one we may not signal runs.
bool ProcessRuns(long process)
{
#ifdef _WIN32
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (!handle)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return running;
#else
    return kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
#endif
}

// This machine's part of the mark on our temporaries: its name and, where
// the system has them, its process-id namespace, so that a process id read
// from a temporary is one this process can look up.
std::string MachineName()
{
#ifdef _WIN32
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
#else
    char name[256] = {};
    std::string machine = gethostname(name, sizeof name - 1) == 0 ? name : "";
    char space[64] = {};
    const ssize_t length = readlink("/proc/self/ns/pid", space, sizeof space - 1);
    if (length > 0)
        machine += "/" + std::string(space, static_cast<std::size_t>(length));
    return machine;
#endif
}

// Whole decimal digits, as many as an unsigned 32-bit number may have.
bool ReadNumber(const std::string& text, std::size_t from, std::size_t to, unsigned long long& number)
{
    if (to <= from || to - from > 10)
        return false;
    number = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return number <= 0xFFFFFFFFull;
}

// A portable arbitrary map of 16-bit RGBA, big-endian samples.
std::vector<std::uint8_t> EncodePam(const HostImage& image)
{
    const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                               std::to_string(image.height) +
                               "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.resize(header.size() + static_cast<std::size_t>(std::max(image.width, 0)) *
                                     std::max(image.height, 0) * 8);
    std::uint8_t* at = bytes.data() + header.size();
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const float* argb = image.Pixel(x, y);
            const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t v = RoundedSample(rgba[c], 65535.0f);
                *at++ = static_cast<std::uint8_t>(v >> 8);
                *at++ = static_cast<std::uint8_t>(v & 0xFF);
            }
        }
    }
    return bytes;
}

}  // namespace

bool WriteImageFile(const HostImage& image, const std::string& path)
{
    try {
        WriteFileBytes(EncodePam(image), path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    WriteFileBytes(bytes, path, [](std::FILE* file, const std::uint8_t* data, std::size_t size) {
        return std::fwrite(data, 1, size, file);
    });
}

void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path, const ByteWriter& write)
{
    // The bytes go to a name of their own in the same folder, which replaces
    // the file only once complete: a full disk or a kill never leaves a cut
    // file, nor loses the one that was there.
    // Names of their own also for two writes of one file at once.
    static std::atomic<unsigned> written{0};
    const std::filesystem::path final = std::filesystem::path(path);
    std::filesystem::path part = final;
    static const std::string mark = WriterMark();
    part.replace_filename(TemporaryName(final.filename().string(), mark, ProcessId(), written++));
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("cannot write " + path + ": " + reason);
    };

    // The system's reason, or a general one where the runtime gave none.
    const auto systemReason = [] { return std::string(std::strerror(errno ? errno : EIO)); };
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(part.string().c_str(), "wb"), std::fclose);
    if (!file)
        fail(systemReason());
    errno = 0;
    if (write(file.get(), bytes.data(), bytes.size()) != bytes.size() || std::fflush(file.get()) != 0) {
        const std::string reason = systemReason();
        // Closed before it is removed, which Windows requires.
        file.reset();
        fail(reason);
    }
    errno = 0;
    if (std::fclose(file.release()) != 0)
        fail(systemReason());
    std::error_code error;
    std::filesystem::rename(part, final, error);
    if (error)
        fail(error.message());
}

std::string WriterMark()
{
    // 64-bit FNV-1a: a mark of fixed length and plain characters, whatever
    // the machine is called.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : MachineName()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char mark[32];
    std::snprintf(mark, sizeof mark, "qvhost-%016llx", static_cast<unsigned long long>(hash));
    return mark;
}

std::string TemporaryName(const std::string& name, const std::string& mark, long process, unsigned count)
{
    const std::string tail = "." + mark + "-" + std::to_string(process) + "-" + std::to_string(count) + ".part";
    constexpr std::size_t mostName = 255;
    std::size_t keep = std::min(name.size(), mostName - 1 - tail.size());
    // Cut before a UTF-8 continuation byte, never inside a character.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + name.substr(0, keep) + tail;
}

StaleTemporaries::StaleTemporaries(const std::filesystem::path& folder) : folder(folder), mark(WriterMark())
{
    // A folder that cannot be listed is left as it is: it keeps no frame from
    // being written, and the write itself reports a folder it cannot write.
    const std::string ours = "." + mark + "-";
    const std::string end = ".part";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), last; !error && entry != last;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::size_t at = name.rfind(ours);
        if (name.size() < end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0 ||
            at == std::string::npos || at == 0)
            continue;
        const std::size_t from = at + ours.size();
        const std::size_t dash = name.find('-', from);
        unsigned long long process = 0;
        unsigned long long count = 0;
        if (dash == std::string::npos || !ReadNumber(name, from, dash, process) ||
            !ReadNumber(name, dash + 1, name.size() - end.size(), count) || process == 0)
            continue;
        entries.push_back({name, static_cast<long>(process), static_cast<unsigned>(count)});
    }
}

void StaleTemporaries::RemoveFor(const std::string& name)
{
    // A temporary that cannot be removed is left: it keeps no frame from being
    // written.
    const long own = ProcessId();
    for (auto entry = entries.begin(); entry != entries.end();) {
        std::error_code error;
        const std::filesystem::path path = folder / entry->name;
        if (entry->process != own && entry->name == TemporaryName(name, mark, entry->process, entry->count) &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) &&
            !ProcessRuns(entry->process)) {
            std::filesystem::remove(path, error);
            entry = entries.erase(entry);
        } else {
            ++entry;
        }
    }
}

bool HasExtension(const std::string& path, const std::string& extension)
{
    if (path.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[path.size() - extension.size() + i]);
        if (std::tolower(c) != std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

HostImage ReadImage(const std::string& path)
{
    if (HasExtension(path, ".png"))
        return ReadPng(path);
    if (HasExtension(path, ".exr"))
        return ReadExr(path);
    throw std::runtime_error("cannot read " + path + ": images are read from .png and .exr files");
}

std::vector<std::uint8_t> EncodeImage(const HostImage& image, const std::string& path, int bitsPerChannel)
{
    if (HasExtension(path, ".png")) {
        if (bitsPerChannel == 32)
            throw std::runtime_error("cannot write " + path + ": 32-bit images go to .exr files");
        return EncodePng(image, path, bitsPerChannel);
    }
    if (HasExtension(path, ".exr"))
        return EncodeExr(image, path);
    if (HasExtension(path, ".pam"))
        return EncodePam(image);
    throw std::runtime_error("cannot write " + path + ": images are written to .png, .exr or .pam files");
}

std::vector<std::uint8_t> EncodeImage(const RenderedPixels& pixels, const std::string& path)
{
    if (HasExtension(path, ".png") && pixels.bitDepth != 32)
        return EncodePng(pixels, path);
    return EncodeImage(ReadPixels(pixels), path, pixels.bitDepth);
}

void WriteImage(const HostImage& image, const std::string& path, int bitsPerChannel)
{
    WriteFileBytes(EncodeImage(image, path, bitsPerChannel), path);
}

}  // namespace headless
