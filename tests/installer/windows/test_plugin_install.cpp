#include <gtest/gtest.h>

#include <windows.h>

#include "installer/system.h"
#include "plugin_file_writer.h"
#include "windows_scratch.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace installer {
namespace {

using testing::built_plugin;
using testing::exists;
using testing::fresh_folder;
using testing::is_folder;
using testing::read_bytes;

// A machine of one test: plug-in folders and the common data folder inside
// a scratch folder.
struct machine {
    explicit machine(const std::wstring& name) : root(fresh_folder(name)) { CreateDirectoryW(data().c_str(), nullptr); }

    std::wstring data() const { return root + L"\\ProgramData"; }
    std::wstring plugin_folder(const std::wstring& name) const
    {
        const std::wstring folder = root + L"\\" + name;
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }
    system_places places() const
    {
        system_places places;
        places.common_data_folder = [folder = data()] { return qvsdk::file_path(std::wstring_view(folder)); };
        return places;
    }

    std::wstring root;
};

std::wstring plugin_in(const std::wstring& folder) { return folder + L"\\Quorvel\\QVPelorin.aex"; }

bool writable(const std::wstring& file)
{
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> names_in(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::vector<qvsdk::file_path> folders(const std::vector<std::wstring>& texts)
{
    std::vector<qvsdk::file_path> out;
    for (const std::wstring& text : texts)
        out.emplace_back(std::wstring_view(text));
    return out;
}

// Runs one install on a worker thread, as the window does.
std::vector<std::int32_t> install(System& system, const std::vector<std::wstring>& plugin_dirs)
{
    system.BeginInstall(plugin_dirs.size(), 0);
    std::thread worker(&System::Install, &system, folders(plugin_dirs), std::vector<qvsdk::file_path>(),
                       qvsdk::file_path());
    worker.join();
    EXPECT_TRUE(system.IsDone());
    return system.plugin_status.snapshot();
}

TEST(PluginInstall, WritesTheCarriedPluginIntoEveryChosenFolder)
{
    machine m(L"install_success");
    const std::wstring first = m.plugin_folder(L"AE 2017");
    const std::wstring second = m.plugin_folder(L"AE 2018");
    System system(m.places());
    // The second folder's text ends with a backslash: its target has two.
    EXPECT_EQ(install(system, {first, L"", second + L"\\"}), (std::vector<std::int32_t>{2, 0, 2}));

    const std::vector<std::uint8_t> plugin = built_plugin();
    ASSERT_GT(plugin.size(), 100000u);
    EXPECT_TRUE(read_bytes(plugin_in(first)) == plugin);
    EXPECT_TRUE(read_bytes(plugin_in(second)) == plugin);
    EXPECT_TRUE(is_folder(m.data() + L"\\Quorvel"));

    // A second run replaces the files, a longer one there included.
    testing::write_bytes(plugin_in(first), std::vector<std::uint8_t>(plugin.size() + 5000, 0xcd));
    EXPECT_EQ(install(system, {first, L"", L""}), (std::vector<std::int32_t>{2, 0, 0}));
    EXPECT_TRUE(read_bytes(plugin_in(first)) == plugin);
}

TEST(PluginInstall, TargetFolderAppendsToTheTextAsItIs)
{
    EXPECT_EQ(System::TargetFolder(qvsdk::file_path("C:\\AE\\Plug-ins")), L"C:\\AE\\Plug-ins\\Quorvel");
    EXPECT_EQ(System::TargetFolder(qvsdk::file_path("C:/AE/Plug-ins/")), L"C:\\AE\\Plug-ins\\\\Quorvel");
}

// A folder that cannot take the file fails with 40, a plug-in folder that is
// not there with 406 (it is not made); the folders after it are still
// installed and the data folder is still made.
TEST(PluginInstall, AFolderThatCannotTakeTheFileFailsAlone)
{
    enum class obstacle { missing_folder, missing_parent, read_only_file, read_only_folder, file_in_use,
                          file_for_folder };
    struct scenario {
        const char* name;
        obstacle kind;
        std::int32_t status;
    };
    for (const scenario& s : {scenario{"missing_folder", obstacle::missing_folder, 406},
                              scenario{"missing_parent", obstacle::missing_parent, 406},
                              scenario{"read_only_file", obstacle::read_only_file, 40},
                              scenario{"read_only_folder", obstacle::read_only_folder, 40},
                              scenario{"file_in_use", obstacle::file_in_use, 40},
                              scenario{"file_for_folder", obstacle::file_for_folder, 40}}) {
        SCOPED_TRACE(s.name);
        machine m(std::wstring(L"install_") + std::wstring(s.name, s.name + std::char_traits<char>::length(s.name)));
        std::wstring bad = m.plugin_folder(L"Bad");
        const std::wstring good = m.plugin_folder(L"Good");
        HANDLE held = INVALID_HANDLE_VALUE;
        switch (s.kind) {
        case obstacle::missing_folder:
            bad = m.root + L"\\Missing";
            break;
        case obstacle::missing_parent:
            bad = m.root + L"\\Missing\\Plug-ins";
            break;
        case obstacle::read_only_file:
        case obstacle::file_in_use:
            CreateDirectoryW((bad + L"\\Quorvel").c_str(), nullptr);
            testing::write_bytes(plugin_in(bad), {1, 2, 3});
            if (s.kind == obstacle::read_only_file) {
                ASSERT_TRUE(SetFileAttributesW(plugin_in(bad).c_str(), FILE_ATTRIBUTE_READONLY));
                if (writable(plugin_in(bad))) {
                    // Wine run by the superuser lets it write read-only files.
                    std::printf("read-only files are writable here: case not run\n");
                    SetFileAttributesW(plugin_in(bad).c_str(), FILE_ATTRIBUTE_NORMAL);
                    continue;
                }
            } else {
                held = CreateFileW(plugin_in(bad).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            }
            break;
        case obstacle::read_only_folder:
            // Under Wine, a folder of a file system that not even the
            // superuser may add to.
            bad = L"Z:\\sys";
            if (!is_folder(bad)) {
                std::printf("no read-only folder here: case not run\n");
                continue;
            }
            break;
        case obstacle::file_for_folder:
            testing::write_bytes(bad + L"\\Quorvel", {1});
            break;
        }

        System system(m.places());
        EXPECT_EQ(install(system, {bad, good}), (std::vector<std::int32_t>{s.status, 2}));
        if (s.kind == obstacle::missing_folder || s.kind == obstacle::missing_parent) {
            EXPECT_FALSE(exists(bad));
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesW(plugin_in(bad).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(read_bytes(plugin_in(good)) == built_plugin());
        if (s.kind == obstacle::read_only_file || s.kind == obstacle::file_in_use) {
            // The installed file stays as it was, and nothing is left beside it.
            EXPECT_EQ(read_bytes(plugin_in(bad)), (std::vector<std::uint8_t>{1, 2, 3}));
            EXPECT_EQ(names_in(bad + L"\\Quorvel"), std::vector<std::wstring>{L"QVPelorin.aex"});
        }
        EXPECT_TRUE(is_folder(m.data() + L"\\Quorvel"));
    }
}

// Folders named relative to the current folder or drive, as a version's
// registry value may give them, are refused with 40 whether or not they name
// a folder that is there; nothing is written for them, and the folders after
// them are still installed. An empty folder is no version and is passed by.
TEST(PluginInstall, AFolderThatDependsOnTheCurrentFolderOrDriveIsRefused)
{
    machine m(L"install_relative");
    const std::wstring good = m.plugin_folder(L"Good");
    m.plugin_folder(L"Plug-ins");
    const std::wstring drive = m.root.substr(0, 2);
    ASSERT_EQ(drive[1], L':');
    // The last is how discovery lists an empty registry value.
    const std::vector<std::wstring> relative = {L".", L"Plug-ins", L".\\Plug-ins", drive + L"Plug-ins",
                                                m.root.substr(2) + L"\\Plug-ins", L"\"\""};
    std::vector<std::wstring> chosen = relative;
    chosen.push_back(L"");
    chosen.push_back(good);
    System system(m.places());

    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(m.root.c_str()));
    const std::vector<std::int32_t> statuses = install(system, chosen);
    SetCurrentDirectoryW(previous);

    std::vector<std::int32_t> expected(relative.size(), 40);
    expected.push_back(0);
    expected.push_back(2);
    EXPECT_EQ(statuses, expected);
    EXPECT_FALSE(exists(m.root + L"\\Quorvel"));
    EXPECT_FALSE(exists(m.root + L"\\Plug-ins\\Quorvel"));
    EXPECT_TRUE(read_bytes(plugin_in(good)) == built_plugin());
}

// A program without the plug-in resource, or none at all: every chosen
// folder fails with 20 and no file is written.
TEST(PluginInstall, WithoutThePluginResourceEveryFolderFails)
{
    for (const std::wstring& bundle : {testing::built_plugin_path(), std::wstring(L"C:\\no such installer.exe")}) {
        machine m(L"install_no_resource");
        const std::wstring a = m.plugin_folder(L"A");
        const std::wstring b = m.plugin_folder(L"B");
        system_places places = m.places();
        places.bundle = qvsdk::file_path(std::wstring_view(bundle));
        System system(places);
        EXPECT_EQ(install(system, {a, L"", b}), (std::vector<std::int32_t>{20, 0, 20}));
        EXPECT_FALSE(exists(plugin_in(a)));
        EXPECT_FALSE(exists(plugin_in(b)));
    }
}

// When the system names no common data folder, no "Quorvel" is made in the
// current folder; the plug-in is installed all the same.
TEST(PluginInstall, WithoutACommonDataFolderNothingIsMadeInTheCurrentFolder)
{
    machine m(L"install_no_data_folder");
    const std::wstring a = m.plugin_folder(L"A");
    system_places places = m.places();
    places.common_data_folder = [] { return qvsdk::file_path(); };
    System system(places);

    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(m.root.c_str()));
    const std::vector<std::int32_t> statuses = install(system, {a});
    SetCurrentDirectoryW(previous);

    EXPECT_EQ(statuses, std::vector<std::int32_t>{2});
    EXPECT_FALSE(exists(m.root + L"\\Quorvel"));
}

// The shared data folder's status, which the window reports: made, made
// before, not makeable (a file in its place, or a parent that is a file), or
// not asked for when the system names no common data folder.
TEST(PluginInstall, TheSharedDataFolderReportsWhetherItWasMade)
{
    enum class data_folder { none, exists, file_in_place, file_for_parent, not_named };
    struct scenario {
        const char* name;
        data_folder kind;
        std::int32_t status;
    };
    for (const scenario& s : {scenario{"made", data_folder::none, 2}, scenario{"there already", data_folder::exists, 2},
                              scenario{"a file in its place", data_folder::file_in_place, 220},
                              scenario{"a file for its parent", data_folder::file_for_parent, 220},
                              scenario{"not named", data_folder::not_named, 0}}) {
        SCOPED_TRACE(s.name);
        machine m(L"install_data_folder");
        const std::wstring a = m.plugin_folder(L"A");
        system_places places = m.places();
        switch (s.kind) {
        case data_folder::none:
            break;
        case data_folder::exists:
            CreateDirectoryW((m.data() + L"\\Quorvel").c_str(), nullptr);
            break;
        case data_folder::file_in_place:
            testing::write_bytes(m.data() + L"\\Quorvel", {7});
            break;
        case data_folder::file_for_parent:
            testing::write_bytes(m.root + L"\\Common", {7});
            places.common_data_folder = [folder = m.root + L"\\Common\\Data"] {
                return qvsdk::file_path(std::wstring_view(folder));
            };
            break;
        case data_folder::not_named:
            places.common_data_folder = [] { return qvsdk::file_path(); };
            break;
        }
        System system(places);
        // The plug-in folders do not depend on it.
        EXPECT_EQ(install(system, {a}), std::vector<std::int32_t>{2});
        EXPECT_EQ(system.data_folder_status.load(), s.status);
        EXPECT_EQ(is_folder(m.data() + L"\\Quorvel"), s.kind == data_folder::none || s.kind == data_folder::exists);
    }
}

// A stop asked for before the worker reaches a folder: no folder is begun,
// nor the shared data folder, and the worker ends.
TEST(PluginInstall, AStopRequestStartsNoFurtherFolder)
{
    machine m(L"install_stopped");
    const std::wstring a = m.plugin_folder(L"A");
    const std::wstring b = m.plugin_folder(L"B");
    System system(m.places());
    system.BeginInstall(2, 0);
    system.RequestStop();
    std::thread worker(&System::Install, &system, folders({a, b}), std::vector<qvsdk::file_path>(),
                       qvsdk::file_path());
    worker.join();
    EXPECT_TRUE(system.IsDone());
    EXPECT_EQ(system.plugin_status.snapshot(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(system.data_folder_status.load(), 0);
    EXPECT_FALSE(exists(a + L"\\Quorvel"));
    EXPECT_FALSE(exists(m.data() + L"\\Quorvel"));

    // The next run is not stopped: BeginInstall clears the request.
    EXPECT_EQ(install(system, {a, b}), (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(system.data_folder_status.load(), 2);
}

// Test doubles of the file calls: the write stores as many bytes as it
// reports, the flush and the replace report what they are told to; each
// records the flags it was given and passes them on.
DWORD write_limit = 0;
bool flush_succeeds = true;
bool move_succeeds = true;
int flushes = 0;
DWORD create_flags = 0;
DWORD move_flags = 0;
std::wstring moved_from;

HANDLE WINAPI recorded_create(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE model)
{
    create_flags = flags;
    return CreateFileW(name, access, sharing, security, disposition, flags, model);
}

BOOL WINAPI limited_write(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    return WriteFile(file, bytes, size < write_limit ? size : write_limit, written, overlapped);
}

BOOL WINAPI counted_flush(HANDLE file)
{
    ++flushes;
    if (!flush_succeeds) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return FlushFileBuffers(file);
}

BOOL WINAPI recorded_move(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    moved_from = from;
    move_flags = flags;
    if (!move_succeeds) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

// Only a file written to its last byte, flushed and put in place counts as
// installed. Until then the plug-in that was installed stays as it was, and
// nothing but it is left in the folder.
TEST(PluginInstall, OnlyAWholeFlushedFileReplacesTheInstalledOne)
{
    struct scenario {
        const char* name;
        DWORD limit;
        bool flushed;
        bool moved;
        std::int32_t status;
    };
    const std::vector<std::uint8_t> bytes(300000, 0x5a);
    const std::vector<std::uint8_t> old_bytes(310000, 0x17);
    const DWORD size = static_cast<DWORD>(bytes.size());
    for (const scenario& s : {scenario{"whole", size, true, true, 2}, scenario{"half written", size / 2, true, true, 50},
                              scenario{"last byte missing", size - 1, true, true, 50},
                              scenario{"flush failed", size, false, true, 50},
                              scenario{"replace refused", size, true, false, 40}}) {
        for (const bool installed_before : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (installed_before ? ", over an installed plug-in" : ""));
            const std::wstring folder = fresh_folder(L"writer");
            const std::wstring target = folder + L"\\QVPelorin.aex";
            if (installed_before)
                testing::write_bytes(target, old_bytes);
            write_limit = s.limit;
            flush_succeeds = s.flushed;
            move_succeeds = s.moved;
            flushes = 0;
            create_flags = 0;
            move_flags = 0;
            moved_from.clear();
            file_calls calls;
            calls.create_file = &recorded_create;
            calls.write_file = &limited_write;
            calls.flush_file_buffers = &counted_flush;
            calls.move_file = &recorded_move;
            EXPECT_EQ(write_plugin_file(target, bytes.data(), size, calls), s.status);
            // Written through to the disk, then put in place in one step.
            EXPECT_NE(create_flags & FILE_FLAG_WRITE_THROUGH, 0u);
            if (s.status == 2 || s.status == 40) {
                EXPECT_EQ(flushes, 1);
                EXPECT_EQ(moved_from, target + L".tmp");
                EXPECT_EQ(move_flags, static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
            } else {
                EXPECT_TRUE(moved_from.empty());
            }
            if (s.status == 2) {
                EXPECT_TRUE(read_bytes(target) == bytes);
                EXPECT_EQ(names_in(folder), std::vector<std::wstring>{L"QVPelorin.aex"});
            } else if (installed_before) {
                EXPECT_TRUE(read_bytes(target) == old_bytes);
                EXPECT_EQ(names_in(folder), std::vector<std::wstring>{L"QVPelorin.aex"});
            } else {
                EXPECT_TRUE(names_in(folder).empty());
            }
        }
    }
}

}  // namespace
}  // namespace installer
