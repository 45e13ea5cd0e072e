#include <windows.h>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <thread>

#include "src/renderer/gl_context.h"

namespace {

// The message of the context's failure on the calling thread, or "made".
std::string ContextFailure()
{
    try {
        GlContext context;
        return "made";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Brings the calling thread back to its own desktop and closes the other one.
struct ThreadOnDesktop {
    HDESK own;
    HDESK desktop;
    ~ThreadOnDesktop()
    {
        SetThreadDesktop(own);
        CloseDesktop(desktop);
    }
};

struct HookHolder {
    HHOOK hook;
    ~HookHolder()
    {
        if (hook)
            UnhookWindowsHookEx(hook);
    }
};

LRESULT CALLBACK RefuseEveryWindow(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND)
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The message a user gets names the system's reason, not only that the window
// failed; each case runs on a render thread of its own.
TEST(GlContextWindow, RefusedWindowNamesTheSystemsReason)
{
    std::string message;
    std::thread renderThread([&message] {
        // The desktop this program runs on, opened without the right to make windows.
        const HDESK desktop = OpenDesktopW(L"Default", 0, FALSE, DESKTOP_READOBJECTS);
        if (!desktop) {
            message = "desktop not opened";
            return;
        }
        const ThreadOnDesktop onDesktop{GetThreadDesktop(GetCurrentThreadId()), desktop};
        message = SetThreadDesktop(desktop) ? ContextFailure() : "desktop not set";
    });
    renderThread.join();
    EXPECT_EQ(message, "failed to create context window (system error 5: Access denied.)");
}

TEST(GlContextWindow, RefusalWithoutAReasonDoesNotReportAnEarlierError)
{
    std::string message;
    std::thread renderThread([&message] {
        // A hook refuses the window and sets no error; an earlier call's is still there.
        const HookHolder refusal{SetWindowsHookExW(WH_CBT, RefuseEveryWindow, nullptr, GetCurrentThreadId())};
        if (!refusal.hook) {
            message = "hook not set";
            return;
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        message = ContextFailure();
    });
    renderThread.join();
    EXPECT_EQ(message, "failed to create context window (the system gave no reason)");
}

}  // namespace
