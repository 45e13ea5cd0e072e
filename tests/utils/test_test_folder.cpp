// Runs of one test program at once, as two test commands over one build tree
// start them: each writes into a folder of its own, and the folders of runs
// that have ended go when a later run of the program starts.

#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path)
{
    std::ifstream file(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits until a file is there; false after a minute without it.
bool Appears(const std::string& path)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(fs::u8path(path))) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

// One run of this program, started as DISABLED_ARun below: it makes its
// folder under `parent`, writes its process id into a file there, tells its
// folder in "<talk>.told" and lives until "<talk>.end" is there.
class ProgramRun {
public:
    ProgramRun(const std::string& parent, const std::string& talk) : talk(talk)
    {
        std::vector<std::string> words = {"--gtest_also_run_disabled_tests", "--gtest_filter=TestFolder.DISABLED_ARun"};
        std::vector<std::string> environment = {"QV_TEST_TMP=" + parent, "QV_TEST_FOLDER_TALK=" + talk};
#ifdef _WIN32
        words.insert(words.begin(), _pgmptr);
        for (char** entry = _environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry);
#else
        words.insert(words.begin(), fs::read_symlink("/proc/self/exe").string());
        for (char** entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry);
#endif
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
#ifdef _WIN32
        process = _spawnve(_P_NOWAIT, argv[0], argv.data(), envp.data());
        started = process != -1;
#else
        started = posix_spawn(&process, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
#endif
        if (started && Appears(talk + ".told")) {
            folder = Contents(talk + ".told");
            pid = Contents(folder + "/mine");
        }
    }
    ~ProgramRun() { Finish(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Tells the run to end and waits for its end.
    void Finish()
    {
        if (!started)
            return;
        started = false;
        std::ofstream(fs::u8path(talk + ".end")) << "end";
        int status = -1;
#ifdef _WIN32
        EXPECT_NE(_cwait(&status, process, 0), -1);
        EXPECT_EQ(status, 0);
#else
        EXPECT_EQ(waitpid(process, &status, 0), process);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
    }

    std::string folder;
    std::string pid;  // as the run wrote it into its folder

private:
    std::string talk;
    bool started = false;
#ifdef _WIN32
    intptr_t process = -1;
#else
    pid_t process = -1;
#endif
};

// What a run started by the test does; nothing when run otherwise.
TEST(TestFolder, DISABLED_ARun)
{
    const char* talk = std::getenv("QV_TEST_FOLDER_TALK");
    if (talk == nullptr)
        return;
    const std::string folder = test_folder::Root();
    std::ofstream(fs::u8path(folder + "/mine")) << ProcessId();
    {
        std::ofstream told(fs::u8path(std::string(talk) + ".part"), std::ios::binary);
        told << folder;
    }
    fs::rename(fs::u8path(std::string(talk) + ".part"), fs::u8path(std::string(talk) + ".told"));
    EXPECT_TRUE(Appears(std::string(talk) + ".end"));
}

TEST(TestFolder, RunsAtOnceHaveFoldersOfTheirOwnAndEndedOnesGo)
{
    const std::string parent = test_folder::Root() + "/runs";
    const std::string talk = test_folder::Root() + "/talk";
    fs::create_directories(fs::u8path(parent));
    fs::create_directories(fs::u8path(talk));
    // Another program's run that has ended.
    const std::string other = parent + "/qv-test-other_program-x1y2z3";
    fs::create_directories(fs::u8path(other));

    ProgramRun first(parent, talk + "/first");
    ProgramRun second(parent, talk + "/second");
    EXPECT_NE(first.folder, second.folder);
    ASSERT_EQ(fs::u8path(first.folder).parent_path(), fs::u8path(parent)) << first.folder;
    ASSERT_EQ(fs::u8path(second.folder).parent_path(), fs::u8path(parent)) << second.folder;
    // The second's start leaves the first's folder alone while it runs.
    EXPECT_FALSE(first.pid.empty());
    EXPECT_EQ(Contents(first.folder + "/mine"), first.pid);

    // An ended run's files stay until a later run starts.
    first.Finish();
    EXPECT_EQ(Contents(first.folder + "/mine"), first.pid);
    ProgramRun third(parent, talk + "/third");
    ASSERT_EQ(fs::u8path(third.folder).parent_path(), fs::u8path(parent)) << third.folder;
    EXPECT_FALSE(fs::exists(fs::u8path(first.folder)));
    EXPECT_TRUE(fs::exists(fs::u8path(other)));
    EXPECT_EQ(Contents(second.folder + "/mine"), second.pid);
    EXPECT_FALSE(third.pid.empty());
}

}  // namespace
