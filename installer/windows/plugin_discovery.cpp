#include "../system.h"
#include "registry_key.h"

#include "qvsdk/utils/file_system.h"
#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/strings.h"

#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace installer {

namespace {

constexpr int no_slot = -1;
constexpr int other_slot = 11;

// Subkey names are compared whole: "13.0" is not "13".
int slot_of_version(std::wstring_view name)
{
    static constexpr std::pair<std::wstring_view, int> table[] = {
        {L"8.0", no_slot}, {L"9.0", no_slot}, {L"10.0", 2}, {L"10.5", 3}, {L"11", 4},  {L"12", 5},
        {L"13", 6},        {L"13.5", 7},      {L"13.8", 8}, {L"14.0", 9}, {L"15.0", 10},
    };
    for (const auto& [version, slot] : table) {
        if (name == version)
            return slot;
    }
    return other_slot;
}

// A string value read whole, whatever its length: its size is asked for
// first, and asked again should it grow in between. Nothing for a missing
// value or one of another type.
std::optional<std::wstring> string_value(HKEY key, const wchar_t* name)
{
    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        // One unit more: a stored value need not end with a terminator.
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD read = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        return std::wstring(text.data(), wcsnlen(text.data(), read / sizeof(wchar_t)));
    }
}

// The reason the installer gives for a registry call that failed.
std::string registry_failure(LSTATUS status)
{
    return "The list of After Effects versions in the registry could not be read (error " + std::to_string(status) +
           ").";
}

// One pass over the version subkeys of a key opened in one registry view;
// false, with the reason, when the key could not be read. A subkey removed
// meanwhile is no failure: that version is gone.
bool add_versions(HKEY versions, REGSAM view, std::vector<qvsdk::file_path>& found,
                  std::array<std::string, version_slot_count>& names, std::string& error)
{
    DWORD count = 0;
    const LSTATUS info = RegQueryInfoKeyW(versions, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    if (info != ERROR_SUCCESS) {
        error = registry_failure(info);
        return false;
    }
    for (DWORD index = 0; index < count; ++index) {
        // Key names are at most 255 units long.
        wchar_t name[256];
        DWORD length = 256;
        const LSTATUS listed = RegEnumKeyExW(versions, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS) {
            error = registry_failure(listed);
            return false;
        }
        registry_key version;
        const LSTATUS opened = version.open(versions, name, KEY_QUERY_VALUE | view);
        if (opened == ERROR_FILE_NOT_FOUND)
            continue;
        if (opened != ERROR_SUCCESS) {
            error = registry_failure(opened);
            return false;
        }
        const std::optional<std::wstring> folder = string_value(version.get(), L"PluginInstallPath");
        if (!folder)
            continue;
        const std::wstring_view version_name(name, length);
        const int slot = slot_of_version(version_name);
        if (slot == no_slot)
            continue;
        // An empty value is listed all the same, as the folder "" (no
        // Windows name holds quotes): it fails as any relative folder does,
        // and the user learns why that version gets no plug-in.
        const std::wstring_view text = folder->empty() ? std::wstring_view(L"\"\"") : std::wstring_view(*folder);
        found[static_cast<std::size_t>(slot)] = qvsdk::file_path(text);
        if (slot == other_slot)
            names[other_slot] = qvsdk::wstring_to_utf8(version_name);
    }
    return true;
}

bool is_32_bit_process_on_64_bit_windows()
{
    BOOL emulated = FALSE;
    return IsWow64Process(GetCurrentProcess(), &emulated) && emulated;
}

}  // namespace

system_places system_places::real()
{
    system_places places;
    places.versions_key = "SOFTWARE\\Adobe\\After Effects";
    places.common_data_folder = [] { return qvsdk::get_common_data_path(); };
    // Seen by every session, so that two users do not install at once.
    places.instance_lock = qvsdk::file_path("Global\\QVPelorinInstaller");
    return places;
}

std::vector<qvsdk::file_path> System::FindPluginFolders()
{
    std::vector<qvsdk::file_path> found(version_slot_count);
    std::string error;
    search(found, error);
    if (!error.empty())
        throw qv_exception(error);
    return found;
}

void System::search(std::vector<qvsdk::file_path>& found, std::string& error)
{
    const std::wstring key = qvsdk::utf8_to_wstring(places.versions_key);
    // A 32-bit installer sees the 32-bit view first; the 64-bit view, read
    // second, wins.
    std::vector<REGSAM> views{0};
    if (is_32_bit_process_on_64_bit_windows())
        views.push_back(KEY_WOW64_64KEY);
    for (const REGSAM view : views) {
        registry_key versions;
        const LSTATUS opened = versions.open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ | view);
        // No key: no After Effects in this view.
        if (opened == ERROR_FILE_NOT_FOUND)
            continue;
        if (opened != ERROR_SUCCESS) {
            error = registry_failure(opened);
            return;
        }
        if (!add_versions(versions.get(), view, found, version_names, error))
            return;
    }
}

}  // namespace installer
