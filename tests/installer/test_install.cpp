#include <gtest/gtest.h>

#include "authorization_control.h"
#include "install_root.h"

#include <spawn.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <thread>

namespace installer {
namespace {

using qv_stand_in::authorization::record;
using testing::exists;
using testing::install_root;
using testing::mode_of;
using testing::tree_of;

std::vector<qvsdk::file_path> folders(std::initializer_list<std::string> texts)
{
    std::vector<qvsdk::file_path> out;
    for (const std::string& text : texts)
        out.emplace_back(text);
    return out;
}

// Runs one install on a worker thread, as the window does.
std::vector<std::int32_t> install(System& system, const std::vector<qvsdk::file_path>& plugin_dirs)
{
    system.BeginInstall(plugin_dirs.size(), 0);
    std::thread worker(&System::Install, &system, plugin_dirs, std::vector<qvsdk::file_path>(), qvsdk::file_path());
    worker.join();
    EXPECT_TRUE(system.IsDone());
    return system.plugin_status.snapshot();
}

std::vector<std::string> calls_of_kind(const std::string& kind)
{
    std::vector<std::string> out;
    for (const record& call : qv_stand_in::authorization::calls()) {
        if (call[0] == kind) {
            std::string line;
            for (std::size_t i = 1; i < call.size(); ++i)
                line += (i == 1 ? "" : " ") + call[i];
            out.push_back(line);
        }
    }
    return out;
}

void settle(const install_root& root, std::int32_t answer, std::vector<std::string> unstartable = {})
{
    qv_stand_in::authorization::settings settings;
    settings.root = root.path();
    settings.answer = answer;
    settings.unstartable = std::move(unstartable);
    qv_stand_in::authorization::configure(settings);
}

TEST(Install, CopiesTheBundleWithItsModesAndMakesTheSharedFolder)
{
    install_root root("install_success");
    root.make_installer_bundle(true, true);
    const std::string first = root.make_plugin_folder("AE 2017");
    const std::string second = root.make_plugin_folder("AE 2018");
    // A file someone left in the shared folder keeps its mode.
    const std::string shared = root.data_root() + "/Quorvel";
    mkdir(shared.c_str(), 0755);
    testing::write_file(shared + "/settings.txt", "mine");
    chmod((shared + "/settings.txt").c_str(), 0644);
    // An older install is replaced, not merged into.
    mkdir((first + "/Quorvel").c_str(), 0700);
    mkdir((first + "/Quorvel/QVPelorin.plugin").c_str(), 0700);
    testing::write_file(first + "/Quorvel/QVPelorin.plugin/stale", "old");

    System system(root.places());
    EXPECT_EQ(install(system, folders({first, "", second})), (std::vector<std::int32_t>{2, 0, 2}));

    std::map<std::string, std::string> expected = tree_of(root.plugin_source());
    for (auto& [path, entry] : expected) {
        // Folders and files are 775 after the copy; links stay links.
        if (entry[0] == 'd')
            entry = "d 775";
        else if (entry[0] == 'f')
            entry = "f 775 " + entry.substr(entry.find(' ', 2) + 1);
    }
    for (const std::string& folder : {first, second}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(mode_of(folder + "/Quorvel"), 0775);
        EXPECT_EQ(mode_of(folder + "/Quorvel/QVPelorin.plugin"), 0775);
        EXPECT_EQ(tree_of(folder + "/Quorvel/QVPelorin.plugin"), expected);
    }
    // Every user may write in the shared folder and remove only their own files.
    EXPECT_EQ(mode_of(shared), 01777);
    EXPECT_EQ(mode_of(shared + "/settings.txt"), 0644);

    // Rights asked for once, the commands one by one, the rights destroyed.
    EXPECT_EQ(calls_of_kind("copy_rights"), (std::vector<std::string>{"system.privilege.admin 19"}));
    // The new bundle is copied beside the old one, which then steps aside.
    const std::string into = first + "/Quorvel";
    const std::string target = into + "/QVPelorin.plugin";
    const std::string staged = into + "/.QVPelorin.plugin.new";
    const std::string aside = into + "/.QVPelorin.plugin.old-" + std::to_string(getpid());
    const std::vector<std::string> commands = calls_of_kind("execute");
    ASSERT_EQ(commands.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 8),
              (std::vector<std::string>{"/bin/mkdir " + into, "/bin/chmod 775 " + into, "/bin/rm -rf " + staged,
                                        "/usr/bin/ditto " + root.plugin_source() + " " + staged,
                                        "/bin/chmod -R 775 " + staged, "/bin/mv " + target + " " + aside,
                                        "/bin/mv " + staged + " " + target, "/bin/rm -rf " + aside}));
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{"/bin/mkdir " + shared, "/bin/chmod 1777 " + shared}));
    EXPECT_EQ(system.data_folder_status.load(), 2);
    for (const std::string& left : {staged, aside})
        EXPECT_FALSE(exists(left)) << left;
    EXPECT_EQ(calls_of_kind("free"), (std::vector<std::string>{"8"}));
    EXPECT_EQ(qv_stand_in::authorization::open_references(), 0);
}

TEST(Install, RefusedRightsFailEveryChosenFolderAndChangeNothing)
{
    for (const std::int32_t answer : {-60005, -60006, -60008}) {
        SCOPED_TRACE(answer);
        install_root root("install_refused");
        root.make_installer_bundle(true, true);
        const std::string a = root.make_plugin_folder("A");
        const std::string c = root.make_plugin_folder("C");
        settle(root, answer);
        System system(root.places());
        EXPECT_EQ(install(system, folders({a, "", c})), (std::vector<std::int32_t>{400, 0, 400}));
        EXPECT_TRUE(calls_of_kind("execute").empty());
        EXPECT_FALSE(exists(a + "/Quorvel"));
        EXPECT_FALSE(exists(root.data_root() + "/Quorvel"));
        EXPECT_EQ(qv_stand_in::authorization::open_references(), 0);
    }
}

// Each failure stops the run at its folder: later folders keep 0 and no
// shared folder is made.
TEST(Install, AFailedFolderStopsTheRunWithItsCode)
{
    struct scenario {
        const char* name;
        std::int32_t code;
    };
    for (const scenario& s : {scenario{"copy_not_started", 401}, scenario{"plugin_missing", 402},
                              scenario{"copy_failed", 403}, scenario{"folder_relative", 404},
                              scenario{"folder_too_long", 404}, scenario{"folder_missing", 406},
                              scenario{"move_does_nothing", 403}}) {
        SCOPED_TRACE(s.name);
        install_root root(std::string("install_") + s.name);
        const std::string name = s.name;
        root.make_installer_bundle(true, name != "plugin_missing");
        const std::string a = root.make_plugin_folder("A");
        std::string b = root.make_plugin_folder("B");
        const std::string c = root.make_plugin_folder("C");
        if (name == "copy_not_started")
            settle(root, 0, {"/usr/bin/ditto"});
        if (name == "move_does_nothing") {
            // No bundle there before: only the check after the move that
            // should bring the new one in finds it missing.
            qv_stand_in::authorization::settings settings;
            settings.root = root.path();
            settings.idle = {"/bin/mv"};
            qv_stand_in::authorization::configure(settings);
        }
        if (name == "copy_failed")
            testing::write_file(b + "/Quorvel", "a file where the folder goes");
        if (name == "folder_missing")
            b = root.path() + "/Applications/Removed/Plug-ins";
        if (name == "folder_relative")
            b = "Applications/B/Plug-ins";
        if (name == "folder_too_long")
            b += "/" + std::string(longest_plugin_folder - b.size(), 'x');

        System system(root.places());
        const bool first_fails = name == "plugin_missing" || name == "copy_not_started" || name == "move_does_nothing";
        if (first_fails) {
            EXPECT_EQ(install(system, folders({a, b, c})), (std::vector<std::int32_t>{s.code, 0, 0}));
        } else {
            EXPECT_EQ(install(system, folders({a, b, c})), (std::vector<std::int32_t>{2, s.code, 0}));
            EXPECT_TRUE(exists(a + "/Quorvel/QVPelorin.plugin/Contents/MacOS/QVPelorin"));
        }
        EXPECT_FALSE(exists(b + "/Quorvel/QVPelorin.plugin"));
        EXPECT_FALSE(exists(a + "/Quorvel/.QVPelorin.plugin.new"));
        EXPECT_FALSE(exists(c + "/Quorvel"));
        EXPECT_FALSE(exists(root.data_root() + "/Quorvel"));
        EXPECT_EQ(qv_stand_in::authorization::open_references(), 0);
    }
}

// A folder exactly as long as the error text allows is installed into.
TEST(Install, AFolderOfTheLongestLengthIsTaken)
{
    install_root root("install_longest");
    root.make_installer_bundle(true, true);
    std::string folder = root.make_plugin_folder("A");
    // Names of at most 200 bytes, as a file system takes them.
    while (folder.size() < longest_plugin_folder) {
        folder += "/" + std::string(std::min<std::size_t>(200, longest_plugin_folder - folder.size() - 1), 'x');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    ASSERT_EQ(folder.size(), longest_plugin_folder);
    System system(root.places());
    EXPECT_EQ(install(system, folders({folder})), std::vector<std::int32_t>{2});
}

TEST(Install, WithoutASupportFolderNoSharedFolderIsMade)
{
    install_root root("install_no_support");
    root.make_installer_bundle(true, true);
    const std::string a = root.make_plugin_folder("A");
    system_places places = root.places();
    places.common_data_folder = [] { return qvsdk::file_path(); };
    System system(places);

    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(root.path().c_str()), 0);
    const std::vector<std::int32_t> statuses = install(system, folders({a}));
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(statuses, std::vector<std::int32_t>{2});
    EXPECT_FALSE(exists(root.path() + "/Quorvel"));
    // Every path handed to a tool is a full one; the stand-in would not even
    // start a tool on a relative path, so the commands asked for count.
    EXPECT_TRUE(calls_of_kind("not_started").empty());
    for (const record& call : qv_stand_in::authorization::calls()) {
        const bool command = call[0] == "execute" || call[0] == "not_started";
        for (std::size_t i = 2; command && i < call.size(); ++i) {
            const std::string& word = call[i];
            EXPECT_TRUE(word[0] == '/' || word[0] == '-' || std::isdigit(static_cast<unsigned char>(word[0])))
                << word;
        }
    }
    EXPECT_EQ(calls_of_kind("execute").size(), 6u);
    EXPECT_EQ(system.data_folder_status.load(), 0);
}

TEST(Install, EachAttemptStartsFromClearedStatuses)
{
    install_root root("install_retry");
    root.make_installer_bundle(true, true);
    const std::string a = root.make_plugin_folder("A");
    const std::string b = root.make_plugin_folder("B");
    settle(root, 0, {"/usr/bin/ditto"});
    System system(root.places());
    EXPECT_EQ(install(system, folders({a, b})), (std::vector<std::int32_t>{401, 0}));

    // The retry passes the folders still to do; the rest read 0, not 401.
    settle(root, 0);
    system.BeginInstall(2, 0);
    EXPECT_FALSE(system.IsDone());
    EXPECT_EQ(system.plugin_status.snapshot(), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(install(system, folders({"", b})), (std::vector<std::int32_t>{0, 2}));
}

// Marks a file as one that cannot be removed, as one owned by someone else
// is: immutable for the superuser, in a read-only folder for anyone else.
void set_unremovable(const std::string& file, bool unremovable)
{
    if (geteuid() != 0) {
        chmod(file.substr(0, file.rfind('/')).c_str(), unremovable ? 0555 : 0775);
        return;
    }
    const int handle = open(file.c_str(), O_RDONLY | O_NOFOLLOW);
    ASSERT_GE(handle, 0) << file;
    int flags = 0;
    EXPECT_EQ(ioctl(handle, FS_IOC_GETFLAGS, &flags), 0);
    flags = unremovable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    EXPECT_EQ(ioctl(handle, FS_IOC_SETFLAGS, &flags), 0);
    close(handle);
}

// An installed bundle with a file that cannot be removed, as one in use or
// owned by someone else.
struct old_install {
    std::string folder;
    std::string bundle;
    std::map<std::string, std::string> tree;

    explicit old_install(const std::string& plugin_folder) : folder(plugin_folder + "/Quorvel")
    {
        bundle = folder + "/QVPelorin.plugin";
        EXPECT_EQ(mkdir(folder.c_str(), 0775), 0);
        EXPECT_EQ(mkdir(bundle.c_str(), 0775), 0);
        EXPECT_EQ(mkdir((bundle + "/Contents").c_str(), 0775), 0);
        testing::write_file(bundle + "/Contents/Info.plist", "the old one");
        EXPECT_EQ(mkdir((bundle + "/Contents/MacOS").c_str(), 0775), 0);
        testing::write_file(bundle + "/Contents/MacOS/QVPelorin", "old code");
        set_unremovable(bundle + "/Contents/MacOS/QVPelorin", true);
        tree = tree_of(bundle);
    }
    // What the test leaves must be removable with the rest of the root,
    // wherever the install put it.
    ~old_install()
    {
        nftw(folder.c_str(),
             [](const char* path, const struct stat*, int kind, struct FTW*) {
                 const std::string text = path;
                 if (kind == FTW_F && text.size() > 16 && text.compare(text.size() - 16, 16, "/MacOS/QVPelorin") == 0)
                     set_unremovable(text, false);
                 return 0;
             },
             16, FTW_PHYS);
    }
};

std::vector<std::string> hidden_entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& [path, entry] : tree_of(folder)) {
        if (path[0] == '.' && path.find('/') == std::string::npos)
            names.push_back(path);
    }
    return names;
}

// Whatever step of a replace fails, the installed bundle stays whole where it
// was and nothing of the new one is left beside it. A tool's failure counts
// even when its work looks done, and a copy is checked even when its tool
// reports success.
TEST(Install, AFailedReplaceKeepsTheInstalledBundle)
{
    struct scenario {
        const char* name;
        const char* key;
        std::vector<std::string> tools;
        std::int32_t code;
        bool leftover = false;
    };
    const scenario scenarios[] = {
        {"copy_fails_after_copying", "failing", {"/usr/bin/ditto"}, 403},
        {"copy_copies_nothing", "idle", {"/usr/bin/ditto"}, 403},
        // Copies that succeed and copied only part, or a file changed.
        {"copy_leaves_out_a_file", "partial", {"/usr/bin/ditto"}, 403},
        {"copy_changes_a_byte", "garbled", {"/usr/bin/ditto"}, 403},
        {"tools_do_nothing", "idle", {"/usr/bin/ditto", "/bin/chmod", "/bin/mv"}, 403},
        // An earlier run's half copy that stays where the new one goes: only
        // the check of what was copied finds it.
        {"copy_leaves_a_half_copy", "idle", {"/bin/rm", "/usr/bin/ditto"}, 403, true},
        {"modes_fail", "failing", {"/bin/chmod"}, 403},
        {"moves_fail_after_moving", "failing", {"/bin/mv"}, 403},
        {"moves_not_started", "unstartable", {"/bin/mv"}, 403},
        {"removal_not_started", "unstartable", {"/bin/rm"}, 401},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        install_root root(std::string("install_replace_") + s.name);
        root.make_installer_bundle(true, true);
        const std::string folder = root.make_plugin_folder("A");
        const old_install old(folder);
        if (s.leftover) {
            const std::string half = folder + "/Quorvel/.QVPelorin.plugin.new";
            ASSERT_EQ(mkdir(half.c_str(), 0775), 0);
            ASSERT_EQ(mkdir((half + "/Contents").c_str(), 0775), 0);
        }
        qv_stand_in::authorization::settings settings;
        settings.root = root.path();
        const std::string key = s.key;
        (key == "failing"   ? settings.failing
         : key == "idle"    ? settings.idle
         : key == "partial" ? settings.partial
         : key == "garbled" ? settings.garbled
                            : settings.unstartable) = s.tools;
        qv_stand_in::authorization::configure(settings);

        System system(root.places());
        EXPECT_EQ(install(system, folders({folder})), std::vector<std::int32_t>{s.code});
        EXPECT_EQ(tree_of(old.bundle), old.tree);
        EXPECT_EQ(hidden_entries(folder + "/Quorvel"),
                  s.leftover ? std::vector<std::string>{".QVPelorin.plugin.new"} : std::vector<std::string>{})
            << "left beside it";
        EXPECT_EQ(system.data_folder_status.load(), 0);
    }
}

// The old bundle's file that cannot be removed does not keep the new bundle
// out: the old one is put aside whole under a hidden name.
TEST(Install, AnInstalledBundleThatCannotBeRemovedIsReplaced)
{
    install_root root("install_replace_stuck");
    root.make_installer_bundle(true, true);
    const std::string folder = root.make_plugin_folder("A");
    const old_install old(folder);
    System system(root.places());
    EXPECT_EQ(install(system, folders({folder})), std::vector<std::int32_t>{2});
    std::map<std::string, std::string> expected = tree_of(root.plugin_source());
    EXPECT_EQ(tree_of(old.bundle).size(), expected.size());
    EXPECT_TRUE(exists(old.bundle + "/Contents/MacOS/QVPelorin"));
    std::ifstream code(old.bundle + "/Contents/MacOS/QVPelorin");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(code), std::istreambuf_iterator<char>()), "old code");
    const std::vector<std::string> hidden = hidden_entries(folder + "/Quorvel");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0], ".QVPelorin.plugin.old-" + std::to_string(getpid()));
}

// What a replace put aside and could not remove goes when the folder is next
// installed into; while it still cannot be removed the install succeeds all
// the same and says nothing of it.
TEST(Install, BundlesPutAsideEarlierGoWhenTheFolderIsNextInstalledInto)
{
    install_root root("install_leftovers");
    root.make_installer_bundle(true, true);
    const std::string folder = root.make_plugin_folder("A");
    const old_install old(folder);
    // An earlier run's leftover, since freed.
    const std::string freed = folder + "/Quorvel/.QVPelorin.plugin.old-1";
    ASSERT_EQ(mkdir(freed.c_str(), 0775), 0);
    testing::write_file(freed + "/code", "older");
    const std::string stuck = folder + "/Quorvel/.QVPelorin.plugin.old-" + std::to_string(getpid());
    const std::string stuck_file = stuck + "/Contents/MacOS/QVPelorin";
    const std::map<std::string, std::string> installed = tree_of(root.plugin_source());

    System system(root.places());
    struct round {
        const char* name;
        bool stuck_still;
        std::vector<std::string> hidden;
    };
    const round rounds[] = {
        {"old bundle put aside, stuck", true, {".QVPelorin.plugin.old-" + std::to_string(getpid())}},
        {"still stuck", true, {".QVPelorin.plugin.old-" + std::to_string(getpid())}},
        {"freed", false, {}},
    };
    for (const round& r : rounds) {
        SCOPED_TRACE(r.name);
        if (!r.stuck_still)
            set_unremovable(stuck_file, false);
        EXPECT_EQ(install(system, folders({folder})), std::vector<std::int32_t>{2});
        EXPECT_EQ(hidden_entries(folder + "/Quorvel"), r.hidden);
        EXPECT_EQ(tree_of(old.bundle).size(), installed.size());
        EXPECT_TRUE(testing::exists(old.bundle + "/Contents/MacOS/QVPelorin"));
    }
}

// The tools are waited for by their own process id: a child of the installer
// that ended before is still there for its owner afterwards, and does not
// stand for a tool.
TEST(Install, OnlyTheToolsOwnProcessesAreWaitedFor)
{
    install_root root("install_own_children");
    root.make_installer_bundle(true, true);
    const std::string folder = root.make_plugin_folder("A");
    char program[] = "false";
    char* argv[] = {program, nullptr};
    pid_t other = -1;
    ASSERT_EQ(posix_spawn(&other, "/bin/false", nullptr, nullptr, argv, nullptr), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);  // ended, not collected

    System system(root.places());
    EXPECT_EQ(install(system, folders({folder})), std::vector<std::int32_t>{2});
    int status = 0;
    EXPECT_EQ(waitpid(other, &status, WNOHANG), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// The shared data folder has a status of its own: a folder whose commands do
// not start or fail is never reported as made.
TEST(Install, TheSharedDataFolderReportsItsFailure)
{
    struct scenario {
        const char* name;
        std::int32_t status;
    };
    for (const scenario& s : {scenario{"made", 2}, scenario{"outside", 220}, scenario{"modes_fail", 220},
                              scenario{"nothing_made", 220}}) {
        SCOPED_TRACE(s.name);
        install_root root(std::string("install_data_") + s.name);
        root.make_installer_bundle(true, true);
        system_places places = root.places();
        const std::string name = s.name;
        if (name == "outside")
            places.common_data_folder = [] { return qvsdk::file_path("/outside-the-root/Application Support"); };
        qv_stand_in::authorization::settings settings;
        settings.root = root.path();
        if (name == "modes_fail")
            settings.failing = {"/bin/chmod"};
        if (name == "nothing_made")
            settings.idle = {"/bin/mkdir", "/bin/chmod"};
        qv_stand_in::authorization::configure(settings);
        System system(places);
        install(system, {});
        EXPECT_EQ(system.data_folder_status.load(), s.status);
        EXPECT_EQ(exists(root.data_root() + "/Quorvel"), name == "made" || name == "modes_fail");
    }
}

// A stop asked for while a folder is being installed lets that folder finish
// and starts no other. The shared data folder is made only when no chosen
// folder was left unstarted: a stop during the last one still makes it.
TEST(Install, AStopEndsTheRunAfterTheCurrentFolder)
{
    struct scenario {
        const char* name;
        int folders;
        std::vector<std::int32_t> statuses;
        std::int32_t data_folder;
    };
    for (const scenario& s : {scenario{"during the first of three", 3, {2, 0, 0}, 0},
                              scenario{"during the only one", 1, {2}, 2}}) {
        SCOPED_TRACE(s.name);
        install_root root(std::string("install_stop_") + std::to_string(s.folders));
        root.make_installer_bundle(true, true);
        std::vector<std::string> names;
        for (const char* name : {"A", "B", "C"}) {
            if (static_cast<int>(names.size()) < s.folders)
                names.push_back(root.make_plugin_folder(name));
        }
        const std::vector<qvsdk::file_path> dirs(names.begin(), names.end());
        // The copy waits for the gate: the stop comes while it runs.
        const std::string gate = root.path() + "/go";
        qv_stand_in::authorization::settings settings;
        settings.root = root.path();
        settings.gate = {{"/usr/bin/ditto", gate}};
        qv_stand_in::authorization::configure(settings);

        System system(root.places());
        system.BeginInstall(dirs.size(), 0);
        std::thread worker(&System::Install, &system, dirs, std::vector<qvsdk::file_path>(), qvsdk::file_path());
        while (system.plugin_status.get(0) != status_installing && !system.IsDone())
            std::this_thread::yield();
        system.RequestStop();
        testing::write_file(gate, "");
        worker.join();
        EXPECT_EQ(system.plugin_status.snapshot(), s.statuses);
        EXPECT_TRUE(exists(dirs[0].native() + "/Quorvel/QVPelorin.plugin/Contents/MacOS/QVPelorin"));
        for (std::size_t i = 1; i < dirs.size(); ++i)
            EXPECT_FALSE(exists(dirs[i].native() + "/Quorvel")) << i;
        EXPECT_EQ(system.data_folder_status.load(), s.data_folder);
        EXPECT_EQ(exists(root.data_root() + "/Quorvel"), s.data_folder == 2);
        if (dirs.size() < 3)
            continue;

        // The next run starts without the request.
        EXPECT_EQ(install(system, folders({"", names[1], names[2]})), (std::vector<std::int32_t>{0, 2, 2}));
        EXPECT_EQ(system.data_folder_status.load(), 2);
    }
}

// The window reads statuses and the done flag while the worker writes them;
// run under ThreadSanitizer.
TEST(Install, TheWindowPollsAWorkerWithoutARace)
{
    install_root root("install_polled");
    root.make_installer_bundle(true, true);
    const std::vector<qvsdk::file_path> dirs =
        folders({root.make_plugin_folder("A"), root.make_plugin_folder("B"), root.make_plugin_folder("C")});
    System system(root.places());
    for (int attempt = 0; attempt < 2; ++attempt) {
        system.BeginInstall(dirs.size(), 0);
        std::thread worker(&System::Install, &system, dirs, std::vector<qvsdk::file_path>(), qvsdk::file_path());
        std::vector<std::int32_t> seen;
        bool finished = false;
        while (!finished) {
            finished = system.IsDone();
            seen = system.plugin_status.snapshot();
            for (const std::int32_t status : seen)
                EXPECT_TRUE(status >= 0 && status <= 2) << status;
            std::this_thread::yield();
        }
        worker.join();
        EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 2, 2}));
    }
}

// A process that takes the installer lock and then waits to be killed.
class lock_holder_process {
public:
    explicit lock_holder_process(const system_places& places)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            System held(places);
            const char answer = held.TakeInstallerLock() ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char answer = 0;
        taken = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~lock_holder_process() { kill_now(); }

    // As a crash ends it: no destructor runs.
    void kill_now()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    bool taken = false;

private:
    pid_t pid = -1;
};

TEST(InstallerLock, OneInstallerAtATimeUntilItsProcessEnds)
{
    install_root root("installer_lock");
    system_places places = root.places();
    places.instance_lock = qvsdk::file_path(root.path() + "/Shared/installer lock");
    ASSERT_EQ(mkdir((root.path() + "/Shared").c_str(), 01777), 0);

    {
        // Another user's umask leaves the file readable for every user.
        const mode_t previous = umask(077);
        System first(places);
        EXPECT_TRUE(first.TakeInstallerLock());
        umask(previous);
        EXPECT_EQ(mode_of(root.path() + "/Shared/installer lock"), 0644);
        EXPECT_TRUE(first.TakeInstallerLock()) << "taken again by its holder";
        System second(places);
        EXPECT_FALSE(second.TakeInstallerLock());
        EXPECT_FALSE(second.TakeInstallerLock());
    }
    System after(places);
    EXPECT_TRUE(after.TakeInstallerLock()) << "released when its holder ends";
}

TEST(InstallerLock, AProcessThatCrashesReleasesTheLock)
{
    install_root root("installer_lock_crash");
    system_places places = root.places();
    places.instance_lock = qvsdk::file_path(root.path() + "/installer.lock");

    lock_holder_process holder(places);
    ASSERT_TRUE(holder.taken);
    {
        System refused(places);
        EXPECT_FALSE(refused.TakeInstallerLock());
    }
    holder.kill_now();
    System next(places);
    EXPECT_TRUE(next.TakeInstallerLock());
}

// A shell script whose standard input is a pipe the test holds: a program
// it ends with exec cat lives until end() (or the destructor) closes the pipe,
// which then waits for it.
class program_on_a_pipe {
public:
    program_on_a_pipe() = default;
    ~program_on_a_pipe() { end(); }
    program_on_a_pipe(const program_on_a_pipe&) = delete;
    program_on_a_pipe& operator=(const program_on_a_pipe&) = delete;

    // Its standard output goes to `output`; posix_spawn's error code.
    int start(const char* script, int output)
    {
        int input[2];
        if (pipe2(input, O_CLOEXEC) != 0)
            return errno;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        std::string words[] = {"sh", "-c", script};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
        const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, nullptr);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        if (spawned != 0) {
            pid = -1;
            close(input[1]);
            return spawned;
        }
        write_end = input[1];
        return 0;
    }

    void end()
    {
        if (write_end >= 0)
            close(write_end);
        write_end = -1;
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid = -1;
    }

private:
    pid_t pid = -1;
    int write_end = -1;
};

// The copy tools the installer starts do not inherit the lock: one still
// running after the installer has ended holds nothing. The lock file is new
// the first time, there already the second.
TEST(InstallerLock, ProgramsStartedByTheHolderDoNotKeepIt)
{
    install_root root("installer_lock_children");
    system_places places = root.places();
    places.instance_lock = qvsdk::file_path(root.path() + "/installer.lock");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(exists(root.path() + "/installer.lock"), round == 1);
        program_on_a_pipe child;
        {
            System holder(places);
            ASSERT_TRUE(holder.TakeInstallerLock());
            // posix_spawn may return before the new program has closed what
            // it does not inherit: once the program writes, it has.
            int said[2];
            ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
            const int spawned = child.start("echo started; exec cat >/dev/null", said[1]);
            close(said[1]);
            std::string words;
            char buffer[16];
            for (ssize_t got = 0; spawned == 0 && words.find('\n') == std::string::npos;) {
                got = read(said[0], buffer, sizeof buffer);
                if (got == 0 || (got < 0 && errno != EINTR))
                    break;
                if (got > 0)
                    words.append(buffer, static_cast<std::size_t>(got));
            }
            close(said[0]);
            ASSERT_EQ(spawned, 0);
            ASSERT_EQ(words, "started\n");
        }
        {
            System next(places);
            EXPECT_TRUE(next.TakeInstallerLock());
        }
        child.end();
    }
}

// Never through a link someone put at the place; no lock then refuses no one.
TEST(InstallerLock, ALinkAtThePlaceIsNotFollowed)
{
    install_root root("installer_lock_link");
    testing::write_file(root.path() + "/victim", "keep");
    ASSERT_EQ(symlink((root.path() + "/victim").c_str(), (root.path() + "/installer.lock").c_str()), 0);
    system_places places = root.places();
    places.instance_lock = qvsdk::file_path(root.path() + "/installer.lock");
    System a(places);
    System b(places);
    EXPECT_TRUE(a.TakeInstallerLock());
    EXPECT_TRUE(b.TakeInstallerLock());
}

}  // namespace
}  // namespace installer
