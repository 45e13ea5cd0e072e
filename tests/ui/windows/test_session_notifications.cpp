// The log-on session notifications of a toolkit window: registered when it is
// made, undone while it still exists, and turned into the lock and unlock
// events. Wine's notifications are no-ops, so this program links its own
// recording stand-ins in place of the system's imports.

#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

namespace {

std::vector<std::string> calls;

}  // namespace

// Taken by the linker before the import library's entries of these names.
extern "C" {

WINBOOL WINAPI WTSRegisterSessionNotification(HWND window, DWORD)
{
    calls.push_back(IsWindow(window) ? "register live" : "register gone");
    return TRUE;
}

WINBOOL WINAPI WTSUnRegisterSessionNotification(HWND window)
{
    calls.push_back(IsWindow(window) ? "unregister live" : "unregister gone");
    return TRUE;
}
}

namespace {

using namespace qvsdk::ui;

TEST(Win32SessionNotifications, EveryRegistrationIsUndoneBeforeItsWindowGoes)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    calls.clear();
    {
        window first;
        first.create("First", {100, 100, 100, 80}, 0);
        window second;
        second.create("Second", {300, 100, 100, 80}, 0);

        // The system's lock and unlock reach the window as events.
        event_object handlers;
        std::vector<event_type> seen;
        for (const event_type type : {event_type::session_lock, event_type::session_unlock})
            event_manager::instance().add_event(&first, &handlers, type,
                                                [&](const event_info& info) { seen.push_back(info.type); });
        const HWND handle = first.get_native_window().get_platform().handle();
        SendMessageW(handle, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
        SendMessageW(handle, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
        SendMessageW(handle, WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0);
        EXPECT_EQ(seen, (std::vector<event_type>{event_type::session_lock, event_type::session_unlock}));
        event_manager::instance().remove_events(&handlers);
    }
    EXPECT_EQ(calls,
              (std::vector<std::string>{"register live", "register live", "unregister live", "unregister live"}));
}

}  // namespace
