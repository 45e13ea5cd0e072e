#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include "installer/system.h"
#include "qvsdk/utils/qv_exception.h"

#include <optional>
#include <string>
#include <vector>

namespace installer {
namespace {

const std::wstring versions_path = L"SOFTWARE\\Quorvel Tests\\After Effects";

// The versions key of one test under HKEY_LOCAL_MACHINE, made empty and
// removed at the end.
class versions_key {
public:
    versions_key() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, versions_path.c_str()); }
    ~versions_key() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, versions_path.c_str()); }

    // A version subkey with the value "PluginInstallPath" of the given type
    // and bytes; no value when the bytes are missing.
    void add(const std::wstring& version, std::optional<std::vector<BYTE>> value, DWORD type = REG_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (versions_path + L"\\" + version).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (value) {
            EXPECT_EQ(RegSetValueExW(key, L"PluginInstallPath", 0, type, value->data(),
                                     static_cast<DWORD>(value->size())),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    // A string value with its terminator, as the system stores one.
    void add(const std::wstring& version, const std::wstring& folder) { add(version, text_bytes(folder, true)); }

    static std::vector<BYTE> text_bytes(const std::wstring& text, bool terminated)
    {
        const BYTE* first = reinterpret_cast<const BYTE*>(text.c_str());
        return std::vector<BYTE>(first, first + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    }
};

system_places test_places()
{
    system_places places;
    places.versions_key = "SOFTWARE\\Quorvel Tests\\After Effects";
    return places;
}

std::vector<std::string> texts(const std::vector<qvsdk::file_path>& folders)
{
    std::vector<std::string> out;
    for (const qvsdk::file_path& folder : folders)
        out.push_back(folder.to_string());
    return out;
}

TEST(RegistryDiscovery, EachVersionFillsItsSlot)
{
    versions_key key;
    const std::vector<std::pair<std::wstring, int>> versions = {
        {L"8.0", -1}, {L"9.0", -1}, {L"10.0", 2}, {L"10.5", 3}, {L"11", 4},   {L"12", 5},
        {L"13", 6},   {L"13.5", 7}, {L"13.8", 8}, {L"14.0", 9}, {L"15.0", 10}, {L"13.0", 11},
    };
    std::vector<std::string> expected(version_slot_count);
    for (const auto& [version, slot] : versions) {
        const std::wstring folder = L"C:\\Adobe\\AE " + version + L"\\Plug-ins";
        key.add(version, folder);
        if (slot >= 0)
            expected[static_cast<std::size_t>(slot)] = "C:\\Adobe\\AE " + std::string(version.begin(), version.end()) +
                                                       "\\Plug-ins";
    }
    System system(test_places());
    EXPECT_EQ(texts(system.FindPluginFolders()), expected);
    // "13.0" is not "13": it is another version, named by its subkey.
    EXPECT_EQ(system.version_names[11], "13.0");
    EXPECT_EQ(system.version_names[6], "CC2014");
}

TEST(RegistryDiscovery, AnotherVersionNamesSlot11)
{
    struct scenario {
        std::vector<std::wstring> versions;
        std::string name;
    };
    // Subkeys are listed in name order: the last one wins.
    for (const scenario& s : {scenario{{L"17.0", L"16.0"}, "17.0"},
                              scenario{{L"Pr\u00e9version 2"}, "Pr\xC3\xA9version 2"}}) {
        SCOPED_TRACE(s.name);
        versions_key key;
        for (const std::wstring& version : s.versions)
            key.add(version, L"D:\\" + version);
        System system(test_places());
        const std::vector<qvsdk::file_path> found = system.FindPluginFolders();
        EXPECT_EQ(system.version_names[11], s.name);
        EXPECT_EQ(found[11].to_string(), "D:\\" + s.name);
    }
}

TEST(RegistryDiscovery, FoldersAreReadWholeAsStoredTextWithBackslashes)
{
    struct scenario {
        const char* name;
        std::optional<std::vector<BYTE>> value;
        DWORD type;
        std::string expected;
    };
    const std::wstring long_folder = L"E:\\" + std::wstring(126, L'x');
    const std::wstring longest_folder = L"E:\\" + std::wstring(4000, L'y');
    const std::vector<scenario> scenarios = {
        {"forward slashes", versions_key::text_bytes(L"C:/AE/Plug-ins", true), REG_SZ, "C:\\AE\\Plug-ins"},
        {"stored without a terminator", versions_key::text_bytes(L"C:\\AE", false), REG_SZ, "C:\\AE"},
        // Longer than any first guess at a buffer: asked for by size.
        {"130 characters", versions_key::text_bytes(long_folder, true), REG_SZ,
         std::string(long_folder.begin(), long_folder.end())},
        {"4003 characters", versions_key::text_bytes(longest_folder, true), REG_SZ,
         std::string(longest_folder.begin(), longest_folder.end())},
        // Listed, as a folder no Windows name can be, so that it fails
        // with its code rather than vanish.
        {"an empty value", versions_key::text_bytes(L"", true), REG_SZ, "\"\""},
        {"an empty value without a terminator", std::vector<BYTE>{}, REG_SZ, "\"\""},
        {"no value", std::nullopt, REG_SZ, ""},
        {"an expandable string", versions_key::text_bytes(L"%ProgramFiles%\\AE", true), REG_EXPAND_SZ, ""},
        {"a number", std::vector<BYTE>{1, 0, 0, 0}, REG_DWORD, ""},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        versions_key key;
        key.add(L"14.0", s.value, s.type);
        System system(test_places());
        EXPECT_EQ(system.FindPluginFolders()[9].to_string(), s.expected);
    }
}

TEST(RegistryDiscovery, WithoutTheKeyEverySlotIsEmpty)
{
    versions_key key;
    system_places places = test_places();
    places.versions_key += "\\Missing";
    System system(places);
    EXPECT_EQ(texts(system.FindPluginFolders()), std::vector<std::string>(version_slot_count));
    EXPECT_EQ(system.version_names[11], "Other");
}

// Sets who may do what with a key, in the system's text form of a security
// descriptor.
void set_access(HKEY key, const wchar_t* descriptor)
{
    PSECURITY_DESCRIPTOR security = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security,
                                                                     nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security), ERROR_SUCCESS);
    LocalFree(security);
}

// A key that is there but cannot be read is a failure the installer reports,
// never a machine without After Effects.
TEST(RegistryDiscovery, AKeyThatCannotBeReadIsReported)
{
    versions_key key;
    key.add(L"14.0", L"C:\\AE");
    HKEY held = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, versions_path.c_str(), 0, KEY_ALL_ACCESS, &held), ERROR_SUCCESS);
    set_access(held, L"D:(D;;KA;;;WD)");
    System system(test_places());
    try {
        system.FindPluginFolders();
        ADD_FAILURE() << "a key that cannot be read was taken for no key";
    } catch (const qv_exception& error) {
        EXPECT_STREQ(error.what(), "The list of After Effects versions in the registry could not be read (error 5).");
    }
    // The handle keeps its rights: everyone may again, and the key goes.
    set_access(held, L"D:(A;;KA;;;WD)");
    RegCloseKey(held);
}

// The installer reads the key After Effects itself writes.
TEST(RegistryDiscovery, TheRealPlacesReadAfterEffectsKey)
{
    const wchar_t* version = L"SOFTWARE\\Adobe\\After Effects\\15.0";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, version, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::vector<BYTE> folder = versions_key::text_bytes(L"C:\\Program Files\\AE\\Plug-ins", true);
    RegSetValueExW(key, L"PluginInstallPath", 0, REG_SZ, folder.data(), static_cast<DWORD>(folder.size()));
    RegCloseKey(key);
    System system;
    const std::vector<qvsdk::file_path> found = system.FindPluginFolders();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, version);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, version);
    EXPECT_EQ(found[10].to_string(), "C:\\Program Files\\AE\\Plug-ins");
}

}  // namespace
}  // namespace installer
