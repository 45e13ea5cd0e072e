// The main job as a user runs it: scripts/run.sh and the headless host's
// command line, in processes of their own. What they refuse, they refuse
// with the path and the reason, and before any build; what the plug-in writes
// as it ends the process reaches the console; far-apart keys render within a
// fixed address space.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

std::string TestFolder(const std::string& name)
{
    const std::string folder = test_folder::Root() + "/main-job-" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Ran {
    int code = -1;  // the exit code; -1 when a signal ended it
    int signal = 0;  // the signal that ended it
    std::string out;
    std::string err;
};

// Where a program's standard output goes (a file read back when empty), and
// text it reads through a pipe at a descriptor, as `<(...)` or `< file` give.
struct Streams {
    std::string output;
    std::string input;
    int inputAt = -1;
};

// Runs a program with more environment variables and, when given, a limit on
// its address space.
Ran RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
        rlim_t addressSpace = 0, const Streams& streams = {})
{
    const std::string folder = TestFolder("run");
    const std::string out = streams.output.empty() ? folder + "/out" : streams.output;
    // The text fits a pipe's buffer: written whole before the program runs.
    int pipeEnds[2] = {-1, -1};
    if (streams.inputAt >= 0) {
        if (pipe(pipeEnds) != 0 ||
            write(pipeEnds[1], streams.input.data(), streams.input.size()) !=
                static_cast<ssize_t>(streams.input.size()))
            return Ran{};
        close(pipeEnds[1]);
    }
    // Read until every writer has closed it, the program and whatever
    // outlives it to write on its behalf.
    int err[2];
    if (pipe(err) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        if (streams.inputAt >= 0 && pipeEnds[0] != streams.inputAt) {
            dup2(pipeEnds[0], streams.inputAt);
            close(pipeEnds[0]);
        }
        if (addressSpace) {
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        for (const std::string& variable : environment)
            putenv(const_cast<char*>(variable.c_str()));
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFile, 1);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (streams.inputAt >= 0)
        close(pipeEnds[0]);
    close(err[1]);
    Ran ran;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(err[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        ran.err.append(buffer, static_cast<std::size_t>(got));
    }
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ran.out = streams.output.empty() ? Contents(out) : std::string();
    return ran;
}

std::string Scene(const std::string& folder, const std::string& statements)
{
    const std::string path = folder + "/test.scene";
    std::ofstream(path) << "size 32 18\noutput " << folder << "/frame#.png\n" << statements;
    return path;
}

Ran Host(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
         rlim_t addressSpace = 0, const Streams& streams = {})
{
    std::vector<std::string> all = {QV_HEADLESS_HOST, QV_TEST_PLUGIN_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all, environment, addressSpace, streams);
}

TEST(MainJob, RunShPrintsItsUsage)
{
    const Ran ran = RunProgram({QV_RUN_SCRIPT, "--help"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out.rfind("usage: scripts/run.sh [--timings] [scene file]\n", 0), 0u) << ran.out;
}

// Refused before anything is built (each takes a moment, not a build's time).
TEST(MainJob, RunShRefusesWhatIsNoSceneFile)
{
    const std::string folder = TestFolder("refusals");
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"/no/such/folder/x.scene"}, "run.sh: no scene file /no/such/folder/x.scene\n"},
        {{folder}, "run.sh: " + folder + " is a folder, not a scene file\n"},
        {{"--timings", folder + "/"}, "run.sh: " + folder + "/ is a folder, not a scene file\n"},
        {{""}, "run.sh: the scene file's name is empty\n"},
        {{"--fast"}, "run.sh: unknown option '--fast'\n"},
        {{"a.scene", "b.scene"}, "run.sh: one scene file at most\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {QV_RUN_SCRIPT};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = RunProgram(args);
        EXPECT_EQ(ran.code, 2);
        ASSERT_GE(ran.err.size(), c.message.size()) << ran.err;
        EXPECT_EQ(ran.err.substr(ran.err.size() - c.message.size()), c.message);
    }
}

// run.sh in a tree of its own whose build and host are stand-ins: the host
// prints the scene it was given, its text and the kernel cache it would use.
class RunShTree {
public:
    explicit RunShTree(const std::string& folder) : root(folder + "/tree")
    {
        std::filesystem::create_directories(root + "/scripts");
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::create_directories(root + "/build/native/headless_host");
        std::filesystem::copy_file(QV_RUN_SCRIPT, root + "/scripts/run.sh");
        Script(root + "/scripts/install-deps.sh", "exit 0\n");
        Script(root + "/bin/cmake", "exit 0\n");
        Script(root + "/build/native/headless_host/headless_host",
               "echo \"scene: $3\"\ncat \"$3\"\necho \"kernels: $POCL_CACHE_DIR\"\n");
    }

    // Runs a shell command line in `folder` with run.sh at $RUN and the
    // stand-in build tools first on the path.
    Ran Run(const std::string& folder, const std::string& command, const std::vector<std::string>& environment,
            const Streams& streams = {}) const
    {
        std::vector<std::string> all = environment;
        all.push_back("PATH=" + root + "/bin:" + std::getenv("PATH"));
        all.push_back("RUN=" + root + "/scripts/run.sh");
        return RunProgram({"/bin/bash", "-c", "cd \"" + folder + "\" && " + command}, all, 0, streams);
    }

    const std::string root;

private:
    static void Script(const std::string& path, const std::string& body)
    {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
};

// A scene from a pipe or the standard input reaches the host as a path it can
// read; a scene file by its full path. A kernel cache the caller names is
// kept, relative to the caller's folder; without one, the build's.
TEST(MainJob, RunShPassesPipesAndTheCallersKernelCache)
{
    const std::string folder = TestFolder("run-sh-tree");
    const RunShTree tree(folder);
    std::ofstream(folder + "/file.scene") << "fps 25\n";
    Streams piped;
    piped.input = "fps 24\n";
    piped.inputAt = 0;
    struct {
        std::string command;
        std::vector<std::string> environment;
        Streams streams;
        std::string scene;  // empty: a pipe's
        std::string text;
        std::string kernels;
    } cases[] = {
        // Set but empty, as unset.
        {"\"$RUN\" <(printf 'fps 30\\n')", {"POCL_CACHE_DIR="}, {}, "", "fps 30\n",
         tree.root + "/build/pocl-cache"},
        {"\"$RUN\" /dev/stdin", {"POCL_CACHE_DIR="}, piped, "/dev/stdin", "fps 24\n",
         tree.root + "/build/pocl-cache"},
        {"\"$RUN\" file.scene", {"POCL_CACHE_DIR=kernels"}, {}, folder + "/file.scene", "fps 25\n",
         folder + "/kernels"},
        {"\"$RUN\" file.scene", {"POCL_CACHE_DIR=" + folder + "/mine"}, {}, folder + "/file.scene", "fps 25\n",
         folder + "/mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Ran ran = tree.Run(folder, c.command, c.environment, c.streams);
        EXPECT_EQ(ran.code, 0) << ran.err;
        const std::string scene = ran.out.substr(0, ran.out.find('\n') + 1);
        if (c.scene.empty())
            EXPECT_EQ(scene.rfind("scene: /", 0), 0u) << ran.out;
        else
            EXPECT_EQ(scene, "scene: " + c.scene + "\n");
        EXPECT_EQ(ran.out.substr(scene.size()), c.text + "kernels: " + c.kernels + "\n");
        EXPECT_TRUE(std::filesystem::is_directory(c.kernels));
    }
}

// Refused before the plug-in is set up, writing nothing: a folder as the
// scene, and an output for the built-in scene that its bits do not fit or
// that names no file.
TEST(MainJob, TheHostRefusesWhatItCannotRender)
{
    const std::string folder = TestFolder("folder");
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--scene", folder}, "cannot read scene " + folder + ": it is a folder, not a file"},
        {{"--default-scene", "x.exr"}, "the output x.exr takes 32 bits, not the 8 of the built-in scene: 8 and 16 "
                                       "bits go to .png files, 32 bits to .exr files"},
        {{"--timings", "--default-scene", "sub/"}, "the output names a folder, not a file: sub/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Ran ran = Host(c.args);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, "headless host: " + c.message + "\n");
        EXPECT_EQ(ran.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists("x.exr"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The process ends inside a plug-in command, the render, with the drivers
// loaded; what was written there is on the console all the same: before an
// exit, before an abort, and before an abort under a SIGABRT handler put in
// place of the host's during the command (as a driver's compiler runtime
// does), which ends the process before the host's handler could run.
TEST(MainJob, APlugInThatEndsTheProcessIsHeard)
{
    const std::string folder = TestFolder("exit");
    const std::string message = "LLVM ERROR: IO failure on output stream: No space left on device";
    const struct {
        const char* fault;
        int code;
        int signal;
    } cases[] = {{"exit:", 70, 0}, {"abort:", -1, SIGABRT}, {"foreign-abort:", -1, SIGABRT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const Ran ran = Host({"--scene", Scene(folder, "")}, {std::string("QV_TEST_FAULT=") + c.fault + message});
        EXPECT_EQ(ran.code, c.code);
        EXPECT_EQ(ran.signal, c.signal);
        EXPECT_NE(ran.err.find(message + "\n"), std::string::npos) << ran.err;
    }
}

TEST(MainJob, KernelCacheProblemsNameTheFolder)
{
    const std::string folder = TestFolder("kernel-cache");
    std::ofstream(folder + "/file") << "a file, not a folder";
    const std::string under = folder + "/file/cache";
    Ran ran = Host({"--scene", Scene(folder, "")}, {"POCL_CACHE_DIR=" + under});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, "headless host: PoCL's kernel cache " + under + ": cannot make the folder: Not a directory\n");

    // Full, where the root may mount a small file system.
    const std::string full = folder + "/full";
    std::filesystem::create_directories(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    std::ofstream(full + "/kernels", std::ios::binary) << std::string(1 << 20, 'k');
    ran = Host({"--scene", Scene(folder, "")}, {"POCL_CACHE_DIR=" + full});
    umount2(full.c_str(), MNT_DETACH);
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, "headless host: PoCL's kernel cache " + full + ": cannot write " + full +
                           "/.write-check: No space left on device\n");
}

// Keys a million seconds apart: memory does not grow with the distance.
TEST(MainJob, FarApartKeysRenderInAFixedAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than the limit";
#endif
    const std::string folder = TestFolder("far-keys");
    const Ran ran = Host({"--scene", Scene(folder,
                                           "frames 0 1\n"
                                           "camera 0 9 -300 0 9 0 300 at 0\n"
                                           "camera 1000000 9 -300 1000000 9 0 300 at 1000000\n"
                                           "light Key point 0 0 -50 0 0 0 100 1 1 1 at 0\n"
                                           "light Key point 0 9 -50 0 0 0 100 1 1 1 at 1000000000\n")},
                         {}, rlim_t{4} << 30);
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame1.png"));
}

// A scene from a pipe or the standard input is read; its images, having no
// folder of their own, are found from the folder the host runs in.
TEST(MainJob, ScenesFromPipesAndTheStandardInput)
{
    const std::string folder = TestFolder("pipes");
    struct {
        std::string scene;
        int at;
    } cases[] = {{"/dev/stdin", 0}, {"/dev/fd/5", 5}, {"/proc/self/fd/0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        std::filesystem::remove(folder + "/frame0.png");
        Streams streams;
        streams.input = "size 32 18\nframes 0 0\noutput " + folder + "/frame#.png\n";
        streams.inputAt = c.at;
        const Ran ran = Host({"--scene", c.scene}, {}, 0, streams);
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(ran.out, "wrote " + folder + "/frame0.png\n");
        EXPECT_TRUE(std::filesystem::exists(folder + "/frame0.png"));
    }
    Streams image;
    image.input = "size 32 18\nimage Photo missing.png\n";
    image.inputAt = 0;
    const Ran ran = Host({"--scene", "/dev/stdin"}, {}, 0, image);
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, "headless host: scene line 2: cannot open missing.png: No such file or directory\n");
}

// Output that cannot be written fails the run, with the reason: the frames
// were written, but not the line that says where; a script's answers, which
// are written as it runs, from a file or from the standard input.
TEST(MainJob, AnUnwritableStandardOutputIsAnError)
{
    const std::string folder = TestFolder("full-output");
    Streams full;
    full.output = "/dev/full";
    const Ran ran = Host({"--scene", Scene(folder, "")}, {}, 0, full);
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, "headless host: cannot write the standard output: No space left on device\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame0.png"));

    const std::string script = "instance\ninstance\n";
    std::ofstream(folder + "/script") << script;
    Streams piped = full;
    piped.input = script;
    piped.inputAt = 0;
    for (const auto& [args, streams] : {std::pair<std::vector<std::string>, Streams>{{folder + "/script"}, full},
                                        {{}, piped}}) {
        SCOPED_TRACE(args.empty() ? "the standard input" : "a file");
        const Ran scripted = Host(args, {}, 0, streams);
        EXPECT_EQ(scripted.code, 1);
        EXPECT_EQ(scripted.err, "headless host: cannot write the standard output: No space left on device\n");
    }
}

// A scene that never ends, or one far larger than any, is refused at its
// first line in a small address space, as soon as the line is read: a
// device of NUL bytes, a gigabyte file, a video given by mistake, and a pipe
// that never ends.
TEST(MainJob, EndlessAndHugeScenesRefusedAtTheirFirstLine)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than the limit";
#endif
    const std::string folder = TestFolder("endless");
    // Holes, not written bytes: as large as they read, without the disk.
    const auto huge = [&](const std::string& name, const std::string& start) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << start;
        std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
        return path;
    };
    using namespace std::string_literals;
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{QV_HEADLESS_HOST, QV_TEST_PLUGIN_PATH, "--scene", "/dev/zero"},
         "headless host: scene line 1: the line holds a NUL byte\n"},
        {{QV_HEADLESS_HOST, QV_TEST_PLUGIN_PATH, "--scene", huge("huge.scene", "bogus\n")},
         "headless host: scene line 1: not understood: bogus\n"},
        {{QV_HEADLESS_HOST, QV_TEST_PLUGIN_PATH, "--scene", huge("video.mp4", "\0\0\0\x20" "ftypisom"s)},
         "headless host: scene line 1: the line holds a NUL byte\n"},
        {{"/bin/sh", "-c", "yes | exec \"$0\" \"$1\" --scene /dev/stdin", QV_HEADLESS_HOST, QV_TEST_PLUGIN_PATH},
         "headless host: scene line 1: not understood: y\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() == QV_TEST_PLUGIN_PATH ? "yes" : c.args.back());
        const Ran ran = RunProgram(c.args, {}, rlim_t{256} << 20);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.message);
    }
}

// A 20 MB line is refused in memory near its size, quoted by its start, and
// before the plug-in is loaded.
TEST(MainJob, LongLinesRefusedInMemoryNearTheirSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than the limit";
#endif
    const std::string folder = TestFolder("long-lines");
    const std::string name(20000000, 'x');
    std::string numbers = "size";
    for (int i = 0; i < 10000000; ++i)
        numbers += " 1";
    struct {
        std::string line;
        std::string message;
    } cases[] = {
        {numbers, "headless host: scene line 1: too many values: size <width> <height>\n"},
        {"output " + name, "headless host: scene line 1: the output " + name.substr(0, 60) +
                               "... (20000000 bytes) is too long: a name in it has 20000000 bytes, over the 255 "
                               "a name may have\n"},
        {"image Photo " + name, "headless host: scene line 1: cannot open " +
                                    (folder + "/" + name).substr(0, 60) + "... (" +
                                    std::to_string(folder.size() + 1 + name.size()) +
                                    " bytes): a name in it has 20000000 bytes, over the 255 a name may have\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 20));
        const std::string scene = folder + "/long.scene";
        std::ofstream(scene) << c.line << "\n";
        const Ran ran = Host({"--scene", scene}, {}, rlim_t{256} << 20);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.err, c.message);
    }
}

}  // namespace
