// What the plug-in writes to the standard error stream during a command: the
// host keeps a copy, and a process that ends inside the command still shows
// it on the console.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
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

TEST(LogCapture, KeepsWhatEveryWriterWrote)
{
    headless::LogCapture capture;
    std::fputs("through stdio, ", stderr);
    // The Windows runtime buffers the stream when it is no console.
    std::fflush(stderr);
    WriteError("through the descriptor, ");
    std::thread([] { WriteError("from another thread"); }).join();
    EXPECT_EQ(capture.Finish(), "through stdio, through the descriptor, from another thread");
    // Once finished, the copy stays as it was.
    WriteError("");
    EXPECT_EQ(capture.Finish(), "through stdio, through the descriptor, from another thread");
}

TEST(LogCapture, MoreThanAPipeHolds)
{
    headless::LogCapture capture;
    const std::string line(1000, 'x');
    for (int i = 0; i < 300; ++i)
        WriteError(line + "\n");
    EXPECT_EQ(capture.Finish().size(), 300u * 1001u);
}

#ifndef _WIN32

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
}

// A process started during a command that writes after it: its words reach
// the console, and it is not ended for writing to a pipe no one reads.
TEST_F(LogCaptureDeathTest, AChildThatWritesLaterReachesTheConsole)
{
    EXPECT_EXIT(
        {
            headless::LogCapture capture;
            const pid_t child = fork();
            if (child == 0) {
                usleep(200000);
                WriteError("the child's late words\n");
                _exit(0);
            }
            capture.Finish();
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
