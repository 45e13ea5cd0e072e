#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/headless.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/event_object.h"
#include "qvsdk/ui/keyboard.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/ui/window.h"

namespace qvsdk::ui::testing {

// Writes down the events fired on the objects it watches, as
// "<who> <event name> <value>"; its handlers go when it does.
class event_log : public event_object {
public:
    void watch(event_object& object, std::string who, std::initializer_list<event_type> types)
    {
        for (const event_type type : types) {
            event_manager::instance().add_event(&object, this, type, [this, who](const event_info& info) {
                lines.push_back(who + " " + std::string(event_type_name(info.type)) + " " + std::to_string(info.value));
            });
        }
    }

    // Takes what was written so far.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;
};

// Every test starts with the pointer at the screen's origin, no key down and
// no captured widget.
class ui_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset_input();
        mouse::capturedWidget = nullptr;
    }
    void TearDown() override { mouse::capturedWidget = nullptr; }
};

// A created window of 300 by 200 whose client area sits at (100, 100).
class window_test : public ui_test {
protected:
    void SetUp() override
    {
        ui_test::SetUp();
        win.create("Test", {100, 100, 300, 200}, 0);
    }

    window win;
};

inline std::uint64_t address_of(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace qvsdk::ui::testing
