#pragma once

// The folder a test program writes into: the one the test environment names
// (QV_TEST_TMP), else a folder of the program's own, made once under the
// system's temporary folder. Never the current folder: a test run from the
// source tree would leave its output there.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <process.h>

#include <random>
#else
#include <unistd.h>
#endif

namespace test_folder {

inline std::string Make()
{
    const char* given = std::getenv("QV_TEST_TMP");
    if (given && *given) {
        std::filesystem::create_directories(std::filesystem::u8path(given));
        return given;
    }
    const std::filesystem::path system = std::filesystem::temp_directory_path();
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            system / ("qv-test-" + std::to_string(_getpid()) + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder))
            return folder.u8string();
    }
    throw std::runtime_error("cannot make a test folder in " + system.u8string());
#else
    std::string pattern = (system / "qv-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a test folder in " + system.string());
    return pattern;
#endif
}

// The program's folder; the same on every call.
inline const std::string& Root()
{
    static const std::string root = Make();
    return root;
}

}  // namespace test_folder
