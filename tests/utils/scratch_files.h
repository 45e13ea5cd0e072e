#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

// Files of the tests, in the build tree's scratch folder when the test
// environment names one.
namespace scratch_files {

using bytes = std::vector<std::uint8_t>;

// A path for the file `name`, with no file there yet.
inline std::string path_for(const std::string& name)
{
    std::string path = test_folder::Root() + "/" + name;
    std::remove(path.c_str());
    return path;
}

inline void write(const std::string& path, const bytes& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

inline bytes read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

}  // namespace scratch_files
