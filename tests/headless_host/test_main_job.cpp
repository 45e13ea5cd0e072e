// The main job as a user runs it: scripts/run.sh and the headless host's
// command line, in processes of their own. What they refuse, they refuse
// with the path and the reason, and before any build; what the plug-in writes
// as it ends the process reaches the console; far-apart keys render within a
// fixed address space.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

// In a child process: becomes the program, with more environment variables.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    for (const std::string& variable : environment)
        putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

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
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFile, 1);
        Exec(args, environment);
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

// A frame that fails: what the plug-in wrote about it is on the standard error
// stream once, as it wrote it, and the host's message after it names the
// command and its code.
TEST(MainJob, AFailedFrameIsToldOnce)
{
    const std::string folder = TestFolder("failed-frame");
    const Ran ran = Host({"--scene", Scene(folder, "")}, {"QV_TEST_FAULT=raise:the frame's own reason"});
    EXPECT_EQ(ran.code, 1);
    const std::string reason = "the frame's own reason\n";
    const std::size_t first = ran.err.find(reason);
    EXPECT_NE(first, std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find(reason, first + 1), std::string::npos) << ran.err;
    const std::string told = "headless host: smart render failed with 512\n";
    ASSERT_GE(ran.err.size(), told.size()) << ran.err;
    EXPECT_EQ(ran.err.substr(ran.err.size() - told.size()), told) << ran.err;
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
// are written as it runs, from a file or from the standard input. The reason
// comes last, after what the plug-in wrote as it rendered.
TEST(MainJob, AnUnwritableStandardOutputIsAnError)
{
    const std::string folder = TestFolder("full-output");
    Streams full;
    full.output = "/dev/full";
    const Ran ran = Host({"--scene", Scene(folder, "")}, {}, 0, full);
    EXPECT_EQ(ran.code, 1) << "ended by signal " << ran.signal;
    const std::string reason = "headless host: cannot write the standard output: No space left on device\n";
    ASSERT_GT(ran.err.size(), reason.size()) << ran.err;
    EXPECT_EQ(ran.err.find("headless host:"), ran.err.size() - reason.size()) << ran.err;
    EXPECT_EQ(ran.err.substr(ran.err.size() - reason.size()), reason);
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

// The host and run.sh ended from outside, as a terminal, a timeout, a CI
// runner or a service manager ends them, in processes of their own.

constexpr std::chrono::seconds startLimit{60};  // a first render builds PoCL's kernels
constexpr std::chrono::seconds endLimit{20};

// Where each descriptor of a process leads.
std::map<int, std::string> Descriptors(pid_t process)
{
    std::map<int, std::string> links;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        const std::filesystem::path link = std::filesystem::read_symlink(entry.path(), error);
        if (!error)
            links[std::stoi(entry.path().filename().string())] = link.string();
    }
    return links;
}

// The processes of a process group that still run: one that has ended but
// waits for its parent to take its status runs no more.
std::vector<pid_t> GroupMembers(pid_t group)
{
    std::vector<pid_t> members;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // pid (name) state parent group ...: the name may hold blanks and parentheses.
        const std::string stat = Contents(entry.path().string() + "/stat");
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        pid_t itsGroup = 0;
        if (fields >> state >> parent >> itsGroup && itsGroup == group && state != 'Z' && state != 'X')
            members.push_back(std::stoi(name));
    }
    return members;
}

// A program started in a process group of its own, as a shell starts a job,
// in `folder`, with its standard error read as it comes and its standard
// output in a file. A lock file, when named, is open on fd 9 under a shared
// lock, as run.sh holds its build lock. What is left of the group at the end
// is killed.
class Job {
public:
    Job(const std::vector<std::string>& args, const std::vector<std::string>& environment,
        const std::string& folder, const std::string& lock = "")
    {
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0)
            return;
        errRead = err[0];
        const std::string out = folder + "/out";
        leader = fork();
        if (leader == 0) {
            setpgid(0, 0);
            dup2(err[1], 2);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 1);
            if (!lock.empty()) {
                dup2(open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644), 9);
                flock(9, LOCK_SH);
            }
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            Exec(args, environment);
        }
        // Either side may come first.
        if (leader > 0)
            setpgid(leader, leader);
        close(err[1]);
    }
    ~Job()
    {
        if (leader > 0) {
            kill(-leader, SIGKILL);
            if (!reaped)
                waitpid(leader, nullptr, 0);
        }
        if (errRead >= 0)
            close(errRead);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Reads standard error until it holds `text`; false once it has ended
    // without, or past the deadline.
    bool ReadUntil(const std::string& text, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (err.find(text) == std::string::npos) {
            if (!ReadSome(deadline))
                return err.find(text) != std::string::npos;
        }
        return true;
    }

    // Reads standard error until every process that writes to it has closed
    // it; false past the deadline.
    bool ReadToEnd(std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (ReadSome(deadline)) {
        }
        return ended;
    }

    // Waits until no process of the group runs, and takes the leader's
    // status; false past the deadline.
    bool Ended(std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (!reaped && waitpid(leader, &status, WNOHANG) == leader)
                reaped = true;
            if (reaped && GroupMembers(leader).empty())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            poll(nullptr, 0, 10);
        }
    }

    // The processes of the group besides the leader.
    std::vector<pid_t> Others() const
    {
        std::vector<pid_t> others = GroupMembers(leader);
        others.erase(std::remove(others.begin(), others.end(), leader), others.end());
        return others;
    }

    pid_t leader = -1;
    int errRead = -1;
    int status = 0;  // the leader's, once Ended
    std::string err;

private:
    // False at the end of the stream or past the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline)
    {
        if (ended || errRead < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{errRead, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            return true;
        if (ready <= 0)
            return false;
        char buffer[65536];
        const ssize_t got = read(errRead, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return true;
        if (got <= 0) {
            ended = true;
            return false;
        }
        err.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    bool reaped = false;
    bool ended = false;
};

// The host is ended from outside during a command, with the driver loaded, by
// a signal to its whole process group: a timeout's, a CI runner's or a
// service manager's TERM, or the terminal's Ctrl-C. What the plug-in and its
// drivers write as they end (a driver's runtime cleaning up) still reaches
// standard error, and nothing of the host is left running. Its log keeper
// holds nothing the host was given (a lock, as run.sh's build lock, or its
// standard output): /dev/null for its input and output, the console, and
// pipes and sockets of its own.
TEST(MainJob, AHostEndedWithItsProcessGroupIsHeard)
{
    const std::string folder = TestFolder("group-signal");
    const std::string words = "pocl: removing the program being built";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Job job({QV_HEADLESS_HOST, QV_TEST_PLUGIN_PATH, "--scene", Scene(folder, "")},
                {"QV_TEST_FAULT=last-words:" + words}, folder, folder + "/run.lock");
        ASSERT_TRUE(job.ReadUntil("waiting for a signal\n", startLimit)) << job.err;

        const std::vector<pid_t> others = job.Others();
        ASSERT_EQ(others.size(), 1u) << "the host's keeper, and nothing else";
        const std::string console = Descriptors(getpid()).at(job.errRead);
        for (const auto& [fd, link] : Descriptors(others[0])) {
            SCOPED_TRACE("the keeper's descriptor " + std::to_string(fd));
            if (fd <= 1)
                EXPECT_EQ(link, "/dev/null");
            else if (fd == 2)
                EXPECT_EQ(link, console);
            else
                EXPECT_TRUE(link != console && (link.rfind("pipe:[", 0) == 0 || link.rfind("socket:[", 0) == 0))
                    << link;
        }

        ASSERT_EQ(kill(-job.leader, signal), 0);
        EXPECT_TRUE(job.ReadToEnd(endLimit)) << "standard error is still open";
        EXPECT_TRUE(job.Ended(endLimit)) << "a process of the host's group is still running";
        EXPECT_TRUE(WIFSIGNALED(job.status) && WTERMSIG(job.status) == signal) << job.status;
        EXPECT_NE(job.err.find("waiting for a signal\n" + words + "\n"), std::string::npos) << job.err;
    }
}

// run.sh ended while it renders, by a kill of its process (as `timeout
// --foreground` does) or by the terminal's Ctrl-C to its process group: the
// render ends with it, so neither the host nor its keeper is left running to
// write frames after the caller has seen it fail.
TEST(MainJob, EndingRunShEndsTheRender)
{
    const std::string folder = TestFolder("run-sh-ended");
    const RunShTree tree(folder);
    // The real host over the test build of the plug-in.
    const std::string host = tree.root + "/build/native/headless_host/headless_host";
    std::filesystem::remove(host);
    std::filesystem::create_symlink(QV_HEADLESS_HOST, host);
    std::filesystem::create_directories(tree.root + "/build/native/src/ae_plugin");
    std::filesystem::create_symlink(QV_TEST_PLUGIN_PATH, tree.root + "/build/native/src/ae_plugin/QVPelorin.so");
    const std::string scene = folder + "/long.scene";
    std::ofstream(scene) << "size 32 18\nframes 0 1000000\noutput " << folder << "/frame#.png\n";
    const struct {
        const char* how;
        bool wholeGroup;
        int signal;
    } cases[] = {{"its process killed", false, SIGTERM}, {"Ctrl-C", true, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Job job({tree.root + "/scripts/run.sh", scene}, {"PATH=" + tree.root + "/bin:" + std::getenv("PATH")},
                folder);
        ASSERT_TRUE(job.ReadUntil("frame samples=", startLimit)) << job.err;
        ASSERT_EQ(kill(c.wholeGroup ? -job.leader : job.leader, c.signal), 0);
        EXPECT_TRUE(job.Ended(endLimit)) << "the host or its keeper is still running";
        EXPECT_TRUE(WIFSIGNALED(job.status) && WTERMSIG(job.status) == c.signal) << job.status;
    }
}

// What the plug-in and its drivers write during commands that succeed
// reaches standard error: the plug-in's banner at global setup, the test
// build's report of each frame, PoCL's debugging words.
TEST(MainJob, WhatThePlugInWritesReachesStandardError)
{
    const std::string folder = TestFolder("plug-in-words");
    const Ran ran = Host({"--scene", Scene(folder, "frames 0 1\n")}, {"POCL_DEBUG=all"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.err.rfind("## QV Pelorin 1.0.0 (63)", 0), 0u) << ran.err.substr(0, 200);
    const std::size_t first = ran.err.find("\nframe samples=");
    ASSERT_NE(first, std::string::npos) << ran.err;
    const std::size_t second = ran.err.find("\nframe samples=", first + 1);
    EXPECT_NE(second, std::string::npos);
    EXPECT_EQ(ran.err.find("\nframe samples=", second + 1), std::string::npos);
    EXPECT_NE(ran.err.find("POCL_DEBUG"), std::string::npos);
}

}  // namespace
