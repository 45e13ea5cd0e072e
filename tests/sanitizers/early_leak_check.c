/* Preloaded into every process of an AddressSanitizer test run: the leak
   check runs as the process starts to exit, before the exit handlers with
   which libraries tear down what they keep for the life of the process.
   Checked after them, as the sanitizer does by itself, that state looks
   leaked: PoCL's static map of its kernel compilers' pass managers frees its
   nodes and not the pass managers, and GNUstep's exit handler sets the class
   variables holding its placeholders to nil without freeing them. Those
   libraries are stripped, so the frames that allocate such state have no
   names; it could only be suppressed by library, and every leak of ours made
   through them with it.

   Exit handlers run last registered first: after each registration one more
   handler is registered that runs the check, so the first of them runs it
   before any other handler and the rest find it done. They are registered
   without a library's handle, so unloading a library does not run them. In a
   process without the sanitizer (a shell, xdotool) they do nothing. Written
   in C: no C++ runtime is loaded into those processes for it. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

void __lsan_do_leak_check(void) __attribute__((weak));

typedef int (*register_at_exit)(void (*)(void*), void*, void*);

static void Fail(const char* message, size_t length)
{
    (void)!write(2, message, length);
    abort();
}

static register_at_exit NextRegistration(void)
{
    /* Every thread that looks it up finds the same function. */
    static register_at_exit next;
    register_at_exit found = __atomic_load_n(&next, __ATOMIC_ACQUIRE);
    if (!found) {
        *(void**)&found = dlsym(RTLD_NEXT, "__cxa_atexit");
        if (!found) {
            static const char message[] = "early leak check: no __cxa_atexit after this library\n";
            Fail(message, sizeof message - 1);
        }
        __atomic_store_n(&next, found, __ATOMIC_RELEASE);
    }
    return found;
}

static void CheckForLeaks(void* unused)
{
    (void)unused;
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
}

int __cxa_atexit(void (*handler)(void*), void* argument, void* library)
{
    const register_at_exit next = NextRegistration();
    const int registered = next(handler, argument, library);
    if (registered == 0 && next(CheckForLeaks, NULL, NULL) != 0) {
        static const char message[] = "early leak check: cannot register the check at exit\n";
        Fail(message, sizeof message - 1);
    }
    return registered;
}
