// Standard error goes into a pipe read by a small keeper process, which holds
// what a capture caught until the host has taken it and hands each piece on to
// a thread of the host that files it under its capture. Whatever ends the host
// inside a plug-in command (an exit, an abort under a signal handler a driver
// put in place of ours, a fault, a kill), the keeper outlives it and writes
// what the host had not taken to the console. Where the host still runs code
// as it ends (an exit handler, a sanitizer's death callback, our abort
// handler), it waits for the keeper to have written, so that the words come
// before the process's end. A child process started during a command that
// writes later still reaches the console rather than a pipe no one reads.

#include "log_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Present when a sanitizer's runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace headless {

struct LogCapture::Catching {
    int saved = -1;  // the standard error stream to put back when this capture ends
    std::string caught;  // the drain's, under its mutex
    Catching* outer = nullptr;  // the capture this one interrupted
    Catching* inner = nullptr;  // the capture that interrupted this one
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

bool ReadAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// What the host asks of the keeper, one byte each. Holding and settling pass
// on all written so far, then answer with a settled frame.
constexpr char holdRequest = 'h';     // from now on keep what comes, until released
constexpr char releaseRequest = 'r';  // every capture has ended: nothing to keep
constexpr char settleRequest = 's';
constexpr char endRequest = 'e';      // the host ends: what is kept to the console

// The keeper's frames to the host: a kind byte, a length, the bytes.
constexpr char dataFrame = 'd';
constexpr char settledFrame = 's';

// The keeper process, forked from a host that may run many threads. Runs only
// system calls and malloc's realloc and free for its buffer: the C library's
// malloc (glibc's, macOS's) takes its locks across fork, so the child can use
// it; other libraries' locks may be held by a thread the child lacks.
class Keeper {
public:
    Keeper(int data, int frames, int requests, int ended, int console)
        : data(data), frames(frames), requests(requests), ended(ended), console(console)
    {
    }
    ~Keeper() { std::free(kept); }

    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    void Run()
    {
        // The host's terminal may interrupt its process group: the keeper
        // stays to write what the host leaves behind.
        for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP})
            std::signal(signal, SIG_IGN);
        fcntl(data, F_SETFL, O_NONBLOCK);
        bool dataOpen = true;
        while (dataOpen || requests >= 0) {
            pollfd waits[2] = {{dataOpen ? data : -1, POLLIN, 0}, {requests, POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Requests first: a hold comes before the bytes it is for.
            if (waits[1].revents)
                Request();
            if (waits[0].revents && !Pass())
                dataOpen = false;
        }
        HostGone();
    }

private:
    void Request()
    {
        char request;
        const ssize_t got = read(requests, &request, 1);
        if (got < 0 && errno == EINTR)
            return;
        if (got != 1) {
            HostGone();
            return;
        }
        if (request == holdRequest || request == settleRequest) {
            // Whatever the host wrote before it asked is in the pipe by now,
            // and what it writes after the answer is for the capture.
            while (Pass() && available) {
            }
            if (request == holdRequest)
                holding = true;
            if (!Frame(settledFrame, nullptr, 0))
                HostGone();
        } else if (request == releaseRequest) {
            holding = false;
            keptSize = 0;
        } else if (request == endRequest) {
            while (Pass() && available) {
            }
            WriteAll(console, kept, keptSize);
            holding = false;
            keptSize = 0;
            const char done = 'x';
            WriteAll(ended, &done, 1);
        }
    }

    // Passes on what the pipe holds now; false once no one can write to it.
    bool Pass()
    {
        char buffer[16384];
        const ssize_t got = read(data, buffer, sizeof buffer);
        available = got > 0;
        if (got < 0)
            return errno == EINTR || errno == EAGAIN;
        if (got == 0)
            return false;
        const auto size = static_cast<std::size_t>(got);
        if (requests < 0 || !holding) {
            // No capture, or no host: the console's.
            WriteAll(console, buffer, size);
            return true;
        }
        Keep(buffer, size);
        if (!Frame(dataFrame, buffer, size))
            HostGone();
        return true;
    }

    void Keep(const char* bytes, std::size_t size)
    {
        if (keptSize + size > keptCapacity) {
            const std::size_t capacity = (keptSize + size) * 2;
            char* grown = static_cast<char*>(std::realloc(kept, capacity));
            if (!grown) {
                // Out of memory: the console has it now rather than never.
                WriteAll(console, kept, keptSize);
                WriteAll(console, bytes, size);
                keptSize = 0;
                return;
            }
            kept = grown;
            keptCapacity = capacity;
        }
        std::memcpy(kept + keptSize, bytes, size);
        keptSize += size;
    }

    bool Frame(char kind, const char* bytes, std::size_t size)
    {
        if (frames < 0)
            return false;
        char head[5] = {kind};
        const auto length = static_cast<std::uint32_t>(size);
        std::memcpy(head + 1, &length, sizeof length);
        return WriteAll(frames, head, sizeof head) && WriteAll(frames, bytes, size);
    }

    // The host has ended without taking what it caught: the console gets it,
    // and whatever its children still write.
    void HostGone()
    {
        if (requests < 0)
            return;
        WriteAll(console, kept, keptSize);
        keptSize = 0;
        holding = false;
        close(requests);
        requests = -1;
        close(frames);
        frames = -1;
    }

    int data;
    int frames;
    int requests;
    int ended;
    int console;
    bool holding = false;
    bool available = false;
    char* kept = nullptr;
    std::size_t keptSize = 0;
    std::size_t keptCapacity = 0;
};

// The pipes, the keeper and the thread that files what the keeper passes on,
// made at the first capture and kept for the life of the process, as standard
// error is the process's.
class Drain {
public:
    static Drain* Get();

    bool Start();
    // False in a child process forked without the thread, or once the keeper
    // has gone.
    bool Begin(LogCapture::Catching& catching);
    // Takes everything written before the call and stops catching for this
    // capture, wherever it lies among the captures under way.
    std::string End(LogCapture::Catching& catching);
    // The process is ending: what every capture caught goes to the console.
    // Async-signal-safe on the calling thread: pipes only.
    void ProcessEnds();

private:
    void Run();
    // Asks the keeper and waits for its settled frame to be read.
    void Settle(char request);
    void Request(char request);

    int console = -1;  // standard error before the first capture
    int dataWrite = -1;  // standard error during a capture
    int framesRead = -1;
    int requestWrite = -1;
    int endedRead = -1;
    int settledRead = -1;  // the thread's word that a settled frame came
    int settledWrite = -1;
    pid_t process = 0;
    std::mutex settling;  // one settle request in flight at a time
    std::mutex mutex;
    LogCapture::Catching* current = nullptr;  // the innermost capture, if any
    std::atomic<bool> catching{false};
    std::atomic<bool> keeperGone{false};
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

// Ours again, with what replaced it run after it: a runtime loaded during a
// command (a driver's compiler) may put its own handler in place of ours.
void InstallAbortHandler()
{
    struct sigaction now = {};
    if (sigaction(SIGABRT, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnAbort)
        return;
    struct sigaction action = {};
    action.sa_sigaction = OnAbort;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &previousAbort);
}

std::atomic<Drain*> made{nullptr};

Drain* Drain::Get()
{
    return made.load();
}

bool Drain::Start()
{
    // data: standard error to the keeper; frames: the keeper to the thread;
    // requests: the host to the keeper; ended: the keeper's word at the end;
    // settled: the thread to a capture that ends.
    int pipes[5][2];
    int made = 0;
    for (; made < 5; ++made) {
        const bool opened = made == 2 ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipes[made]) == 0
                                      : pipe2(pipes[made], O_CLOEXEC) == 0;
        if (!opened)
            break;
    }
    if (made < 5) {
        for (int i = 0; i < made; ++i) {
            close(pipes[i][0]);
            close(pipes[i][1]);
        }
        return false;
    }
    auto [data, frames, requests, ended, settled] = pipes;
    console = fcntl(2, F_DUPFD_CLOEXEC, 3);

    // Two forks: the keeper belongs to no one here, so no wait of ours (or
    // of anyone waiting for any child) meets it.
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            for (int fd : {data[1], frames[0], requests[1], ended[0], settled[0], settled[1]})
                close(fd);
            Keeper keeper(data[0], frames[1], requests[0], ended[1], console);
            keeper.Run();
            _exit(0);
        }
        _exit(0);
    }
    for (int fd : {data[0], frames[1], requests[0], ended[1]})
        close(fd);
    if (child < 0) {
        for (int fd : {data[1], frames[0], requests[1], ended[0], settled[0], settled[1], console})
            close(fd);
        return false;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    dataWrite = data[1];
    framesRead = frames[0];
    requestWrite = requests[1];
    endedRead = ended[0];
    settledRead = settled[0];
    settledWrite = settled[1];
    process = getpid();
    std::thread drain([this] { Run(); });
    drain.detach();

    std::atexit(OnProcessEnd);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnProcessEnd);
    InstallAbortHandler();
    return true;
}

void Drain::Run()
{
    for (;;) {
        char head[5];
        std::uint32_t length = 0;
        if (!ReadAll(framesRead, head, sizeof head))
            break;
        std::memcpy(&length, head + 1, sizeof length);
        std::string bytes(length, '\0');
        if (!ReadAll(framesRead, bytes.data(), length))
            break;
        if (head[0] == settledFrame) {
            const char done = 'd';
            WriteAll(settledWrite, &done, 1);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (current)
            current->caught += bytes;
        else
            WriteAll(console, bytes.data(), bytes.size());
    }
    // The keeper has gone: no capture can work from now on, and none waits.
    keeperGone = true;
    const char done = 'd';
    WriteAll(settledWrite, &done, 1);
}

// A keeper that has gone leaves the host alive, not ended by SIGPIPE: the
// requests go through a socket. Async-signal-safe.
bool SendRequest(int socket, char request)
{
    for (;;) {
        const ssize_t sent = send(socket, &request, 1, MSG_NOSIGNAL);
        if (sent == 1)
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void Drain::Request(char request)
{
    if (!SendRequest(requestWrite, request))
        keeperGone = true;
}

void Drain::Settle(char request)
{
    std::lock_guard<std::mutex> lock(settling);
    if (keeperGone)
        return;
    Request(request);
    char answer;
    if (!keeperGone)
        ReadAll(settledRead, &answer, 1);
}

bool Drain::Begin(LogCapture::Catching& catching)
{
    if (process != getpid() || keeperGone)
        return false;
    InstallAbortHandler();
    std::fflush(stderr);
    // What was written so far (to a capture under way, or to no capture) is
    // not this one's.
    Settle(holdRequest);
    if (keeperGone)
        return false;
    catching.saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    {
        std::lock_guard<std::mutex> lock(mutex);
        catching.outer = current;
        if (current)
            current->inner = &catching;
        current = &catching;
    }
    this->catching = true;
    dup2(dataWrite, 2);
    return true;
}

std::string Drain::End(LogCapture::Catching& catching)
{
    std::fflush(stderr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (catching.inner) {
            // Ended before a capture that began within it: that one goes on
            // catching and, when it ends, puts back what this one found.
            close(catching.inner->saved);
            catching.inner->saved = catching.saved;
        } else {
            dup2(catching.saved, 2);
            close(catching.saved);
        }
        catching.saved = -1;
    }
    Settle(settleRequest);
    std::lock_guard<std::mutex> lock(mutex);
    if (catching.inner)
        catching.inner->outer = catching.outer;
    if (catching.outer)
        catching.outer->inner = catching.inner;
    if (current == &catching)
        current = catching.outer;
    catching.inner = nullptr;
    catching.outer = nullptr;
    if (!current) {
        this->catching = false;
        Request(releaseRequest);
    }
    return std::move(catching.caught);
}

void Drain::ProcessEnds()
{
    if (process != getpid())
        return;
    // The console again, for whatever the process still writes.
    if (catching.exchange(false))
        dup2(console, 2);
    // Also with no capture: what a child wrote may still be on its way.
    char answer;
    if (!keeperGone && SendRequest(requestWrite, endRequest))
        ReadAll(endedRead, &answer, 1);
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
