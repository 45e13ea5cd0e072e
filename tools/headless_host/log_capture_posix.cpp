// Standard error goes into a pipe that a thread of the capture drains: the
// copy stays in memory (a full disk loses nothing), and a process that ends
// inside a plug-in command has the thread pass what it caught to the console
// before it goes (from an exit handler, a sanitizer's death callback or the
// abort signal), which a file read back at the end of the command cannot.

#include "log_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Present when a sanitizer's runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace headless {

namespace {

void CloseAll(std::initializer_list<int*> fds)
{
    for (int* fd : fds) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

struct LogCapture::Catching {
    int saved = -1;           // the standard error stream before the capture
    int pipeRead = -1;        // what was written to fd 2
    int requestWrite = -1;    // to the thread: 'f' finish, 'e' the process ends
    int requestRead = -1;
    int answerWrite = -1;     // from the thread: the console has the copy
    int answerRead = -1;
    pid_t process = 0;
    std::thread drain;
    std::string caught;       // the thread's until it is joined
    Catching* outer = nullptr;  // a capture this one interrupted

    bool Start();
    void Drain();
    // Reads what the pipe holds now, without waiting; false at its end.
    bool ReadAvailable();
};

namespace {

// The capture that the hooks at the end of the process serve. Process-wide,
// as standard error is.
std::atomic<LogCapture::Catching*> active{nullptr};
struct sigaction previousAbort;

// Async-signal-safe: pipes only. The thread writes the copy to the console and
// answers; then the process may end.
void OnProcessEnd()
{
    // Innermost first: what it passes on lands in the capture it interrupted.
    for (LogCapture::Catching* catching = active.exchange(nullptr); catching; catching = catching->outer) {
        if (catching->process != getpid() || std::this_thread::get_id() == catching->drain.get_id())
            return;
        // The console again, for whatever the process still writes.
        dup2(catching->saved, 2);
        const char request = 'e';
        if (!WriteAll(catching->requestWrite, &request, 1))
            return;
        char answer;
        while (read(catching->answerRead, &answer, 1) < 0 && errno == EINTR) {
        }
    }
}

void OnAbort(int signal, siginfo_t* info, void* context)
{
    OnProcessEnd();
    if (previousAbort.sa_flags & SA_SIGINFO) {
        if (previousAbort.sa_sigaction)
            previousAbort.sa_sigaction(signal, info, context);
    } else if (previousAbort.sa_handler != SIG_DFL && previousAbort.sa_handler != SIG_IGN) {
        previousAbort.sa_handler(signal);
    }
    // Returning, abort() ends the process with the default action.
}

void InstallEndHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(OnProcessEnd);
        if (__sanitizer_set_death_callback)
            __sanitizer_set_death_callback(OnProcessEnd);
        struct sigaction action = {};
        action.sa_sigaction = OnAbort;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGABRT, &action, &previousAbort);
    });
}

}  // namespace

bool LogCapture::Catching::Start()
{
    int data[2];
    int request[2];
    int answer[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        return false;
    pipeRead = data[0];
    if (pipe2(request, O_CLOEXEC) != 0 || pipe2(answer, O_CLOEXEC) != 0) {
        close(data[1]);
        return false;
    }
    requestRead = request[0];
    requestWrite = request[1];
    answerRead = answer[0];
    answerWrite = answer[1];
    fcntl(pipeRead, F_SETFL, O_NONBLOCK);
    saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    const bool redirected = saved >= 0 && dup2(data[1], 2) >= 0;
    close(data[1]);
    if (!redirected)
        return false;
    process = getpid();
    try {
        drain = std::thread([this] { Drain(); });
    } catch (const std::system_error&) {
        dup2(saved, 2);
        return false;
    }
    return true;
}

bool LogCapture::Catching::ReadAvailable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeRead, buffer, sizeof buffer);
        if (got > 0)
            caught.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0)
            return false;
        else if (errno != EINTR)
            return true;
    }
}

void LogCapture::Catching::Drain()
{
    pollfd waits[2] = {{pipeRead, POLLIN, 0}, {requestRead, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        // Once no one holds the pipe's other end, only a request can come.
        if (waits[0].revents && !ReadAvailable())
            waits[0].fd = -1;
        if (!waits[1].revents)
            continue;
        // Everything written before the request is in the pipe by now.
        char request = 'f';
        if (read(requestRead, &request, 1) != 1)
            return;
        ReadAvailable();
        if (request == 'e') {
            WriteAll(saved, caught.data(), caught.size());
            const char done = 'd';
            WriteAll(answerWrite, &done, 1);
        }
        return;
    }
}

LogCapture::LogCapture() : catching(std::make_unique<Catching>())
{
    std::fflush(stderr);
    InstallEndHooks();
    if (!catching->Start()) {
        CloseAll({&catching->saved, &catching->pipeRead, &catching->requestRead, &catching->requestWrite,
                  &catching->answerRead, &catching->answerWrite});
        catching.reset();
        return;
    }
    catching->outer = active.exchange(catching.get());
}

LogCapture::~LogCapture()
{
    Finish();
}

std::string LogCapture::Finish()
{
    if (!catching)
        return caught;
    std::fflush(stderr);
    Catching* self = catching.get();
    // Only while this capture is the one the hooks serve: if the process is
    // already ending through them, the thread answers them instead.
    if (active.compare_exchange_strong(self, catching->outer)) {
        dup2(catching->saved, 2);
        const char request = 'f';
        WriteAll(catching->requestWrite, &request, 1);
    }
    catching->drain.join();
    caught = std::move(catching->caught);
    CloseAll({&catching->saved, &catching->pipeRead, &catching->requestRead, &catching->requestWrite,
              &catching->answerRead, &catching->answerWrite});
    catching.reset();
    return caught;
}

}  // namespace headless
