#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/image_stream.h"

namespace qvsdk::ui::testing {

// The links the widgets asked to open, in order.
std::vector<std::string>& opened_links();
// Set, the system takes no link: opening one answers false and records nothing.
bool& links_refused();

// An image strip of frames stacked vertically, each frame filled with its own
// colour; the bytes live as long as the maker.
class strip_maker {
public:
    image_stream make(int width, int frame_height, std::uint32_t frames, float scale = 1.0f);

private:
    std::deque<std::vector<std::uint8_t>> files;
};

// A colour as a list, which the test output prints.
inline std::vector<float> colour_of(const vec4& c)
{
    return {c.red, c.green, c.blue, c.alpha};
}

// A rectangle as a list, which the test output prints.
inline std::vector<int> rect_of(const ivec4& r)
{
    return {r.x, r.y, r.width, r.height};
}

// One fired event with everything a handler sees.
struct fired {
    event_type type;
    event_state state;
    event_agent agent;
    std::uint64_t value;

    bool operator==(const fired& other) const
    {
        return type == other.type && state == other.state && agent == other.agent && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const fired& f);

// Writes down the events of the given types fired on an object.
class event_recorder : public event_object {
public:
    void watch(event_object& object, std::initializer_list<event_type> types)
    {
        for (const event_type type : types) {
            event_manager::instance().add_event(&object, this, type, [this](const event_info& info) {
                seen.push_back({info.type, info.state, info.agent, info.value});
            });
        }
    }
    std::vector<fired> take()
    {
        std::vector<fired> taken;
        taken.swap(seen);
        return taken;
    }

    std::vector<fired> seen;
};

// A theme write of a kind the theme has no writer for (a pair, an image):
// the application's table takes the value, and the object hears of it as of
// a write to its own theme. Tests clear the table when they end.
template <typename T>
void restyle(event_object& owner, style_key key, const T& value)
{
    theme::plugin_map.insert_or_assign(key, theme_style::from_value(value));
    event_manager::instance().fire_event(&owner, event_type::theme_changed,
                                         reinterpret_cast<std::uintptr_t>(key.c_str()));
}

// A window for widgets, with ways to paint one widget, point and click.
class widgets_test : public window_test {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        opened_links().clear();
        links_refused() = false;
    }
    void TearDown() override
    {
        theme::plugin_map.clear();
        window_test::TearDown();
    }

    // What drawing the widget (and its children) asked of the drawer.
    std::vector<std::string> paint(widget& target)
    {
        std::vector<std::string>& log = headless::drawer_of(win).log;
        log.clear();
        win.process_draw(&target, {-100000, -100000, 100000, 100000});
        return log;
    }

    // The calls drawing the widget (and its children) made, each with the
    // colours, pen and font it was made with.
    std::vector<headless::draw_call> paint_calls(widget& target)
    {
        std::vector<headless::draw_call>& calls = headless::drawer_of(win).calls;
        calls.clear();
        win.process_draw(&target, {-100000, -100000, 100000, 100000});
        return calls;
    }

    // The calls of one operation, made while drawing the widget (null: any).
    static std::vector<headless::draw_call> calls_of(const std::vector<headless::draw_call>& calls,
                                                     const std::string& op, const widget* drawn = nullptr)
    {
        std::vector<headless::draw_call> kept;
        for (const headless::draw_call& call : calls) {
            if (call.op == op && (drawn == nullptr || call.target == drawn))
                kept.push_back(call);
        }
        return kept;
    }

    // Calls whose line starts with the prefix.
    static std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& line : log) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                kept.push_back(line);
        }
        return kept;
    }

    // The pointer at a point of the root widget.
    void point_at(_vec2<int> p) { headless::set_pointer(win, p); }

    // Moves the pointer there; a first move enters the widget, a second moves
    // within it.
    void move_to(_vec2<int> p)
    {
        point_at(p);
        win.process_event(event_type::mouse_move, 0);
    }

    void press(_vec2<int> p, std::uint64_t button = 0)
    {
        point_at(p);
        win.process_event(event_type::mouse_down, button);
    }

    void release(_vec2<int> p, std::uint64_t button = 0)
    {
        point_at(p);
        win.process_event(event_type::mouse_up, button);
    }

    void click(_vec2<int> p, std::uint64_t button = 0)
    {
        press(p, button);
        release(p, button);
    }

    void key(event_type type, std::uint64_t code) { win.process_event(type, code); }

    headless::desktop& desktop() { return headless::the_desktop(); }
    native_drawer::platform& pen() { return headless::drawer_of(win); }

    strip_maker strips;
};

}  // namespace qvsdk::ui::testing
