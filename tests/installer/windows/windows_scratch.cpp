/*
 * Gives tests scratch folders and small file helpers that work on wide Windows paths.
 */
#include "windows_scratch.h"

#include <gtest/gtest.h>

#include "qvsdk/utils/strings.h"
#include "tests/support/test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace installer::testing {

namespace {

std::wstring full_path(const std::wstring& path)
{
    // 32768 characters hold the longest path Windows takes, terminator included. The call returns
    // 0 on failure and the size it needs when the buffer is too small; either way the path goes
    // back unchanged.
    std::vector<wchar_t> full(32768);
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    return length > 0 && length < full.size() ? std::wstring(full.data(), length) : path;
}

}  // namespace

std::wstring fresh_folder(const std::wstring& name)
{
    const std::wstring base = full_path(qvsdk::utf8_to_wstring(test_folder::Root()));
    const std::wstring folder = base + L"\\installer_windows\\" + name;
    std::error_code ignored;
    // A folder that is not there yet is no error here. create_directories also makes missing
    // parents, and throws if it fails.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::uint8_t> read_bytes(const std::wstring& path)
{
    // A file that cannot be opened reads as an empty vector.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE only leaves this function: the test is marked failed, but the caller runs on.
    ASSERT_TRUE(out.good());
}

bool is_folder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first check a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring built_plugin_path() { return full_path(qvsdk::utf8_to_wstring(QV_BUILT_PLUGIN)); }

std::vector<std::uint8_t> built_plugin() { return read_bytes(built_plugin_path()); }

}  // namespace installer::testing
