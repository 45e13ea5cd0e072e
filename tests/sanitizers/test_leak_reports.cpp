// Leaks of ours made through the libraries whose own leaks the leak checker
// passes over are still reported, and programs that give back what they made,
// or keep it until they exit, report nothing: planted_leaks run with the test
// run's own suppressions and options, and with those of the programs that run
// GNUstep's windows.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int code = -1;
    std::string err;
};

// Runs of planted_leaks side by side, each with its report read to the end.
std::vector<Outcome> Planted(const std::vector<std::string>& commandLines)
{
    std::vector<FILE*> runs;
    for (const std::string& line : commandLines)
        runs.push_back(popen((line + " 2>&1 >/dev/null").c_str(), "r"));
    std::vector<Outcome> outcomes(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i])
            continue;
        char buffer[4096];
        for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, runs[i])) > 0;)
            outcomes[i].err.append(buffer, got);
        const int status = pclose(runs[i]);
        outcomes[i].code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcomes;
}

// The command line of a case with the options of this run (the environment
// the test inherits), then with those of the programs that run GNUstep's
// windows.
std::vector<std::string> CommandLines(const std::string& arguments)
{
    const std::string program = "'" QV_PLANTED_LEAKS "' " + arguments;
    return {program, "env '" QV_GNUSTEP_ASAN_OPTIONS "' " + program};
}

// Whether a direct leak in the report was allocated in the library.
bool DirectLeakFrom(const std::string& report, const std::string& library)
{
    for (std::size_t at = report.find("Direct leak of "); at != std::string::npos;
         at = report.find("Direct leak of ", at + 1)) {
        const std::size_t end = report.find("\n\n", at);
        if (report.substr(at, end == std::string::npos ? end : end - at).find(library) != std::string::npos)
            return true;
    }
    return false;
}

TEST(LeakReports, OurLeaksThroughTheLibrariesAreReported)
{
    const struct {
        const char* name;
        const char* library;
    } cases[] = {{"opencl", "libpocl.so"}, {"objc", "libgnustep-base.so"}};
    std::vector<std::string> lines, libraries;
    for (const auto& c : cases) {
        for (const std::string& line : CommandLines(c.name)) {
            lines.push_back(line);
            libraries.push_back(c.library);
        }
    }
    const std::vector<Outcome> outcomes = Planted(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(outcomes[i].code, 0) << outcomes[i].err;
        EXPECT_NE(outcomes[i].err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos)
            << outcomes[i].err;
        EXPECT_TRUE(DirectLeakFrom(outcomes[i].err, libraries[i])) << outcomes[i].err;
    }
}

TEST(LeakReports, WhatIsGivenBackOrKeptUntilExitIsNotReported)
{
    std::vector<std::string> lines;
    for (const char* c : {"opencl release", "objc release", "kept-to-exit"}) {
        for (const std::string& line : CommandLines(c))
            lines.push_back(line);
    }
    const std::vector<Outcome> outcomes = Planted(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(outcomes[i].code, 0) << outcomes[i].err;
        EXPECT_EQ(outcomes[i].err, "");
    }
}

}  // namespace
