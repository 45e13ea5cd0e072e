/* Loaded into Wine's processes (LD_PRELOAD) by the Windows installer's window
 * tests and by hand: while the file "hold" exists in the folder that
 * QV_HELD_WRITES names, a write into a file named QVPelorin.aex.tmp (the
 * installer's plug-in on its way) waits, and the file "waiting" in that folder
 * says so. Removing "hold" lets the write go on. Any other write, or any write
 * without QV_HELD_WRITES, goes straight through. Linux only. */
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

static void wait_while_held(int fd)
{
    const char* folder = getenv("QV_HELD_WRITES");
    if (folder == NULL || *folder == '\0' || !is_plugin_file(fd))
        return;
    char hold[4096];
    char waiting[4096];
    snprintf(hold, sizeof hold, "%s/hold", folder);
    snprintf(waiting, sizeof waiting, "%s/waiting", folder);
    if (access(hold, F_OK) != 0)
        return;
    const int errno_before = errno;
    const int note = open(waiting, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (note >= 0)
        close(note);
    const struct timespec step = {0, 20 * 1000 * 1000};
    while (access(hold, F_OK) == 0)
        nanosleep(&step, NULL);
    unlink(waiting);
    errno = errno_before;
}

ssize_t write(int fd, const void* bytes, size_t count)
{
    static ssize_t (*next)(int, const void*, size_t);
    if (next == NULL)
        next = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    wait_while_held(fd);
    return next(fd, bytes, count);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset)
{
    static ssize_t (*next)(int, const void*, size_t, off64_t);
    if (next == NULL)
        next = (ssize_t (*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    wait_while_held(fd);
    return next(fd, bytes, count, offset);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset)
{
    return pwrite64(fd, bytes, count, offset);
}
