// Standard error goes into a pipe read by a small keeper process, which writes
// each piece at once to the stream the captures took over and hands a copy to
// a thread of the host that files it under its capture: the console shows
// what the plug-in and its drivers write, in order, whatever the command's
// result. Whatever ends the host inside a plug-in command (an exit, an abort
// under a signal handler a driver put in place of ours, a fault, a kill, a
// signal to its whole process group), the keeper outlives it and writes what
// the host left in the pipe. Where the host still runs code as it ends (an
// exit handler, a sanitizer's death callback, our abort handler), it waits for
// the keeper to have written, so that the words come before the process's
// end. A child process started during a command that writes later still
// reaches the console rather than a pipe no one reads.

#include "log_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
// on all written so far, then answer with a settled frame; a hold may carry
// the stream the capture took over, where the keeper writes from then on.
constexpr char holdRequest = 'h';     // from now on copy what comes to the host, until released
constexpr char releaseRequest = 'r';  // every capture has ended: nothing to copy
constexpr char settleRequest = 's';
constexpr char endRequest = 'e';      // the host ends: all written so far to the console

// The keeper's frames to the host: a kind byte, a length, the bytes.
constexpr char dataFrame = 'd';
constexpr char settledFrame = 's';

// The keeper's console is its standard error stream.
constexpr int keeperConsole = 2;

// Set in the keeper by a signal meant to end the host's process group.
volatile std::sig_atomic_t toldToEnd = 0;

void NoteTheEnd(int)
{
    toldToEnd = 1;
}

// Closes the descriptors from `first` to `last`.
void CloseRange(unsigned first, unsigned last)
{
    if (first > last || close_range(first, last, 0) == 0)
        return;
    // A kernel without close_range: one by one, up to the most there can be.
    rlimit limit{};
    const rlim_t most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : 65536;
    for (rlim_t fd = first; fd <= last && fd < most; ++fd)
        close(static_cast<int>(fd));
}

// The keeper holds what it needs and nothing else the host had open (a lock
// such as run.sh's, a pipe whose reader waits for its end), as it may outlive
// the host: its standard input and output become /dev/null, its standard
// error stays the console.
void KeepOnly(std::array<int, 4> needed)
{
    std::sort(needed.begin(), needed.end());
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd : {0, 1}) {
        if (std::binary_search(needed.begin(), needed.end(), fd) || fd == null)
            continue;
        if (null < 0)
            close(fd);
        else
            dup2(null, fd);
    }
    unsigned from = 3;
    for (int fd : needed) {
        const auto at = static_cast<unsigned>(fd);
        if (at < from)
            continue;
        CloseRange(from, at - 1);
        from = at + 1;
    }
    CloseRange(from, ~0u);
}

// Reads one request and, with it, a stream the host passed; -1 for none.
ssize_t ReceiveRequest(int socket, char& request, int& stream)
{
    stream = -1;
    iovec part{&request, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got != 1)
        return got;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&stream, CMSG_DATA(header), sizeof stream);
    }
    return got;
}

// The keeper process, forked from a host that may run many threads: system
// calls only, as another library's lock may be held by a thread the child
// lacks.
class Keeper {
public:
    Keeper(int data, int frames, int requests, int ended)
        : data(data), frames(frames), requests(requests), ended(ended)
    {
    }

    void Run()
    {
        // A signal meant to end the host's process group (a timeout's or a
        // service manager's TERM, the terminal's Ctrl-C, Ctrl-\ or hang-up)
        // does not end the keeper before the host: it stays until the host
        // has gone, writes what the host left, and then ends without waiting
        // for the host's children. It takes such signals only while it waits.
        sigset_t ending;
        sigemptyset(&ending);
        for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP})
            sigaddset(&ending, signal);
        sigset_t waiting;
        sigprocmask(SIG_BLOCK, &ending, &waiting);
        for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
            sigdelset(&waiting, signal);
            struct sigaction note = {};
            note.sa_handler = NoteTheEnd;
            sigemptyset(&note.sa_mask);
            sigaction(signal, &note, nullptr);
        }
        // Writing to a console no one reads, or a stop from the terminal, must
        // not end or stop it either.
        for (int signal : {SIGPIPE, SIGTSTP})
            std::signal(signal, SIG_IGN);
        fcntl(data, F_SETFL, O_NONBLOCK);
        bool dataOpen = true;
        while (dataOpen || requests >= 0) {
            if (toldToEnd && requests < 0) {
                PassAll();
                break;
            }
            pollfd waits[2] = {{dataOpen ? data : -1, POLLIN, 0}, {requests, POLLIN, 0}};
            if (ppoll(waits, 2, nullptr, &waiting) < 0) {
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
        int stream;
        const ssize_t got = ReceiveRequest(requests, request, stream);
        if (got < 0 && errno == EINTR)
            return;
        if (got != 1) {
            HostGone();
            return;
        }
        if (request == holdRequest || request == settleRequest) {
            // Whatever the host wrote before it asked is in the pipe by now,
            // and what it writes after the answer is for the capture.
            PassAll();
            if (request == holdRequest && stream >= 0)
                dup2(stream, keeperConsole);
            if (request == holdRequest)
                holding = true;
            if (!Frame(settledFrame, nullptr, 0))
                HostGone();
        } else if (request == releaseRequest) {
            holding = false;
        } else if (request == endRequest) {
            PassAll();
            const char done = 'x';
            WriteAll(ended, &done, 1);
        }
        if (stream >= 0)
            close(stream);
    }

    void PassAll()
    {
        while (Pass() && available) {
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
        WriteAll(keeperConsole, buffer, size);
        if (holding && !Frame(dataFrame, buffer, size))
            HostGone();
        return true;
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

    // The host has ended: whatever its children still write goes on to the
    // console.
    void HostGone()
    {
        if (requests < 0)
            return;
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
    bool holding = false;
    bool available = false;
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
    // The process is ending: what every capture caught reaches the console
    // before it ends. Async-signal-safe on the calling thread: pipes only.
    void ProcessEnds();

private:
    void Run();
    // Asks the keeper and waits for its settled frame to be read.
    void Settle(char request, int stream = -1);
    void Request(char request, int stream = -1);

    // Where the keeper writes: the stream the outermost capture took over
    // (standard error before the first capture, at first).
    int console = -1;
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

void OnProcessEnd()
{
    if (Drain* drain = Drain::Get())
        drain->ProcessEnds();
}

// The SIGABRT handlers found in our place as captures began, oldest first: the
// one there before the first capture, and those a runtime loaded during a
// command (a driver's compiler) put in. They run after ours, newest first.
constexpr int mostFoundAbortHandlers = 8;
struct sigaction foundAbortHandlers[mostFoundAbortHandlers];
std::atomic<int> foundAbortHandlerCount{0};
std::atomic<bool> aborting{false};

void OnAbort(int signal, siginfo_t* info, void* context)
{
    // A handler found in our place may call the one it replaced, which is
    // ours: the second time in, ours returns at once, so each runs once.
    if (aborting.exchange(true))
        return;
    OnProcessEnd();
    for (int i = foundAbortHandlerCount.load(); i-- > 0;) {
        const struct sigaction& found = foundAbortHandlers[i];
        if (found.sa_flags & SA_SIGINFO)
            found.sa_sigaction(signal, info, context);
        else
            found.sa_handler(signal);
    }
    // The process ends by the signal, whether abort() raised it or a kill
    // sent it: it comes again once this handler returns.
    struct sigaction ending = {};
    ending.sa_handler = SIG_DFL;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGABRT, &ending, nullptr);
    raise(SIGABRT);
}

bool SameHandler(const struct sigaction& one, const struct sigaction& other)
{
    return (one.sa_flags & SA_SIGINFO) == (other.sa_flags & SA_SIGINFO) &&
           ((one.sa_flags & SA_SIGINFO) ? one.sa_sigaction == other.sa_sigaction
                                        : one.sa_handler == other.sa_handler);
}

// Ours again, in front of what replaced it, which then runs after it.
void InstallAbortHandler()
{
    struct sigaction action = {};
    action.sa_sigaction = OnAbort;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    struct sigaction now = {};
    if (sigaction(SIGABRT, nullptr, &now) != 0 || SameHandler(now, action))
        return;
    struct sigaction found = {};
    if (sigaction(SIGABRT, &action, &found) != 0)
        return;
    if (!(found.sa_flags & SA_SIGINFO) && (found.sa_handler == SIG_DFL || found.sa_handler == SIG_IGN))
        return;
    const int count = foundAbortHandlerCount.load();
    for (int i = 0; i < count; ++i) {
        if (SameHandler(foundAbortHandlers[i], found))
            return;
    }
    if (count == mostFoundAbortHandlers)
        return;
    foundAbortHandlers[count] = found;
    foundAbortHandlerCount.store(count + 1);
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
            KeepOnly({data[0], frames[1], requests[0], ended[1]});
            Keeper keeper(data[0], frames[1], requests[0], ended[1]);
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
        // The keeper has written them to the console already.
        std::lock_guard<std::mutex> lock(mutex);
        if (current)
            current->caught += bytes;
    }
    // The keeper has gone: no capture can work from now on, and none waits.
    keeperGone = true;
    const char done = 'd';
    WriteAll(settledWrite, &done, 1);
}

// A keeper that has gone leaves the host alive, not ended by SIGPIPE: the
// requests go through a socket, which also carries a stream to the keeper.
// Async-signal-safe.
bool SendRequest(int socket, char request, int stream = -1)
{
    iovec part{&request, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (stream >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &stream, sizeof stream);
    }
    for (;;) {
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent == 1)
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void Drain::Request(char request, int stream)
{
    if (!SendRequest(requestWrite, request, stream))
        keeperGone = true;
}

void Drain::Settle(char request, int stream)
{
    std::lock_guard<std::mutex> lock(settling);
    if (keeperGone)
        return;
    Request(request, stream);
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
    catching.saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    bool outermost;
    {
        std::lock_guard<std::mutex> lock(mutex);
        outermost = !current;
    }
    // The outermost capture's stream is where the keeper writes, and what
    // standard error becomes again should the process end.
    if (outermost && catching.saved >= 0)
        dup3(catching.saved, console, O_CLOEXEC);
    // What was written so far (to a capture under way, or to no capture) is
    // not this one's.
    Settle(holdRequest, outermost ? console : -1);
    if (keeperGone || catching.saved < 0) {
        if (catching.saved >= 0)
            close(catching.saved);
        catching.saved = -1;
        return false;
    }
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
