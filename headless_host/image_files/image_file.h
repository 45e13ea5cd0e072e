#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "composition.h"
#include "host_records.h"

namespace headless {

// Writes an image as a portable arbitrary map (PAM) of 16-bit RGBA, straight
// alpha; returns false when the file cannot be written.
bool WriteImageFile(const HostImage& image, const std::string& path);

// Image files by their extension: ".png" (8 or 16 bits per channel), ".exr"
// (32-bit floats) and, for writing only, ".pam". Raise std::runtime_error
// naming the file when it cannot be read or written.
HostImage ReadImage(const std::string& path);
void WriteImage(const HostImage& image, const std::string& path, int bitsPerChannel);
// WriteImage in two steps: the file's bytes, then the file.
std::vector<std::uint8_t> EncodeImage(const HostImage& image, const std::string& path, int bitsPerChannel);
// The file is written under a temporary name in its folder and renamed over
// `path` once complete; on failure the temporary is removed, a file that was
// at `path` stays as it was, and the error gives the system's reason.
void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path);
// The same, with the bytes handed to `write` (fwrite's contract: the count
// written, errno set when short).
using ByteWriter = std::function<std::size_t(std::FILE*, const std::uint8_t*, std::size_t)>;
void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path, const ByteWriter& write);
// The temporary name WriteFileBytes gives a file of that name: hidden, the
// name (cut to leave room within the system's 255-byte names), the writer's
// mark, its process and a count.
std::string TemporaryName(const std::string& name, const std::string& mark, long process, unsigned count);
// The mark this machine's writers put on their temporaries: this program's,
// with the machine it runs on (its name and process-id namespace), so that a
// process id read from a temporary names a process this one can look up.
std::string WriterMark();
// The temporaries of WriteFileBytes that a writer on this machine left in a
// folder, listed once, each removed when the file it was for is written again
// and its process has ended (a kill). Those of running processes, of other
// machines, of files written elsewhere, and other files, stay.
class StaleTemporaries {
public:
    explicit StaleTemporaries(const std::filesystem::path& folder);
    // Removes the stale temporaries of the file `name` in the folder.
    void RemoveFor(const std::string& name);

private:
    struct entry {
        std::string name;
        long process;
        unsigned count;
    };
    std::filesystem::path folder;
    std::string mark;
    std::vector<entry> entries;
};
// A render's output, at its bit depth; PNG files take its bytes as they are.
std::vector<std::uint8_t> EncodeImage(const RenderedPixels& pixels, const std::string& path);

// Whether a path ends in the extension, ignoring case.
bool HasExtension(const std::string& path, const std::string& extension);

}  // namespace headless
