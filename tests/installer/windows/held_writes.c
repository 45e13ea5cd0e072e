/* Loaded into Wine's processes (LD_PRELOAD) by the Windows installer's window
 * tests and by hand: while the file "hold" exists in the folder that
 * QV_HELD_WRITES names, a write into a file named QVPelorin.aex.tmp (the
 * installer's plug-in on its way) waits, and the file "waiting" in that folder
 * says so. Removing "hold" lets the write go on. Any other write, or any write
 * without QV_HELD_WRITES, goes straight through. Linux only.
 *
 * A test lets go long before a minute has passed: a write held that long has
 * lost its test (one that ended without removing "hold"), and fails with EIO
 * instead of waiting until the installer is killed. It says so on the standard
 * error and in the file "gave_up", for the test to report; while that file
 * and "hold" are there, every write that would be held fails at once. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char plugin_file[] = "/QVPelorin.aex.tmp";
static const int limit_seconds = 60;

static int is_plugin_file(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    const size_t tail = sizeof plugin_file - 1;
    return (size_t)length >= tail && strcmp(target + length - tail, plugin_file) == 0;
}

static double seconds_now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void note_giving_up(const char* hold, const char* gave_up)
{
    char message[4096 + 128];
    snprintf(message, sizeof message, "held_writes: a write into %s waited %d s for %s to go; failing it\n",
             plugin_file + 1, limit_seconds, hold);
    fputs(message, stderr);
    const int note = open(gave_up, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (note >= 0) {
        if (write(note, message, strlen(message)) < 0)
            fputs("held_writes: cannot write the note gave_up\n", stderr);
        close(note);
    }
}

/* 0 once the write may go on; -1 when it is to fail. */
static int wait_while_held(int fd)
{
    const char* folder = getenv("QV_HELD_WRITES");
    if (folder == NULL || *folder == '\0' || !is_plugin_file(fd))
        return 0;
    char hold[4096];
    char waiting[4096];
    char gave_up[4096];
    snprintf(hold, sizeof hold, "%s/hold", folder);
    snprintf(waiting, sizeof waiting, "%s/waiting", folder);
    snprintf(gave_up, sizeof gave_up, "%s/gave_up", folder);
    if (access(hold, F_OK) != 0)
        return 0;
    if (access(gave_up, F_OK) == 0) {
        errno = EIO;
        return -1;
    }
    const int errno_before = errno;
    const int note = open(waiting, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (note >= 0)
        close(note);
    const double end = seconds_now() + limit_seconds;
    const struct timespec step = {0, 20 * 1000 * 1000};
    int held = 1;
    while ((held = access(hold, F_OK) == 0) && seconds_now() < end)
        nanosleep(&step, NULL);
    unlink(waiting);
    if (held) {
        note_giving_up(hold, gave_up);
        errno = EIO;
        return -1;
    }
    errno = errno_before;
    return 0;
}

ssize_t write(int fd, const void* bytes, size_t count)
{
    static ssize_t (*next)(int, const void*, size_t);
    if (next == NULL)
        next = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (wait_while_held(fd) != 0)
        return -1;
    return next(fd, bytes, count);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset)
{
    static ssize_t (*next)(int, const void*, size_t, off64_t);
    if (next == NULL)
        next = (ssize_t (*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    if (wait_while_held(fd) != 0)
        return -1;
    return next(fd, bytes, count, offset);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset)
{
    return pwrite64(fd, bytes, count, offset);
}
