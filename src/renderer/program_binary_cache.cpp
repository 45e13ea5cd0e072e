/*
 * Keeps built OpenCL programs on disk and hands one back only when its file still matches the
 * request. The key is the full text of what a build depends on; its hash names both the file and
 * the stamp kernel, while the file carries the key whole. Store and Load share one layout, so the
 * order of the words written and read must change together. Load answers every failed check with
 * an empty vector, so a caller cannot tell a damaged entry from an absent one.
 */
#include "src/renderer/program_binary_cache.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

#include "qvsdk/utils/strings.h"
#include "src/renderer/cl_context.h"

namespace {

// Entry layout: magic, format version, key bytes, binary bytes, checksum of
// key and binary (64 bits each), then the key and the binary.
constexpr char Magic[8] = {'Q', 'V', 'K', 'B', 'I', 'N', '0', '1'};
// Raise this when the layout changes, so that Load turns away files written in the old one.
constexpr std::uint64_t FormatVersion = 1;
// 8 bytes of magic and four 8-byte words make 40, the offset at which the key starts.
constexpr std::size_t HeaderBytes = sizeof Magic + 4 * sizeof(std::uint64_t);

// FNV-1a: enough to catch damage; the key itself is compared whole.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ull)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t Checksum(const std::string& key, const unsigned char* binary, std::size_t size)
{
    // The key's hash seeds the binary's, which gives the same value as hashing the two joined
    // together.
    return Fnv1a(binary, size, Fnv1a(key.data(), key.size()));
}

std::string Hex(std::uint64_t value)
{
    return qvsdk::string_format("%016llx", static_cast<unsigned long long>(value));
}

// A key's short name: its entry file's and its stamp kernel's.
std::string KeyName(const std::string& key)
{
    return Hex(Fnv1a(key.data(), key.size()));
}

// Copies the word in the machine's own byte order and moves the caller's pointer past it; memcpy
// spares both helpers any alignment requirement.
void PutWord(unsigned char*& at, std::uint64_t value)
{
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}

std::uint64_t GetWord(const unsigned char*& at)
{
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Asks for the size first, then for the text. A failure of either call yields "?", so a key can
// still be formed. The reported size counts the terminating null, which returning through c_str()
// cuts off.
template <class Query, class Object>
std::string InfoText(Query query, Object object, cl_uint name)
{
    std::size_t size = 0;
    if (query(object, name, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return "?";
    std::string text(size, '\0');
    if (query(object, name, size, text.data(), nullptr) != CL_SUCCESS)
        return "?";
    return text.c_str();
}

}  // namespace

ProgramBinaryCache::ProgramBinaryCache(qvsdk::file_path folder) : folder(std::move(folder)) {}

std::string ProgramBinaryCache::Key(const cl_device& device, std::string_view text, std::string_view options)
{
    std::string key;
    // The length in front keeps neighbouring parts apart: "ab" and "c" give 2:ab and 1:c, while
    // "a" and "bc" give 1:a and 2:bc, so different inputs cannot join into the same key.
    const auto add = [&key](std::string_view part) {
        key += std::to_string(part.size());
        key += ':';
        key += part;
        key += '\n';
    };
    add(InfoText(clGetPlatformInfo, device.platformId, CL_PLATFORM_NAME));
    add(InfoText(clGetPlatformInfo, device.platformId, CL_PLATFORM_VERSION));
    add(InfoText(clGetDeviceInfo, device.deviceId, CL_DEVICE_NAME));
    add(InfoText(clGetDeviceInfo, device.deviceId, CL_DEVICE_VENDOR));
    add(InfoText(clGetDeviceInfo, device.deviceId, CL_DEVICE_VERSION));
    add(InfoText(clGetDeviceInfo, device.deviceId, CL_DRIVER_VERSION));
    add(options);
    add(text);
    return key;
}

std::string ProgramBinaryCache::StampKernel(const std::string& key)
{
    return "\n__kernel void built_for_" + KeyName(key) + "(void) {}\n";
}

qvsdk::file_path ProgramBinaryCache::EntryPath(const std::string& key) const
{
    return folder.append(qvsdk::file_path(KeyName(key) + ".clbin"));
}

std::vector<unsigned char> ProgramBinaryCache::Load(const std::string& key) const
{
    if (!Enabled() || !TrustedCacheFolder(folder))
        return {};
    const std::vector<unsigned char> file = ReadCacheFile(EntryPath(key), MaxEntryBytes);
    if (file.size() < HeaderBytes || std::memcmp(file.data(), Magic, sizeof Magic) != 0)
        return {};
    const unsigned char* at = file.data() + sizeof Magic;
    const std::uint64_t version = GetWord(at);
    const std::uint64_t keyBytes = GetWord(at);
    const std::uint64_t binaryBytes = GetWord(at);
    const std::uint64_t checksum = GetWord(at);
    // A key longer than what follows the header would wrap the subtraction.
    if (version != FormatVersion || keyBytes != key.size() || keyBytes > file.size() - HeaderBytes ||
        binaryBytes == 0 || binaryBytes != file.size() - HeaderBytes - keyBytes)
        return {};
    // The file name is only a 64-bit hash, so two keys could share a path. Comparing the whole key
    // makes that a miss instead of returning the other program's binary.
    if (std::memcmp(at, key.data(), key.size()) != 0)
        return {};
    const unsigned char* binary = at + keyBytes;
    if (Checksum(key, binary, static_cast<std::size_t>(binaryBytes)) != checksum)
        return {};
    return std::vector<unsigned char>(binary, binary + binaryBytes);
}

void ProgramBinaryCache::Store(const std::string& key, const std::vector<unsigned char>& binary) const
{
    // An entry too large to be read again is not written.
    if (!Enabled() || binary.empty() || HeaderBytes + key.size() + binary.size() > MaxEntryBytes ||
        !MakeCacheFolder(folder))
        return;
    const qvsdk::file_path entry = EntryPath(key);
    // A name of this writer's own: writers of the same entry never share a file.
    std::random_device random;
    // Two 32-bit draws fill the high and low halves, and the clock is mixed in.
    const std::uint64_t unique = (std::uint64_t{random()} << 32) ^ random() ^
                                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Extending the entry's own path keeps the temporary file in the same folder, so the rename
    // never has to cross file systems.
    const qvsdk::file_path temporary(entry.to_string() + "." + Hex(unique) + ".tmp");

    std::vector<unsigned char> file(HeaderBytes + key.size() + binary.size());
    unsigned char* at = file.data();
    std::memcpy(at, Magic, sizeof Magic);
    at += sizeof Magic;
    PutWord(at, FormatVersion);
    PutWord(at, key.size());
    PutWord(at, binary.size());
    PutWord(at, Checksum(key, binary.data(), binary.size()));
    std::memcpy(at, key.data(), key.size());
    std::memcpy(at + key.size(), binary.data(), binary.size());
    // A failed write leaves no file behind, so the temporary one needs removing only when the
    // rename fails.
    if (WriteCacheFile(temporary, file) && !ReplaceCacheFile(temporary, entry))
        RemoveCacheFile(temporary);
}
