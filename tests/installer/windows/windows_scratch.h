#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace installer::testing {

// A folder of its own for one test, made anew and empty under the tests'
// scratch folder, as a full Windows path without a trailing backslash.
std::wstring fresh_folder(const std::wstring& name);

std::vector<std::uint8_t> read_bytes(const std::wstring& path);
void write_bytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
bool is_folder(const std::wstring& path);
bool exists(const std::wstring& path);

// The plug-in module of this build, which the installer carries.
std::vector<std::uint8_t> built_plugin();
std::wstring built_plugin_path();

}  // namespace installer::testing
