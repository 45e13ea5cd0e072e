#include "../system.h"

#include <Security/Authorization.h>
#include <libproc.h>

#include "qvsdk/utils/qv_assert.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace installer {

namespace {

// Frees the authorization, destroying its rights, when the scope ends.
class authorization_holder {
public:
    authorization_holder() = default;
    ~authorization_holder()
    {
        if (reference != nullptr)
            AuthorizationFree(reference, kAuthorizationFlagDestroyRights);
    }
    authorization_holder(const authorization_holder&) = delete;
    authorization_holder& operator=(const authorization_holder&) = delete;

    AuthorizationRef reference = nullptr;
};

// What became of a tool: collected_elsewhere when its end was collected by
// another part of the process (GNUstep collects the ends of every child) and
// its exit status is lost.
enum class outcome { not_started, failed, succeeded, collected_elsewhere };

constexpr int status_lost = -2;

std::vector<pid_t> child_processes()
{
    std::vector<pid_t> children(512);
    const int count = proc_listchildpids(getpid(), children.data(), static_cast<int>(children.size() * sizeof(pid_t)));
    children.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::sort(children.begin(), children.end());
    return children;
}

// The exit status of the one child the tool runs in, found among the children
// that appeared while it was started; other children of the process (the
// toolkit starts helpers of its own) are left to their owners. -1 when it did
// not exit normally; status_lost when its end was collected elsewhere.
int wait_for_tool(const std::vector<pid_t>& before, const std::vector<pid_t>& after)
{
    std::vector<pid_t> started;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(started));
    // Rarely another child was started meanwhile: the tool is the one that
    // ends, its output being closed already. A candidate that is no longer a
    // child of this process is out.
    while (started.size() > 1) {
        const std::vector<pid_t> now = child_processes();
        std::vector<pid_t> still;
        std::set_intersection(started.begin(), started.end(), now.begin(), now.end(), std::back_inserter(still));
        started = still;
        for (const pid_t candidate : started) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(candidate), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == candidate) {
                started = {candidate};
                break;
            }
        }
        if (started.size() > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (started.empty())
        return status_lost;
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(started.front(), &status, 0);
    } while (ended == -1 && errno == EINTR);
    if (ended == -1 && errno == ECHILD)
        return status_lost;
    return ended == started.front() && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs one tool with administrator rights and waits for its end: its output
// is read until the tool closes it, then its own exit status is collected.
outcome run_privileged(AuthorizationRef authorization, const char* tool, std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The system hands out no process id: the tool is the child that appears.
    const std::vector<pid_t> before = child_processes();
    FILE* output = nullptr;
    if (AuthorizationExecuteWithPrivileges(authorization, tool, kAuthorizationFlagDefaults, argv.data(), &output) !=
        errAuthorizationSuccess)
        return outcome::not_started;
    const std::vector<pid_t> after = child_processes();
    if (output != nullptr) {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, output) > 0) {
        }
        std::fclose(output);
    }
    const int status = wait_for_tool(before, after);
    if (status == status_lost)
        return outcome::collected_elsewhere;
    return status == 0 ? outcome::succeeded : outcome::failed;
}

// A tool that failed, or whose work is not there, has not done its step; the
// work decides alone when the tool's exit status was lost.
bool step_done(outcome result, bool work_done)
{
    return (result == outcome::succeeded || result == outcome::collected_elsewhere) && work_done;
}

int mode_of(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

bool is_folder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Absent, as against there but not usable by this process.
bool is_missing(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Every name the install makes inside a plug-in folder is shorter than 64
// bytes: with the longest folder it takes, its paths fit the system's.
static_assert(longest_plugin_folder + 63 < 1024 && 1024 <= PATH_MAX, "plug-in paths fit the system's path size");

// A folder the privileged tools may be given: a full path no longer than the
// error text promises.
bool usable_folder(const qvsdk::file_path& folder)
{
    const std::string& text = folder.native();
    return !text.empty() && text[0] == '/' && text.size() <= longest_plugin_folder;
}

// The names in a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> names_in(const std::string& path)
{
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    return names;
}

// Whether two files hold the same bytes.
bool same_content(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::vector<char> one(65536);
    std::vector<char> two(65536);
    while (first && second) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        if (first.gcount() != second.gcount() ||
            !std::equal(one.begin(), one.begin() + first.gcount(), two.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

std::string link_target(const std::string& path)
{
    std::vector<char> target(PATH_MAX);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    return length > 0 ? std::string(target.data(), static_cast<std::size_t>(length)) : std::string();
}

// Whether the copy holds every entry of the source, of the same kind, files
// with the same bytes and links to the same place.
bool same_tree(const std::string& source, const std::string& copy)
{
    struct stat from {};
    struct stat to {};
    if (lstat(source.c_str(), &from) != 0 || lstat(copy.c_str(), &to) != 0)
        return false;
    if ((from.st_mode & S_IFMT) != (to.st_mode & S_IFMT))
        return false;
    if (S_ISREG(from.st_mode))
        return from.st_size == to.st_size && same_content(source, copy);
    if (S_ISLNK(from.st_mode))
        return link_target(source) == link_target(copy);
    if (!S_ISDIR(from.st_mode))
        return true;
    const std::vector<std::string> names = names_in(source);
    return std::all_of(names.begin(), names.end(),
                       [&](const std::string& name) { return same_tree(source + "/" + name, copy + "/" + name); });
}

// What replaces put aside under the hidden name and could not remove.
constexpr const char* set_aside_prefix = ".QVPelorin.plugin.old-";

// Installs the bundle into one plug-in folder; the status it ends with. The
// new bundle is copied beside the installed one under a temporary name and
// checked, and only then takes the installed one's place: whatever fails,
// the bundle that was there stays whole.
std::int32_t install_into(AuthorizationRef authorization, const qvsdk::file_path& source,
                          const qvsdk::file_path& folder)
{
    if (!is_folder(source.native()))
        return error_plugin_missing;
    if (!usable_folder(folder))
        return error_folder_unusable;
    if (is_missing(folder.native()))
        return error_folder_missing;
    const std::string destination = folder.append(qvsdk::file_path("Quorvel")).native();
    const std::string bundle = destination + "/QVPelorin.plugin";
    const std::string staged = destination + "/.QVPelorin.plugin.new";

    // mkdir fails when the folder is there already: the folder itself shows
    // whether it can be used.
    if (run_privileged(authorization, "/bin/mkdir", {destination}) == outcome::not_started)
        return error_copy_not_started;
    run_privileged(authorization, "/bin/chmod", {"775", destination});
    if (!is_folder(destination))
        return error_copy_failed;

    const auto remove_staged = [&] { run_privileged(authorization, "/bin/rm", {"-rf", staged}); };
    struct step {
        const char* tool;
        std::vector<std::string> arguments;
        std::function<bool()> work_done;
    };
    const step copy_steps[] = {
        {"/bin/rm", {"-rf", staged}, [&] { return is_missing(staged); }},
        {"/usr/bin/ditto", {source.native(), staged}, [&] { return same_tree(source.native(), staged); }},
        {"/bin/chmod", {"-R", "775", staged}, [&] { return mode_of(staged) == 0775; }},
    };
    for (const step& s : copy_steps) {
        const outcome result = run_privileged(authorization, s.tool, s.arguments);
        if (!step_done(result, s.work_done())) {
            remove_staged();
            return result == outcome::not_started ? error_copy_not_started : error_copy_failed;
        }
    }

    // Bundles that earlier replaces put aside and could not remove go now.
    // One still in use stays under its hidden name, which no host loads, for
    // the next install to try again: nothing to tell the user.
    std::vector<std::string> leftovers{"-rf"};
    for (const std::string& name : names_in(destination)) {
        if (name.compare(0, std::strlen(set_aside_prefix), set_aside_prefix) == 0)
            leftovers.push_back(destination + "/" + name);
    }
    if (leftovers.size() > 1)
        run_privileged(authorization, "/bin/rm", leftovers);
    // Named by this process, and by a number when a leftover still holds
    // that name.
    std::string replaced = destination + "/" + set_aside_prefix + std::to_string(getpid());
    for (int n = 2; !is_missing(replaced); ++n)
        replaced = destination + "/" + set_aside_prefix + std::to_string(getpid()) + "-" + std::to_string(n);

    // The swap: the installed bundle steps aside whole, the new one takes its
    // name. When either move fails the old one comes back, wherever the
    // failed move left it.
    const bool had_bundle = !is_missing(bundle);
    const auto undo = [&] {
        if (had_bundle && is_missing(bundle) && !is_missing(replaced))
            run_privileged(authorization, "/bin/mv", {replaced, bundle});
        remove_staged();
        return error_copy_failed;
    };
    if (had_bundle) {
        const outcome aside = run_privileged(authorization, "/bin/mv", {bundle, replaced});
        if (!step_done(aside, is_missing(bundle) && !is_missing(replaced)))
            return undo();
    }
    const outcome moved = run_privileged(authorization, "/bin/mv", {staged, bundle});
    if (!step_done(moved, is_missing(staged) && is_folder(bundle))) {
        // A move that did its work and still failed: the new bundle goes back.
        if (is_missing(staged) && !is_missing(bundle))
            run_privileged(authorization, "/bin/mv", {bundle, staged});
        return undo();
    }
    // The new bundle is in place; what of the old one cannot be removed stays
    // aside under its hidden name until a later install.
    if (had_bundle)
        run_privileged(authorization, "/bin/rm", {"-rf", replaced});
    return status_installed;
}

// The shared data folder: writable for every user, who may remove only what
// they made there (the sticky bit). Never a folder relative to the current
// one.
std::int32_t make_data_folder(AuthorizationRef authorization, const qvsdk::file_path& common)
{
    if (!usable_folder(common))
        return status_nothing_done;
    const std::string shared = common.append(qvsdk::file_path("Quorvel")).native();
    if (run_privileged(authorization, "/bin/mkdir", {shared}) == outcome::not_started)
        return error_data_folder_failed;
    const outcome opened = run_privileged(authorization, "/bin/chmod", {"1777", shared});
    return step_done(opened, is_folder(shared) && mode_of(shared) == 01777) ? status_installed
                                                                              : error_data_folder_failed;
}

}  // namespace

void System::Install(const std::vector<qvsdk::file_path>& plugin_dirs, const std::vector<qvsdk::file_path>&,
                     const qvsdk::file_path&)
{
    QV_ASSERT(plugin_dirs.size() == plugin_status.size());
    try {
        authorization_holder authorization;
        const bool granted =
            AuthorizationCreate(nullptr, kAuthorizationEmptyEnvironment, kAuthorizationFlagDefaults,
                                &authorization.reference) == errAuthorizationSuccess &&
            [&] {
                AuthorizationItem right{kAuthorizationRightExecute, 0, nullptr, 0};
                AuthorizationRights rights{1, &right};
                const AuthorizationFlags flags = kAuthorizationFlagInteractionAllowed |
                                                 kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;
                return AuthorizationCopyRights(authorization.reference, &rights, kAuthorizationEmptyEnvironment,
                                               flags, nullptr) == errAuthorizationSuccess;
            }();
        if (!granted) {
            for (std::size_t i = 0; i < plugin_dirs.size(); ++i) {
                if (!plugin_dirs[i].native().empty())
                    plugin_status.set(i, error_rights_refused);
            }
        } else {
            bool complete = true;
            for (std::size_t i = 0; i < plugin_dirs.size() && complete; ++i) {
                if (plugin_dirs[i].native().empty())
                    continue;
                if (StopRequested()) {
                    complete = false;
                    break;
                }
                plugin_status.set(i, status_installing);
                const std::int32_t result = install_into(authorization.reference, install_source, plugin_dirs[i]);
                plugin_status.set(i, result);
                complete = result == status_installed;
            }
            // Once every chosen folder is installed, even when a stop came
            // during the last one: nothing was left to stop, and the plug-ins
            // in place need the folder.
            if (complete)
                data_folder_status.store(make_data_folder(authorization.reference, install_data_root),
                                         std::memory_order_relaxed);
        }
    } catch (...) {
        FailUnfinished(plugin_dirs);
    }
    done.store(true, std::memory_order_release);
}

}  // namespace installer
