#pragma once

// The folder a test program writes into: a folder of the process's own, made
// under the one the test environment names (QV_TEST_TMP), else under the
// system's temporary folder. Never the current folder: a test run from the
// source tree would leave its output there. Two runs of one program at once
// (two test commands over one build tree) never share a file: the process
// holds its folder while it lives, and each new run of the program removes
// the folders of its runs that have ended, so a run's files stay for a look
// until the program runs again.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <random>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace test_folder {

// The start of this program's folders' names.
inline std::string Prefix()
{
#ifdef _WIN32
    const std::string program = std::filesystem::u8path(_pgmptr).stem().u8string();
#else
    const std::string program = program_invocation_short_name;
#endif
    return "qv-test-" + program + "-";
}

// The folders of the program's runs that have ended go; one that cannot is
// said and tried again at the next start.
inline void RemoveEnded(const std::filesystem::path& parent, const std::string& prefix)
{
    std::error_code error;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        if (entry.path().filename().u8string().rfind(prefix, 0) == 0)
            folders.push_back(entry.path());
    }
    for (const std::filesystem::path& folder : folders) {
#ifdef _WIN32
        // Its holder keeps a file in it open, which cannot be removed meanwhile.
        if (!std::filesystem::remove(folder / ".held", error))
            continue;
#else
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool ended = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!ended) {
            close(fd);
            continue;
        }
#endif
        std::filesystem::remove_all(folder, error);
        if (error)
            std::fprintf(stderr, "test folder: cannot remove %s of an ended run: %s\n", folder.u8string().c_str(),
                         error.message().c_str());
#ifndef _WIN32
        close(fd);
#endif
    }
}

inline std::string Make()
{
    const char* given = std::getenv("QV_TEST_TMP");
    const std::filesystem::path parent =
        given && *given ? std::filesystem::u8path(given) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(parent);
    const std::string prefix = Prefix();
    RemoveEnded(parent, prefix);
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[9];
        std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(random()));
        const std::filesystem::path folder = parent / (prefix + name);
        if (!std::filesystem::create_directory(folder))
            continue;
        // Held open for the process's life, by none of the programs it starts.
        if (_wfopen((folder / ".held").c_str(), L"wN") == nullptr)
            break;
        return folder.u8string();
    }
#else
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = (parent / (prefix + "XXXXXX")).string();
        if (!mkdtemp(folder.data()))
            break;
        // Locked for the process's life (programs it starts do not inherit
        // the lock). Another process's start may have removed it before the
        // lock was taken: then it is made anew.
        const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held < 0)
            continue;
        struct stat locked {};
        struct stat named {};
        if (flock(held, LOCK_EX) == 0 && fstat(held, &locked) == 0 && locked.st_nlink > 0 &&
            stat(folder.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            return folder;
        close(held);
    }
#endif
    throw std::runtime_error("cannot make a test folder in " + parent.u8string());
}

// The program's folder; the same on every call.
inline const std::string& Root()
{
    static const std::string root = Make();
    return root;
}

}  // namespace test_folder
