// The keyframe operations of the time line.

#include <algorithm>

#include "time_line.h"
#include "qvsdk/ui/event_manager.h"

namespace qvsdk::ui {

void time_line::add_keyframe(int frame)
{
    const auto same = [frame](const auto& k) { return k->get_frame() == frame; };
    if (std::any_of(keyframes.begin(), keyframes.end(), same))
        return;
    const _vec2<int> size = get_theme().get_style_value<_vec2<int>>("timeline_key_mark_size");
    // Held by pointer, so the keyframe's address stays the same when the vector grows; the event
    // registrations and selected_keyframe rely on that.
    auto keyframe = std::make_unique<time_line_keyframe>(frame, *this);
    keyframe->create(*this, {get_frame_pos(frame) - size.x / 2, 0, size.x, size.y});
    keyframe->set_editable(keyframes_editable);
    event_manager& events = event_manager::instance();
    events.add_event(keyframe.get(), this, event_type::value_changed,
                     [this](const event_info& info) { keyframe_changed(info); });
    events.add_event(keyframe.get(), this, event_type::mouse_down,
                     [this](const event_info& info) { keyframe_mouse_down(info); });
    keyframes.push_back(std::move(keyframe));
    update(false);
}

void time_line::remove_keyframe(int frame)
{
    // The pointer is cleared before the keyframe it points to is destroyed. The erase below takes
    // every keyframe on the frame, as a drag can bring two together.
    if (selected_keyframe != nullptr && selected_keyframe->get_frame() == frame)
        selected_keyframe = nullptr;
    keyframes.erase(std::remove_if(keyframes.begin(), keyframes.end(),
                                   [frame](const auto& k) { return k->get_frame() == frame; }),
                    keyframes.end());
    update(false);
}

void time_line::remove_keyframes()
{
    selected_keyframe = nullptr;
    while (!keyframes.empty())
        keyframes.pop_back();
    update(false);
}

std::vector<int> time_line::get_selected_keyframes() const
{
    if (selected_keyframe == nullptr)
        return {};
    return {selected_keyframe->get_frame()};
}

void time_line::set_keyframes_editable(bool value)
{
    for (const auto& k : keyframes)
        k->set_editable(value);
    // Remembered for keyframes added later.
    keyframes_editable = value;
}

// Moves the keyframes to where their frames now lie and leaves the frames alone. After a change of
// width the ticks must be rebuilt first, since get_frame_pos() uses them.
void time_line::update_keyframes()
{
    const int half = get_theme().get_style_value<_vec2<int>>("timeline_key_mark_size").x / 2;
    for (const auto& k : keyframes) {
        const ivec4& r = k->get_rect();
        k->set_rect({get_frame_pos(k->get_frame()) - half, r.y, r.width, r.height});
    }
    update(false);
}

time_line_keyframe* time_line::find_keyframe(const event_object* sender) const
{
    for (const auto& k : keyframes) {
        if (k.get() == sender)
            return k.get();
    }
    return nullptr;
}

void time_line::keyframe_changed(const event_info& info)
{
    const time_line_keyframe* keyframe = find_keyframe(info.sender);
    if (keyframe == nullptr)
        return;
    // The upper half is the frame now, the lower half the one the keyframe sent as its value.
    // Dragging a newly added keyframe from 12 to 15 gives 12 in both halves at the start, then 15
    // with 12 at the end.
    const std::uint64_t value = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(keyframe->get_frame())) << 32) |
                                (info.value & 0xFFFFFFFFu);
    event_manager::instance().fire_event(this, event_type::keyframe_changed, value);
    update(false);
}

void time_line::keyframe_mouse_down(const event_info& info)
{
    time_line_keyframe* keyframe = find_keyframe(info.sender);
    if (keyframe == nullptr)
        return;
    // At most one keyframe is selected, so the old one is cleared first. No button is checked
    // here: a press of any button selects, while a drag needs the left one.
    if (selected_keyframe != nullptr && selected_keyframe != keyframe) {
        selected_keyframe->set_selected(false);
        selected_keyframe->update(false);
    }
    selected_keyframe = keyframe;
    keyframe->set_selected(true);
}

}  // namespace qvsdk::ui
