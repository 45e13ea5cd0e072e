#pragma once

#include <cstdint>
#include <vector>

#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

// The flow axis: vertical stacks children (y), any other value lines them up
// horizontally (x).
enum class flow_type : std::int32_t { vertical = 0, horizontal = 1 };

// A layout container: places its children one after another along the flow
// axis, with fixed gaps (spans) and flexible gaps that share the free space.
// Across the axis a child keeps its position and, unless the panel stretches
// its children, its size. Adding a child does not lay out; organize does.
class flow_panel : public widget {
public:
    // fill_parent: follows the parent's size. fit_content: after each layout
    // its length along the axis becomes the content's. stretch_children: each
    // child gets the panel's size across the axis. track_children: lays out
    // again when a child is resized, shown or hidden.
    flow_panel(flow_type type, bool fill_parent, bool fit_content, bool stretch_children, bool track_children);
    ~flow_panel() override;

    void add_span(int length);
    void add_flex();
    void organize();
    // Children (hidden ones too) and spans; flexible gaps count nothing.
    _vec2<int> get_min_size() const;

    void draw();

    flow_type get_flow_type() const { return type; }
    bool fills_parent() const { return fill_parent; }
    bool has_flex_items() const { return has_flex; }

private:
    enum class item_kind : std::int32_t { child = 0, flex = 1, span = 2 };
    struct item {
        widget* child;
        std::int32_t length;
        item_kind kind;
        // Takes a share of the free space.
        bool flex;
    };

    bool is_vertical() const { return type == flow_type::vertical; }
    void on_create();
    void child_added(const event_info& info);
    void child_removed(const event_info& info);
    void resize(const event_info& info);
    void parent_resize();
    void child_resize(const event_info& info);
    void child_visibility(const event_info& info);

    flow_type type;
    bool stretch_children;
    bool fill_parent;
    bool fit_content;
    bool has_flex = false;
    bool track_children;
    std::vector<item> items;
};

}  // namespace qvsdk::ui
