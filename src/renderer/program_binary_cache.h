#pragma once

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvsdk/utils/file_path.h"

struct cl_device;

// The OpenCL programs the renderer built before, as the driver's own binaries,
// one file per program in a folder of the user's: a later start hands the binary
// back to the driver instead of compiling the source again. An entry is keyed by
// the platform, the device, the driver's version, the build options and the
// whole program text, and holds that key and a checksum: a file that is short,
// damaged or made for anything else reads as missing, and the program is built
// from source and stored again. The program built for a key also carries an
// empty kernel named after the key, so a binary names the build it came from:
// programs that differ in a define only have kernels alike, and the binary of
// one stored under another's key (a copy gone wrong, its checksum redone) is
// told apart by that kernel and built again, as is an entry from before the
// stamp. The binaries are code run in the host's process:
// the folder and its files are the user's alone (on macOS mode 0700 and 0600),
// and a folder or file that another user owns or can write is not read. Files
// are written whole under a temporary name and then renamed over the entry, so a
// reader (another process too) sees an old entry or a new one, never part of
// one. A folder found open to others may hold anyone's files: it is set aside
// and emptied before anything is stored again, so nothing planted while it was
// open is ever read. Nothing here raises: a cache that cannot be read or
// written (a full disk too, or an entry of absurd size) only costs the build.
class ProgramBinaryCache {
public:
    // The largest entry file read or written: far above any program's binary
    // (a few megabytes), far below what a process could not hold.
    static constexpr std::uint64_t MaxEntryBytes = std::uint64_t{256} << 20;

    // No folder: nothing is read or stored.
    ProgramBinaryCache() = default;
    explicit ProgramBinaryCache(qvsdk::file_path folder);

    bool Enabled() const { return !folder.native().empty(); }

    // What identifies a build of `text` with `options` on the device.
    static std::string Key(const cl_device& device, std::string_view text, std::string_view options);

    // The empty kernel the program text built for the key ends with.
    static std::string StampKernel(const std::string& key);

    // The binary stored under the key; empty when there is none or it fails a check.
    std::vector<unsigned char> Load(const std::string& key) const;
    void Store(const std::string& key, const std::vector<unsigned char>& binary) const;

    // The entry file of a key (tests damage it).
    qvsdk::file_path EntryPath(const std::string& key) const;

private:
    qvsdk::file_path folder;
};

// The renderer's cache folder: "Quorvel/QV Pelorin/Kernel Cache" under the user's
// application-support folder (macOS) or local application-data folder (Windows);
// empty when the system names none.
qvsdk::file_path ProgramCacheFolder();

// The system's side of the cache's files.
// Makes the folder, the user's alone; false when it cannot, or another user owns
// it. A folder others can write is first moved aside and emptied (what it held
// is never read), and a new one made in its place.
bool MakeCacheFolder(const qvsdk::file_path& folder);
// Whether the folder is there and no one but the user can change what it holds.
bool TrustedCacheFolder(const qvsdk::file_path& folder);
// A regular file's bytes, when the user owns it, no one else can write it and
// it holds at most maxBytes; empty otherwise. Nothing is allocated for a larger
// file.
std::vector<unsigned char> ReadCacheFile(const qvsdk::file_path& path, std::uint64_t maxBytes);
// Makes a new file, the user's alone, with the bytes; false, and no file, when
// it cannot be written whole.
bool WriteCacheFile(const qvsdk::file_path& path, const std::vector<unsigned char>& bytes);
// Puts `from` in the place of `to` in one step, replacing it; false on failure.
bool ReplaceCacheFile(const qvsdk::file_path& from, const qvsdk::file_path& to);
void RemoveCacheFile(const qvsdk::file_path& path);
