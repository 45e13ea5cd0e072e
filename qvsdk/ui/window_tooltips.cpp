/*
 * Keeps tooltip entries per widget and decides on each timer tick whether the popup shows. The
 * tick compares the hovered widget and the entry area under the pointer with those remembered from
 * earlier ticks; a change restarts hover_time and hides the popup. Input dispatch supplies
 * hovered_widget, and remove_widget calls remove_tooltips so that no entry outlives its widget.
 */
#include "mouse.h"
#include "tooltip.h"
#include "window.h"

// The tooltip table of a window and the 100 ms ticker that times how long the
// pointer rests over one entry's area.

namespace qvsdk::ui {

namespace {

bool contains(const ivec4& area, const _vec2<int>& p)
{
    return area.x <= p.x && p.x <= area.x + area.width && area.y <= p.y && p.y <= area.y + area.height;
}

bool same_area(const ivec4& a, const ivec4& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void window::add_tooltip(widget* target, const ivec4& area, std::string_view title, std::string_view text)
{
    if (title.empty() && text.empty())
        return;
    // The popup is built for the widget whose entry starts an empty table, and built anew if the
    // table has emptied since.
    if (tooltips.empty()) {
        tooltip_window.reset();
        tooltip_window = std::make_unique<tooltip>(*this, *target);
        native.set_tooltip_timer();
    }
    tooltips[target].push_back(tooltip_entry{area, std::string(title), std::string(text)});
}

void window::remove_tooltips(widget* target)
{
    tooltips.erase(target);
    if (tooltip_widget == target) {
        // The popup may be showing this widget's entry; the widget itself may
        // be on its way out.
        tooltip_widget = nullptr;
        hover_time = 0.0f;
        hide_tooltip();
    }
}

void window::hide_tooltip()
{
    if (tooltip_window != nullptr && tooltip_window->is_shown())
        tooltip_window->hide();
}

ivec4 window::tooltip_area(const widget& owner, const tooltip_entry& entry) const
{
    // An all-zero rectangle stands for the whole widget. It is worked out at each use, so it
    // follows the widget's size.
    if (entry.rect.x == 0 && entry.rect.y == 0 && entry.rect.width == 0 && entry.rect.height == 0)
        return ivec4{0, 0, owner.get_rect().width, owner.get_rect().height};
    return entry.rect;
}

void window::process_tooltip_timer()
{
    if (hovered_widget != tooltip_widget) {
        hover_time = 0.0f;
        tooltip_widget = hovered_widget;
        hide_tooltip();
    } else if (hovered_widget != nullptr) {
        const auto found = tooltips.find(hovered_widget);
        if (found != tooltips.end() && !found->second.empty()) {
            const std::vector<tooltip_entry>& entries = found->second;
            const _vec2<int> pointer = mouse::get_position(hovered_widget);
            const tooltip_entry* hit = nullptr;
            for (const tooltip_entry& entry : entries) {
                if (contains(tooltip_area(*hovered_widget, entry), pointer)) {
                    // The first match wins, so of overlapping areas the one added earlier is
                    // shown.
                    hit = &entry;
                    break;
                }
            }
            if (hit == nullptr) {
                hover_time = 0.0f;
                tooltip_rect = tooltip_area(*hovered_widget, entries.back());
                hide_tooltip();
            } else if (const ivec4 area = tooltip_area(*hovered_widget, *hit); !same_area(area, tooltip_rect)) {
                hover_time = 0.0f;
                tooltip_rect = area;
                hide_tooltip();
            } else if (hover_time > 0.75f && hover_time < 6.0f) {
                if (tooltip_window != nullptr && !tooltip_window->is_shown()) {
                    const _vec2<int> screen = mouse::get_position(nullptr);
                    // Placed 5 right of and 20 below the pointer, in screen coordinates: (100,
                    // 200) gives (105, 220).
                    tooltip_window->show({screen.x + 5, screen.y + 20}, hit->title, hit->text);
                }
            } else if (hover_time >= 6.0f) {
                hide_tooltip();
            }
        }
    }
    hover_time += 0.1f;
}

}  // namespace qvsdk::ui
