#include "../system.h"

#include <Security/Authorization.h>

#include "qvsdk/utils/qv_assert.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>
#include <string>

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

enum class outcome { not_started, failed, succeeded };

// Runs one tool with administrator rights and waits for its end: its output
// is read until the tool closes it, then its exit status is collected.
outcome run_privileged(AuthorizationRef authorization, const char* tool, std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    FILE* output = nullptr;
    if (AuthorizationExecuteWithPrivileges(authorization, tool, kAuthorizationFlagDefaults, argv.data(), &output) !=
        errAuthorizationSuccess)
        return outcome::not_started;
    if (output != nullptr) {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, output) > 0) {
        }
        std::fclose(output);
    }
    // The system hands out no process id: the tool is the one child ended.
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(-1, &status, 0);
    } while (ended == -1 && errno == EINTR);
    return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? outcome::succeeded : outcome::failed;
}

bool is_folder(const qvsdk::file_path& path)
{
    struct stat info {};
    return !path.native().empty() && stat(path.native().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every name the install makes inside a plug-in folder is shorter than 64
// bytes: with the longest folder it takes, its paths fit the system's.
static_assert(longest_plugin_folder + 63 < 1024 && 1024 <= PATH_MAX, "plug-in paths fit the system's path size");

// Absent, as against there but not usable by this process.
bool is_missing(const qvsdk::file_path& path)
{
    struct stat info {};
    return stat(path.native().c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A folder the privileged tools may be given: a full path no longer than the
// error text promises.
bool usable_folder(const qvsdk::file_path& folder)
{
    const std::string& text = folder.native();
    return !text.empty() && text[0] == '/' && text.size() <= longest_plugin_folder;
}

// Installs the bundle into one plug-in folder; the status it ends with.
std::int32_t install_into(AuthorizationRef authorization, const qvsdk::file_path& source,
                          const qvsdk::file_path& folder)
{
    if (!is_folder(source))
        return error_plugin_missing;
    if (!usable_folder(folder))
        return error_folder_unusable;
    if (is_missing(folder))
        return error_folder_missing;
    const qvsdk::file_path destination = folder.append(qvsdk::file_path("Quorvel"));
    const qvsdk::file_path target = destination.append(qvsdk::file_path("QVPelorin.plugin"));
    const std::string& into = destination.native();
    const std::string& bundle = target.native();

    // mkdir fails when the folder is there already; the copy shows whether
    // it can be written.
    run_privileged(authorization, "/bin/mkdir", {into});
    run_privileged(authorization, "/bin/chmod", {"775", into});
    // The copy: the old bundle goes, the new one comes, its modes are set.
    // A step that cannot start or that fails ends this folder.
    for (const auto& [tool, arguments] :
         {std::pair<const char*, std::vector<std::string>>{"/bin/rm", {"-rf", bundle}},
          {"/usr/bin/ditto", {source.native(), bundle}},
          {"/bin/chmod", {"-R", "775", bundle}}}) {
        switch (run_privileged(authorization, tool, arguments)) {
        case outcome::not_started:
            return error_copy_not_started;
        case outcome::failed:
            return error_copy_failed;
        case outcome::succeeded:
            break;
        }
    }
    return is_folder(target) ? status_installed : error_copy_failed;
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
            const qvsdk::file_path& source = install_source;
            bool complete = true;
            for (std::size_t i = 0; i < plugin_dirs.size() && complete; ++i) {
                if (plugin_dirs[i].native().empty())
                    continue;
                plugin_status.set(i, status_installing);
                const std::int32_t result = install_into(authorization.reference, source, plugin_dirs[i]);
                plugin_status.set(i, result);
                complete = result == status_installed;
            }
            // The shared data folder: writable for every user, who may remove
            // only what they made there (the sticky bit). Never a folder
            // relative to the current one.
            const qvsdk::file_path& common = install_data_root;
            if (complete && usable_folder(common)) {
                const std::string shared = common.append(qvsdk::file_path("Quorvel")).native();
                run_privileged(authorization.reference, "/bin/mkdir", {shared});
                run_privileged(authorization.reference, "/bin/chmod", {"1777", shared});
            }
        }
    } catch (...) {
        FailUnfinished(plugin_dirs);
    }
    done.store(true, std::memory_order_release);
}

}  // namespace installer
