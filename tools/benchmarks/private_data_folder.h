#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A temporary folder that stands in for the user's own folders while a
// benchmark runs: GNUstep's user folders (the application-support folder that
// holds the renderer's program cache among them), HOME, PoCL's and Mesa's
// caches. A new one is empty, so its caches are cold; it is removed whole when
// it goes. The settings reach a process when it starts (GNUstep reads its
// configuration from the environment the process began with), so they are
// given to child processes.
class PrivateDataFolder {
public:
    // `name` begins the folder's name under the system's temporary folder.
    explicit PrivateDataFolder(const std::string& name);
    ~PrivateDataFolder();
    PrivateDataFolder(const PrivateDataFolder&) = delete;
    PrivateDataFolder& operator=(const PrivateDataFolder&) = delete;

    const std::filesystem::path& Root() const { return root; }
    // The environment variables, name and value, that point a process here.
    const std::vector<std::pair<std::string, std::string>>& Environment() const { return environment; }
    // The same as an `env` command's start, quoted for the shell.
    std::string EnvCommand() const;

private:
    std::filesystem::path root;
    std::vector<std::pair<std::string, std::string>> environment;
};

// `text` as one word of a shell command, whatever characters it holds.
std::string ShellQuoted(const std::string& text);

// Runs this program again as a child over a private data folder of its own,
// made for the run and removed after it, and gives the child's exit status; in
// that child gives -1 and the caller goes on.
int RunInPrivateDataFolder(const std::string& name, char** argv);
