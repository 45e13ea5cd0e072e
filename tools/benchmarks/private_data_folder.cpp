/*
 * Builds a throwaway set of user folders and the environment variables that lead a process to
 * them, then reruns the current program under those variables. The constructor makes the folders,
 * writes an adapted GNUstep configuration and fills the variable list. That list is either turned
 * into shell text or set directly in a forked child. A marker variable tells the rerun program
 * that it is already inside, which ends the recursion. The parent holds the folder object until
 * the child has ended, and the destructor then deletes the tree.
 */
#include "private_data_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Marks the child of RunInPrivateDataFolder.
constexpr const char* InsideVariable = "QV_BENCH_DATA_FOLDER";

// The system's GNUstep configuration with every user folder moved under `home`
// and no user configuration file read.
std::string GnustepConfiguration(const fs::path& home)
{
    // If the file cannot be opened, the loop reads no lines and the result holds just the three
    // settings added at the end.
    const char* configured = std::getenv("GNUSTEP_CONFIG_FILE");
    std::ifstream system(configured ? configured : "/etc/GNUstep/GNUstep.conf");
    const std::regex setting("^(GNUSTEP_[A-Z_]+)=(.*)$");
    const std::regex userFolder("^GNUSTEP_USER_DIR_[A-Z_]+$");
    std::ostringstream text;
    for (std::string line; std::getline(system, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, setting))
            continue;
        const std::string name = match[1];
        std::string value = match[2];
        // A line GNUSTEP_USER_DIR_APPS=Applications becomes the path home/Applications. Other
        // GNUSTEP_USER_ settings are dropped, the library folder among them, because the closing
        // lines give their own values; system settings pass unchanged.
        if (std::regex_match(name, userFolder) && name != "GNUSTEP_USER_DIR_LIBRARY")
            text << name << "=" << (home / value).string() << "\n";
        else if (name.rfind("GNUSTEP_USER_", 0) != 0)
            text << line << "\n";
    }
    text << "GNUSTEP_USER_CONFIG_FILE=\n"
         << "GNUSTEP_USER_DEFAULTS_DIR=" << (home / "GNUstep/Defaults").string() << "\n"
         << "GNUSTEP_USER_DIR_LIBRARY=" << (home / "GNUstep/Library").string() << "\n";
    return text.str();
}

}  // namespace

PrivateDataFolder::PrivateDataFolder(const std::string& name)
{
    std::random_device random;
    // The random number keeps runs that overlap from sharing a folder.
    root = fs::temp_directory_path() / (name + "_" + std::to_string(random()));
    fs::create_directories(root / "home");
    fs::create_directories(root / "pocl");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child can read it.
    std::ofstream(root / "GNUstep.conf") << GnustepConfiguration(root / "home");
    environment = {{"HOME", (root / "home").string()},
                   {"GNUSTEP_CONFIG_FILE", (root / "GNUstep.conf").string()},
                   {"XDG_CACHE_HOME", (root / "home/.cache").string()},
                   {"POCL_CACHE_DIR", (root / "pocl").string()},
                   {"MESA_SHADER_CACHE_DIR", (root / "mesa").string()}};
}

PrivateDataFolder::~PrivateDataFolder()
{
    std::error_code ignored;  // a destructor does not throw
    fs::remove_all(root, ignored);
}

std::string PrivateDataFolder::EnvCommand() const
{
    std::string command = "env";
    for (const auto& [name, value] : environment)
        command += " " + name + "=" + ShellQuoted(value);
    return command;
}

std::string ShellQuoted(const std::string& text)
{
    // Inside single quotes the shell treats only the quote itself as special, so each one closes
    // the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunInPrivateDataFolder(const std::string& name, char** argv)
{
    if (std::getenv(InsideVariable))
        return -1;
    const PrivateDataFolder folder(name);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        // The variables are set before execv because the new program image inherits this
        // environment at its start.
        for (const auto& [variable, value] : folder.Environment())
            setenv(variable.c_str(), value.c_str(), 1);
        setenv(InsideVariable, folder.Root().c_str(), 1);
        execv("/proc/self/exe", argv);
        // Reached only when execv fails. _exit skips destructors and exit handlers, so the child
        // does not delete the parent's folder or flush its copied stdio buffers.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR means wait again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    // A child killed by signal 9 gives 137, as in a shell. The result is never negative, so
    // callers can tell it from the child's -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
