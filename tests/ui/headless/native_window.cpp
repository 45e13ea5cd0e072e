/*
 * Simulates windows whose state lives in memory, and gives tests the controls to drive them. A
 * window registers its platform record with the shared desktop when built and removes it when
 * destroyed, so the simulated clock can find its timers. advance_clock picks the earliest due
 * tick, reschedules it and hands it to process_timer_event, which calls the owning window. Areas
 * gathered by update_rect wait until paint turns them into one process_draw call. show_modal runs
 * queued script steps in place of an event loop.
 */
#include <algorithm>
#include <utility>

#include "headless.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

namespace headless {

desktop& the_desktop()
{
    // Built on the first call and shared by all windows and helpers here, so state left by one
    // test is visible to the next.
    static desktop shared;
    return shared;
}

// Clears queued picks and answers and the records of what was shown or asked. The clock and the
// list of open windows stay as they are, so live windows keep their timers.
void reset_input()
{
    desktop& d = the_desktop();
    d.pointer = {0, 0};
    d.keys.clear();
    d.last_cursor = cursor::arrow;
    d.cursor_calls = 0;
    d.menu_picks.clear();
    d.menus_shown.clear();
    d.clipboard.clear();
    d.clipboard_writes = 0;
    d.folder_answers.clear();
    d.folders_asked.clear();
}

void set_pointer(_vec2<int> screen)
{
    the_desktop().pointer = screen;
}

void set_pointer(window& target, _vec2<int> client)
{
    const ivec4 area = target.get_client_rect();
    // A window at (100, 50) with client point (5, 7) puts the pointer at (105, 57) on the screen.
    set_pointer({area.x + client.x, area.y + client.y});
}

void set_key(std::int32_t key, bool down)
{
    the_desktop().keys[key] = down;
}

native_window::platform& platform_of(window& target)
{
    return target.get_native_window().get_platform();
}

namespace {

struct due_tick {
    native_window::platform* owner;
    std::uint32_t native_id;
    std::uint64_t due;
    std::uint64_t order;
};

bool earlier(const due_tick& a, const due_tick& b)
{
    // Ticks due at the same time run in the order they were scheduled, which keeps the outcome
    // repeatable.
    return a.due != b.due ? a.due < b.due : a.order < b.order;
}

// The next tick at or before the limit, across every window.
bool next_tick(std::uint64_t limit, due_tick& next)
{
    bool found = false;
    const auto consider = [&](const due_tick& tick) {
        if (tick.due <= limit && (!found || earlier(tick, next))) {
            next = tick;
            found = true;
        }
    };
    for (native_window::platform* p : the_desktop().windows) {
        for (const auto& [id, t] : p->timers)
            consider({p, id, t.due, t.order});
        if (p->tooltip_ticker.running)
            consider({p, native_window::platform::tooltip_id, p->tooltip_ticker.due, p->tooltip_ticker.order});
        if (p->animation_ticker.running)
            consider({p, native_window::platform::animation_id, p->animation_ticker.due, p->animation_ticker.order});
    }
    return found;
}

}  // namespace

// Plays the ticks up to now + milliseconds in time order. From 0, advance_clock(100) with a 30 ms
// timer fires at 30, 60 and 90, then leaves the clock at 100 and the timer due at 120. The search
// restarts after each tick because a callback may add or remove timers and windows.
void advance_clock(std::uint32_t milliseconds)
{
    desktop& d = the_desktop();
    const std::uint64_t limit = d.now + milliseconds;
    due_tick tick{};
    while (next_tick(limit, tick)) {
        d.now = tick.due;
        native_window::platform& p = *tick.owner;
        if (tick.native_id == native_window::platform::tooltip_id) {
            // Rescheduled before the callback runs, by the same 100 ms period as in
            // set_tooltip_timer. The fresh order number puts it behind ticks already scheduled for
            // that time.
            p.tooltip_ticker.due += 100;
            p.tooltip_ticker.order = d.next_order++;
        } else if (tick.native_id == native_window::platform::animation_id) {
            p.animation_ticker.due += 25;
            p.animation_ticker.order = d.next_order++;
        } else {
            // A one-shot timer is moved on as well, but process_timer_event erases it before its
            // callback.
            native_window::platform::timer& t = p.timers.at(tick.native_id);
            t.due += t.interval;
            t.order = d.next_order++;
        }
        // The tick may destroy the window: nothing of it is touched afterwards.
        p.process_timer_event(tick.native_id);
    }
    d.now = limit;
}

void paint(window& target)
{
    native_window::platform& p = platform_of(target);
    if (p.update_areas.empty())
        return;
    ivec4 area = p.update_areas.front();
    for (const ivec4& a : p.update_areas) {
        area.x = std::min(area.x, a.x);
        area.y = std::min(area.y, a.y);
        area.width = std::max(area.width, a.width);
        area.height = std::max(area.height, a.height);
    }
    // Cleared before drawing, so an area invalidated during process_draw is kept for the next
    // paint.
    p.update_areas.clear();
    target.process_draw(&target.get_root_widget(), area);
}

}  // namespace headless

void native_window::platform::process_timer_event(std::uint32_t native_id)
{
    if (native_id == tooltip_id) {
        owner->process_tooltip_timer();
        return;
    }
    if (native_id == animation_id) {
        owner->process_animation_timer();
        return;
    }
    const auto found = timers.find(native_id);
    if (found == timers.end())
        return;
    // Copied out first, because erasing a one-shot timer invalidates found. The erase comes before
    // the callback so that the callback can set the same id again; set_timer_event would ignore it
    // while the old entry stood.
    widget* target = found->second.target;
    const std::uint32_t id = found->second.id;
    if (found->second.once)
        timers.erase(found);
    owner->process_timer(target, id);
}

native_window::native_window() : self(std::make_unique<platform>())
{
    // The desktop keeps a raw pointer. It stays valid because the platform lives on the heap and
    // the destructor takes it off the list before self is released.
    headless::the_desktop().windows.push_back(self.get());
}

native_window::~native_window()
{
    auto& windows = headless::the_desktop().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), self.get()), windows.end());
}

void native_window::create(native_window* parent, window* owner, const ivec4& rect, std::uint16_t style)
{
    self->parent = parent;
    self->owner = owner;
    self->client = rect;
    self->style = style;
    self->created = true;
}

void native_window::wrap(void* system_window, window* owner)
{
    self->owner = owner;
    self->wrapped = system_window;
}

void native_window::set_title(std::string_view text)
{
    self->title.assign(text);
}

// Like the real layers, a change of client size is reported back at once.
void native_window::set_rect(const ivec4& rect)
{
    // Compared before client is overwritten. Going from 100 x 50 to 120 x 50 reports 120 and 50,
    // while a pure move reports nothing.
    const bool resized = rect.width != self->client.width || rect.height != self->client.height;
    self->client = rect;
    self->maximized = false;
    if (resized && self->owner != nullptr)
        self->owner->process_event(event_type::resized, pack_event_pair(rect.width, rect.height));
}

ivec4 native_window::get_rect() const
{
    return self->client;
}

ivec4 native_window::get_client_rect() const
{
    return self->client;
}

ivec4 native_window::get_unmaximized_rect() const
{
    return self->client;
}

ivec4 native_window::get_unmaximized_client_rect() const
{
    return self->client;
}

void native_window::set_min_size(const _vec2<int>& size)
{
    self->min_size = size;
}

void native_window::set_max_size(const _vec2<int>& size)
{
    self->max_size = size;
}

void native_window::center_window() {}

void native_window::force_in_screen() {}

ivec4 native_window::get_screen_area() const
{
    return headless::the_desktop().screen_area;
}

void native_window::maximize()
{
    self->maximized = true;
}

void native_window::restore()
{
    self->maximized = false;
}

bool native_window::is_maximized() const
{
    return self->maximized;
}

void native_window::update_rect(const ivec4& area)
{
    self->update_areas.push_back(area);
}

void native_window::flush_updates()
{
    ++self->flushes;
}

void native_window::show(bool visible)
{
    self->shown = visible;
    self->focused = visible;
}

void native_window::show_no_focus()
{
    self->shown = true;
}

bool native_window::is_shown() const
{
    return self->shown;
}

bool native_window::has_focus() const
{
    return self->focused;
}

void native_window::set_to_front() const {}

void native_window::set_opacity(float alpha)
{
    self->opacity = alpha;
}

// Runs the queued steps one after another until a step calls end_modal or the queue is empty;
// steps left after end_modal stay queued. The modal flag is read again after each step, so a step
// must not destroy this window.
void native_window::show_modal(bool maximize)
{
    QV_ASSERT(!self->modal);
    self->modal = true;
    self->shown = true;
    self->maximized = maximize;
    ++self->modal_loops;
    headless::desktop& d = headless::the_desktop();
    // A window without a script of its own takes the next shared one, with each step bound to this
    // window's owner.
    if (self->modal_script.empty() && !d.later_scripts.empty()) {
        for (std::function<void(window&)>& step : d.later_scripts.front())
            self->modal_script.push_back([owner = self->owner, step = std::move(step)] { step(*owner); });
        d.later_scripts.pop_front();
    }
    while (self->modal) {
        if (self->modal_script.empty()) {
            // Without this exit the loop would spin forever. The flag lets a test tell it from a
            // proper end_modal.
            self->script_ran_out = true;
            self->modal = false;
            self->shown = false;
            break;
        }
        std::function<void()> step = std::move(self->modal_script.front());
        self->modal_script.pop_front();
        step();
    }
}

void native_window::end_modal()
{
    QV_ASSERT(self->modal);
    self->modal = false;
    self->shown = false;
}

bool native_window::is_modal() const
{
    return self->modal;
}

_vec2<int> native_window::get_dpi() const
{
    return headless::the_desktop().dpi;
}

void native_window::capture_mouse()
{
    self->captured = true;
    ++self->capture_calls;
}

void native_window::release_mouse()
{
    self->captured = false;
    ++self->release_calls;
}

void native_window::set_timer_event(widget& target, std::uint32_t id, std::uint32_t milliseconds, bool once)
{
    // Target and id together name a timer. Setting one that is already running changes neither its
    // interval nor its next due time.
    if (has_timer_event(target, id))
        return;
    headless::desktop& d = headless::the_desktop();
    // At least 1 ms: with an interval of 0 the due time would not move on and advance_clock would
    // loop forever.
    const std::uint32_t interval = std::max<std::uint32_t>(milliseconds, 1);
    self->timers[++self->timer_counter] = platform::timer{&target, id, once, interval, d.now + interval, d.next_order++};
}

bool native_window::has_timer_event(const widget& target, std::uint32_t id) const
{
    return std::any_of(self->timers.begin(), self->timers.end(),
                       [&](const auto& entry) { return entry.second.target == &target && entry.second.id == id; });
}

void native_window::unset_timer_event(widget& target, std::uint32_t id)
{
    const auto found = std::find_if(self->timers.begin(), self->timers.end(), [&](const auto& entry) {
        return entry.second.target == &target && entry.second.id == id;
    });
    if (found != self->timers.end())
        self->timers.erase(found);
}

void native_window::set_tooltip_timer()
{
    headless::desktop& d = headless::the_desktop();
    self->tooltip_ticker = platform::ticker{true, d.now + 100, d.next_order++};
    ++self->tooltip_ticker_starts;
}

void native_window::set_animation_timer()
{
    headless::desktop& d = headless::the_desktop();
    self->animation_ticker = platform::ticker{true, d.now + 25, d.next_order++};
}

void native_window::unset_animation_timer()
{
    self->animation_ticker.running = false;
}

}  // namespace qvsdk::ui
