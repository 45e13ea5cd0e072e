// Custom-UI events at points of a parameter's control, laid out as the host's
// Effect Controls panel lays it out: one title row per parameter, a control
// drawn by the plug-in below its title, indented.

#include "headless_host.h"
#include "host_bridge.h"

namespace headless {

namespace {

// A row of 24 with a title of 20 leaves 4 pixels between one title and the next.
constexpr std::int32_t RowHeight = 24;
constexpr std::int32_t TitleHeight = 20;
constexpr std::int32_t PanelWidth = 640;
constexpr std::int32_t ControlIndent = 16;

// The left and top edges belong to the rectangle, the right and bottom edges do not. An empty
// rectangle therefore contains no point.
bool Inside(const PF_Point& point, const PF_LRect& rect)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

PF_LRect HeadlessHost::TitleFrame(std::uint32_t id) const
{
    const std::int32_t index = IndexOf(id);
    // Parameter 1 has its top at 6, parameter 3 at 6 + 24 * 2 = 54. An index of 0 or below shares
    // the first row.
    const std::int32_t top = 6 + RowHeight * (index > 0 ? index - 1 : 0);
    return {0, top, PanelWidth, top + TitleHeight};
}

PF_LRect HeadlessHost::ControlFrame(std::uint32_t id) const
{
    const PF_LRect title = TitleFrame(id);
    const std::int32_t index = IndexOf(id);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Without a parameter the size stays 0, which gives an empty frame. A 200 by 100 control of
    // parameter 1 gets {16, 26, 216, 126}.
    if (index > 0) {
        const PF_ParamDef& def = state->params[static_cast<std::size_t>(index - 1)].def;
        width = def.ui_width;
        height = def.ui_height;
    }
    return {ControlIndent, title.bottom, ControlIndent + width, title.bottom + height};
}

PF_Err HeadlessHost::SendControlEvent(PF_EventExtra& event, std::uint32_t id, PF_Point point,
                                      std::size_t instance)
{
    const PF_LRect frame = ControlFrame(id);
    const PF_LRect title = TitleFrame(id);
    // The point is relative to the control's top left corner. For parameter 1, (0, 0) becomes (16,
    // 26), and (0, -10) becomes (16, 16), which lies in the title.
    const PF_Point panel{frame.left + point.x, frame.top + point.y};
    event.effect_win.index = IndexOf(id);
    event.effect_win.current_frame = frame;
    event.effect_win.param_title_frame = title;
    event.effect_win.area = Inside(panel, frame)   ? PF_EffectArea_CONTROL
                            : Inside(panel, title) ? PF_EffectArea_TITLE
                                                   : PF_EffectArea_NONE;
    switch (event.e_type) {
    case PF_Event_DO_CLICK:
    case PF_Event_DRAG:
        event.u.click.screen_point = panel;
        break;
    case PF_Event_ADJUST_CURSOR:
        event.u.adjust_cursor.screen_point = panel;
        // Reset so that the cursor recorded below is the answer to this event and not a value left
        // in the caller's struct.
        event.u.adjust_cursor.set_cursor = PF_Cursor_NONE;
        break;
    case PF_Event_DRAW:
        event.u.draw.update_rect = frame;
        break;
    default:
        break;
    }
    const PF_Err result = SendEvent(event, instance);
    // Recorded even when the plug-in returned an error, so each cursor event sent here adds one
    // entry.
    if (event.e_type == PF_Event_ADJUST_CURSOR)
        state->cursors.push_back(event.u.adjust_cursor.set_cursor);
    return result;
}

const std::vector<std::int32_t>& HeadlessHost::Cursors() const
{
    return state->cursors;
}

}  // namespace headless
