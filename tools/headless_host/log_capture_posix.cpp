// Standard error goes into a pipe that one thread drains for the life of the
// process: the copy stays in memory (a full disk loses nothing); a process
// that ends inside a plug-in command has the thread pass what it caught to
// the console before it goes (from an exit handler, a sanitizer's death
// callback or the abort signal), which a file read back at the end of the
// command cannot; and a child process started during a command that writes
// later still reaches the console rather than a pipe no one reads.

#include "log_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Present when a sanitizer's runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace headless {

struct LogCapture::Catching {
    int saved = -1;  // the standard error stream before this capture
    std::string caught;  // the drain's, under its mutex
    Catching* outer = nullptr;  // a capture this one interrupted
};

namespace {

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

// The pipe and its thread, made at the first capture and kept for the life of
// the process, as standard error is the process's.
class Drain {
public:
    static Drain* Get();

    bool Start();
    // False in a child process forked without the thread.
    bool Begin(LogCapture::Catching& catching);
    // Takes everything written before the call and stops catching for this
    // capture.
    std::string End(LogCapture::Catching& catching);
    // The process is ending: what every capture caught goes to the console.
    // Async-signal-safe on the calling thread: pipes only.
    void ProcessEnds();

private:
    void Run();
    void ReadAvailable();

    int console = -1;  // standard error before the first capture
    int pipeRead = -1;
    int pipeWrite = -1;
    int requestRead = -1;  // 's' settle what was written, 'e' the process ends
    int requestWrite = -1;
    int answerRead = -1;
    int answerWrite = -1;
    pid_t process = 0;
    std::thread::id thread;
    std::mutex mutex;
    LogCapture::Catching* current = nullptr;  // the innermost capture, if any
    std::atomic<bool> catching{false};
};

struct sigaction previousAbort;

void OnProcessEnd()
{
    if (Drain* drain = Drain::Get())
        drain->ProcessEnds();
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

std::atomic<Drain*> made{nullptr};

Drain* Drain::Get()
{
    return made.load();
}

bool Drain::Start()
{
    int data[2];
    int request[2];
    int answer[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        return false;
    if (pipe2(request, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        return false;
    }
    if (pipe2(answer, O_CLOEXEC) != 0) {
        for (int fd : {data[0], data[1], request[0], request[1]})
            close(fd);
        return false;
    }
    pipeRead = data[0];
    pipeWrite = data[1];
    requestRead = request[0];
    requestWrite = request[1];
    answerRead = answer[0];
    answerWrite = answer[1];
    fcntl(pipeRead, F_SETFL, O_NONBLOCK);
    console = fcntl(2, F_DUPFD_CLOEXEC, 3);
    process = getpid();
    std::thread drain([this] { Run(); });
    thread = drain.get_id();
    drain.detach();

    std::atexit(OnProcessEnd);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnProcessEnd);
    struct sigaction action = {};
    action.sa_sigaction = OnAbort;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &previousAbort);
    return true;
}

void Drain::ReadAvailable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeRead, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        if (current)
            current->caught.append(buffer, static_cast<std::size_t>(got));
        else
            WriteAll(console, buffer, static_cast<std::size_t>(got));
    }
}

void Drain::Run()
{
    pollfd waits[2] = {{pipeRead, POLLIN, 0}, {requestRead, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        if (waits[0].revents)
            ReadAvailable();
        if (!waits[1].revents)
            continue;
        char request = 's';
        if (read(requestRead, &request, 1) != 1)
            continue;
        // Everything written before the request is in the pipe by now.
        ReadAvailable();
        if (request == 'e') {
            std::lock_guard<std::mutex> lock(mutex);
            // Outermost first, in the order it was written.
            std::string all;
            for (LogCapture::Catching* c = current; c; c = c->outer)
                all.insert(0, c->caught);
            WriteAll(console, all.data(), all.size());
            current = nullptr;
        }
        const char done = 'd';
        WriteAll(answerWrite, &done, 1);
    }
}

bool Drain::Begin(LogCapture::Catching& catching)
{
    if (process != getpid())
        return false;
    std::fflush(stderr);
    catching.saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    {
        std::lock_guard<std::mutex> lock(mutex);
        catching.outer = current;
        current = &catching;
    }
    this->catching = true;
    dup2(pipeWrite, 2);
    return true;
}

std::string Drain::End(LogCapture::Catching& catching)
{
    std::fflush(stderr);
    if (catching.saved >= 0) {
        dup2(catching.saved, 2);
        close(catching.saved);
        catching.saved = -1;
    }
    const char request = 's';
    char answer;
    if (WriteAll(requestWrite, &request, 1))
        while (read(answerRead, &answer, 1) < 0 && errno == EINTR) {
        }
    std::lock_guard<std::mutex> lock(mutex);
    if (current == &catching)
        current = catching.outer;
    this->catching = current != nullptr;
    return std::move(catching.caught);
}

void Drain::ProcessEnds()
{
    if (process != getpid() || std::this_thread::get_id() == thread)
        return;
    // The console again, for whatever the process still writes.
    if (catching.exchange(false))
        dup2(console, 2);
    // Also with no capture: what a child wrote is still on its way.
    const char request = 'e';
    char answer;
    if (WriteAll(requestWrite, &request, 1))
        while (read(answerRead, &answer, 1) < 0 && errno == EINTR) {
        }
}

}  // namespace

LogCapture::LogCapture() : catching(std::make_unique<Catching>())
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto drain = std::make_unique<Drain>();
        if (drain->Start())
            made = drain.release();
    });
    Drain* drain = Drain::Get();
    if (!drain || !drain->Begin(*catching))
        catching.reset();
}

LogCapture::~LogCapture()
{
    Finish();
}

std::string LogCapture::Finish()
{
    if (!catching)
        return caught;
    caught = Drain::Get()->End(*catching);
    catching.reset();
    return caught;
}

}  // namespace headless
