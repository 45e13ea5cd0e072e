// What the plug-in writes to the standard error stream during a command: the
// host keeps a copy, the stream shows it as it comes, in order with what the
// process writes outside the command, and a process that ends inside the
// command still shows it on the console.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "log_capture.h"

namespace {

void WriteError(const std::string& text)
{
#ifdef _WIN32
    _write(2, text.data(), static_cast<unsigned>(text.size()));
#else
    static_cast<void>(write(2, text.data(), text.size()));
#endif
}

// Standard error pointed at a file of the test's own while it lives, to see
// where writes land once captures have ended.
class ErrorInFile {
public:
    ErrorInFile() : file(std::tmpfile())
    {
        std::fflush(stderr);
        saved = Dup(2);
        Dup2(Fileno(file), 2);
    }
    ~ErrorInFile()
    {
        std::fflush(stderr);
        Dup2(saved, 2);
        Close(saved);
        std::fclose(file);
    }
    ErrorInFile(const ErrorInFile&) = delete;
    ErrorInFile& operator=(const ErrorInFile&) = delete;

    std::string Text()
    {
        std::fflush(stderr);
        std::rewind(file);
        std::string text;
        char buffer[256];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        return text;
    }

private:
#ifdef _WIN32
    static int Dup(int fd) { return _dup(fd); }
    static int Dup2(int from, int to) { return _dup2(from, to); }
    static int Close(int fd) { return _close(fd); }
    static int Fileno(std::FILE* f) { return _fileno(f); }
#else
    static int Dup(int fd) { return dup(fd); }
    static int Dup2(int from, int to) { return dup2(from, to); }
    static int Close(int fd) { return close(fd); }
    static int Fileno(std::FILE* f) { return fileno(f); }
#endif
    std::FILE* file;
    int saved = -1;
};

// What every writer wrote is kept, and is on the stream the capture took over
// as it came, between what was written there before and after.
TEST(LogCapture, KeepsWhatEveryWriterWrote)
{
    ErrorInFile console;
    WriteError("before, ");
    headless::LogCapture capture;
    std::fputs("through stdio, ", stderr);
    // The Windows runtime buffers the stream when it is no console.
    std::fflush(stderr);
    WriteError("through the descriptor, ");
    std::thread([] { WriteError("from another thread"); }).join();
    EXPECT_EQ(capture.Finish(), "through stdio, through the descriptor, from another thread");
    // Once finished, the copy stays as it was.
    WriteError(", after");
    EXPECT_EQ(capture.Finish(), "through stdio, through the descriptor, from another thread");
    EXPECT_EQ(console.Text(), "before, through stdio, through the descriptor, from another thread, after");
}

// A capture within a capture, ended in either order: each keeps what was
// written while it was the innermost, the stream before them shows all of it
// in order, and once both have ended standard error is that stream again.
TEST(LogCapture, CapturesEndInEitherOrder)
{
    for (const bool innerFirst : {true, false}) {
        SCOPED_TRACE(innerFirst ? "inner ended first" : "outer ended first");
        ErrorInFile before;
        auto outer = std::make_unique<headless::LogCapture>();
        WriteError("outer 1, ");
        auto inner = std::make_unique<headless::LogCapture>();
        WriteError("inner 1, ");
        if (innerFirst) {
            EXPECT_EQ(inner->Finish(), "inner 1, ");
            inner.reset();
            WriteError("outer 2");
            EXPECT_EQ(outer->Finish(), "outer 1, outer 2");
        } else {
            EXPECT_EQ(outer->Finish(), "outer 1, ");
            outer.reset();
            WriteError("inner 2");
            EXPECT_EQ(inner->Finish(), "inner 1, inner 2");
        }
        WriteError(", after both");
        EXPECT_EQ(before.Text(), innerFirst ? "outer 1, inner 1, outer 2, after both"
                                            : "outer 1, inner 1, inner 2, after both");
        // A capture made afterwards catches as the first did.
        headless::LogCapture again;
        WriteError("again");
        EXPECT_EQ(again.Finish(), "again");
    }
}

TEST(LogCapture, MoreThanAPipeHolds)
{
    ErrorInFile console;
    headless::LogCapture capture;
    const std::string line(1000, 'x');
    for (int i = 0; i < 300; ++i)
        WriteError(line + "\n");
    EXPECT_EQ(capture.Finish().size(), 300u * 1001u);
    EXPECT_EQ(console.Text().size(), 300u * 1001u);
}

// The process ends inside the command: by exit, as a compiler does on a full
// disk, from the command's thread or another; by abort, as a failed assertion
// does; or by a sanitizer's report.
class LogCaptureDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LogCaptureDeathTest, WhatWasCaughtReachesTheConsoleWhenTheProcessEnds)
{
    EXPECT_EXIT(
        {
            headless::LogCapture capture;
            WriteError("LLVM ERROR: IO failure on output stream: No space left on device\n");
            std::exit(1);
        },
        testing::ExitedWithCode(1), "LLVM ERROR: IO failure on output stream: No space left on device");
    EXPECT_EXIT(
        {
            headless::LogCapture capture;
            std::thread([] {
                WriteError("the render thread gives up\n");
                std::exit(3);
            }).join();
        },
        testing::ExitedWithCode(3), "the render thread gives up");
    EXPECT_DEATH(
        {
            headless::LogCapture capture;
            std::fputs("Assertion `indices[pid] == 0' failed.\n", stderr);
            std::abort();
        },
        "Assertion `indices\\[pid\\] == 0' failed.");
    // A capture within a capture: both copies reach the console.
    EXPECT_EXIT(
        {
            headless::LogCapture outer;
            WriteError("outer\n");
            headless::LogCapture inner;
            WriteError("inner\n");
            std::exit(4);
        },
        testing::ExitedWithCode(4), "outer\ninner");
    // The outer one ended first, the inner one going on.
    EXPECT_EXIT(
        {
            auto outer = std::make_unique<headless::LogCapture>();
            headless::LogCapture inner;
            WriteError("inner, ");
            outer.reset();
            WriteError("after the outer one\n");
            std::exit(5);
        },
        testing::ExitedWithCode(5), "inner, after the outer one");
}

// What a signal handler writes to standard error.
void WriteInHandler(const char* text)
{
#ifdef _WIN32
    _write(2, text, static_cast<unsigned>(std::strlen(text)));
#else
    static_cast<void>(write(2, text, std::strlen(text)));
#endif
}

// A driver's SIGABRT handler, put in during a command in place of the host's:
// it says that it ran, and then calls the handler it replaced when it chains.
// It checks that it runs once and, where a stream's identity can be asked,
// that standard error is the console by then.
int consoleBeforeCaptures = -1;
int driverHandlerRuns = 0;
#ifdef _WIN32
void (*replacedByDriver)(int) = nullptr;
#else
struct sigaction replacedByDriver;
#endif

template <bool chains>
void DriverAbortHandler(int signal)
{
    if (++driverHandlerRuns > 1) {
        WriteInHandler("the driver's handler ran again\n");
        _exit(5);
    }
#ifndef _WIN32
    struct stat error = {};
    struct stat console = {};
    if (fstat(2, &error) != 0 || fstat(consoleBeforeCaptures, &console) != 0 || error.st_dev != console.st_dev ||
        error.st_ino != console.st_ino) {
        WriteInHandler("the driver's handler ran with standard error still caught\n");
        _exit(6);
    }
#endif
    WriteInHandler("the driver's handler ran\n");
    if (!chains)
        return;
#ifdef _WIN32
    if (replacedByDriver != SIG_DFL && replacedByDriver != SIG_IGN && replacedByDriver != SIG_ERR)
        replacedByDriver(signal);
#else
    if (replacedByDriver.sa_flags & SA_SIGINFO)
        replacedByDriver.sa_sigaction(signal, nullptr, nullptr);
    else if (replacedByDriver.sa_handler != SIG_DFL && replacedByDriver.sa_handler != SIG_IGN)
        replacedByDriver.sa_handler(signal);
#endif
}

void PutInDriverAbortHandler(bool chains)
{
    void (*handler)(int) = chains ? DriverAbortHandler<true> : DriverAbortHandler<false>;
#ifdef _WIN32
    replacedByDriver = std::signal(SIGABRT, handler);
#else
    struct sigaction driver = {};
    driver.sa_handler = handler;
    sigemptyset(&driver.sa_mask);
    sigaction(SIGABRT, &driver, &replacedByDriver);
#endif
}

// A driver loaded during one command puts in a SIGABRT handler of its own
// that calls the one it replaced, or one that does not; a later command
// aborts. The host's handler runs first, so that what was caught is on the
// console before the driver's runs; each runs once, and the process ends by
// the abort.
TEST_F(LogCaptureDeathTest, AfterADriversAbortHandlerOursRunsFirstAndEachOnce)
{
#ifdef _WIN32
    const auto endedByTheAbort = testing::ExitedWithCode(3);
#else
    const auto endedByTheAbort = testing::KilledBySignal(SIGABRT);
#endif
    for (const bool chains : {true, false}) {
        SCOPED_TRACE(chains ? "it calls the handler it replaced" : "it calls no other");
        EXPECT_EXIT(
            {
#ifdef _WIN32
                consoleBeforeCaptures = _dup(2);
#else
                consoleBeforeCaptures = dup(2);
#endif
                {
                    headless::LogCapture loadingTheDriver;
                    PutInDriverAbortHandler(chains);
                }
                headless::LogCapture failing;
                WriteError("caught before the abort\n");
                std::abort();
            },
            endedByTheAbort, "caught before the abort\nthe driver's handler ran\n");
    }
}

#ifndef _WIN32

struct sigaction found;

void PutBackFoundAbortHandler(int)
{
    sigaction(SIGABRT, &found, nullptr);
}

// A runtime loaded during the command (a driver's compiler) has put a SIGABRT
// handler of its own in place of the host's, one that puts back what it found
// and returns, so that abort() ends the process before the host's runs.
TEST_F(LogCaptureDeathTest, WhatWasCaughtReachesTheConsoleWhateverHandlesTheAbort)
{
    EXPECT_DEATH(
        {
            headless::LogCapture capture;
            struct sigaction foreign = {};
            foreign.sa_handler = PutBackFoundAbortHandler;
            sigemptyset(&foreign.sa_mask);
            sigaction(SIGABRT, &foreign, &found);
            WriteError("pocl error: could not write the kernel cache\n");
            std::abort();
        },
        "pocl error: could not write the kernel cache");
    // Killed outright, nothing of the process runs at all.
    EXPECT_EXIT(
        {
            headless::LogCapture capture;
            WriteError("the last words before the kill\n");
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "the last words before the kill");
}

// A process started during a command that writes after it: its words reach
// the console, and it is not ended for writing to a pipe no one reads.
TEST_F(LogCaptureDeathTest, AChildThatWritesLaterReachesTheConsole)
{
    EXPECT_EXIT(
        {
            headless::LogCapture capture;
            int finished[2];
            if (pipe(finished) != 0)
                std::exit(7);
            const pid_t child = fork();
            if (child == 0) {
                // Writes once the command has ended.
                char byte;
                close(finished[1]);
                static_cast<void>(read(finished[0], &byte, 1));
                WriteError("the child's late words\n");
                _exit(0);
            }
            close(finished[0]);
            capture.Finish();
            close(finished[1]);
            int status = 0;
            waitpid(child, &status, 0);
            std::exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 5 : 6);
        },
        testing::ExitedWithCode(5), "the child's late words");
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(LogCaptureDeathTest, ASanitizerReportReachesTheConsole)
{
    EXPECT_DEATH(
        {
            headless::LogCapture capture;
            volatile char* bytes = new char[4];
            bytes[4] = 1;
            delete[] bytes;
        },
        "heap-buffer-overflow");
}
#endif

#endif

}  // namespace
