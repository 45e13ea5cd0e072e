#pragma once

#include "file_path.h"

#include <cstdint>

namespace qvsdk {

// The status of one file-system entry, read once on construction with links
// followed. A missing entry reads as not existing, size 0, times 0, kind other.
class file_stats {
public:
    static constexpr std::int32_t kind_file = 0;
    static constexpr std::int32_t kind_folder = 1;
    static constexpr std::int32_t kind_other = 2;  // any other type, or not read

    explicit file_stats(const file_path& path);

    // For a folder the sum of the sizes of every file below it, else the
    // entry's own size.
    std::uint64_t size() const;

    // Adds the size of every file below the folder to the total. Links to
    // folders inside are not entered, so the walk always ends.
    void calc_folder_size(file_path folder, std::uint64_t& total) const;

    std::uint8_t exists = 0;
    std::uint64_t file_size = 0;
    std::int64_t creation_time = 0;  // seconds since 1970-01-01 UTC
    std::int64_t modification_time = 0;
    std::int32_t kind = kind_other;
    file_path path;
};

}  // namespace qvsdk
