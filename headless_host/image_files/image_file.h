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
// name (cut to leave room within the system's 255-byte names), the writing
// process and a count.
std::string TemporaryName(const std::string& name, long process, unsigned count);
// Removes the temporaries of WriteFileBytes that writers whose process has
// ended (a kill) left in the folder; those of running processes stay.
void RemoveStaleTemporaries(const std::filesystem::path& folder);
// A render's output, at its bit depth; PNG files take its bytes as they are.
std::vector<std::uint8_t> EncodeImage(const RenderedPixels& pixels, const std::string& path);

// Whether a path ends in the extension, ignoring case.
bool HasExtension(const std::string& path, const std::string& extension);

}  // namespace headless
