// The Effect Controls banner: the custom-UI events of the control parameter,
// drawn through the host's drawing suites, with a link area that opens the
// product page. Host user-interface thread only.

#include <cstdint>
#include <string>

#include "ae_params.h"
#include "ae_param_ids.h"
#include "ae_plugin_connection.h"
#include "aegp_suite_handler.h"
#include "banner_image.h"
#include "plugin_constants.h"
#include "plugin_dialogs.h"
#include "product_page.h"
#include "qvsdk/utils/file_system.h"

namespace {

// The link area within the control's frame, both ends included; the unsigned
// differences also rule out points left of or above it.
bool InLinkArea(const PF_Point& point, const PF_LRect& frame)
{
    // Both differences wrap to huge values when negative. With a frame whose left edge is 10, x
    // from 160 to 290 passes, while 159 gives -1, which turns into 4294967295 and fails.
    return static_cast<std::uint32_t>(point.x - frame.left - 150) <= 130u &&
           static_cast<std::uint32_t>(point.y - frame.top - 20) <= 44u;
}

// The parameter id of a host index the event names; 0 for one never registered.
std::uint32_t ParamIdOf(std::int32_t index)
{
    // The sign is tested before the cast, as a negative index would otherwise turn into a very
    // large one.
    const auto& ids = AeParams::reverseIndices;
    return index >= 0 && static_cast<std::size_t>(index) < ids.size() ? ids[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

// Answers clicks, drags, draws and cursor moves, and leaves other events unmarked. The cursor case
// sets the hover flag that DrawBanner later reads, and a click leaves a mark in its refcon that
// the drag case looks for.
void AePluginConnection::Event(AeData* data)
{
    auto* event = static_cast<PF_EventExtra*>(data->extra);
    if (!event)
        return;
    const bool banner = ParamIdOf(event->effect_win.index) == ParamBanner;

    switch (event->e_type) {
    case PF_Event_DO_CLICK: {
        PF_ClickEventInfo& click = event->u.click;
        // Clicks level with the title or above it are only marked as handled: they neither open
        // the link nor start a drag.
        if (click.screen_point.y > event->effect_win.param_title_frame.bottom) {
            if (banner && InLinkArea(click.screen_point, event->effect_win.current_frame)) {
                const std::string page = ProductPageLink();
                if (!qvsdk::file_shell::open_link(page))
                    ShowErrorPopup(QV_PLUGIN_NAME, ProductPageNotOpened(page), data->inData);
            }
            // Asks the host to go on with a drag event; the 1 travels with it, so that the drag
            // case can tell a drag begun here.
            click.send_drag = 1;
            click.continue_refcon[0] = 1;
        }
        event->evt_out_flags |= PF_EventOutFlag_HANDLED;
        break;
    }
    case PF_Event_DRAG:
        // One drag event is enough: the request and the mark are both cleared, which ends the
        // drag.
        if (event->u.click.continue_refcon[0] == 1) {
            event->u.click.send_drag = 0;
            event->u.click.continue_refcon[0] = 0;
        }
        event->evt_out_flags |= PF_EventOutFlag_HANDLED | PF_EventOutFlag_INVALIDATE;
        break;
    case PF_Event_DRAW:
        if (event->evt_in_flags & PF_EventInFlag_DONT_DRAW) {
            event->evt_out_flags |= PF_EventOutFlag_HANDLED;
            break;
        }
        DrawBanner(data, *event, banner);
        break;
    case PF_Event_ADJUST_CURSOR: {
        const PF_Point& point = event->u.adjust_cursor.screen_point;
        const bool inLink = InLinkArea(point, event->effect_win.current_frame);
        // DrawBanner picks the picture by this flag at the next draw event.
        hover = banner && inLink;
        event->u.adjust_cursor.set_cursor =
            event->effect_win.area == PF_EffectArea_CONTROL && inLink ? PF_Cursor_FINGER_POINTER : PF_Cursor_ARROW;
        event->evt_out_flags |= PF_EventOutFlag_HANDLED;
        break;
    }
    default:
        break;
    }
}

// Decoding and image creation each happen once and are kept in members; later draws with the same
// hover state only put the image on the surface.
void AePluginConnection::DrawBanner(AeData* data, PF_EventExtra& event, bool banner)
{
    AEGP_SuiteHandler suites(data->inData->basic_suite);
    DRAWBOT_DrawRef drawing = nullptr;
    suites.Get<PF_EffectCustomUISuite1>().get_drawing_reference(event.contextH, &drawing);
    // With nothing to draw on, the event still counts as handled.
    if (!drawing) {
        event.evt_out_flags = PF_EventOutFlag_HANDLED;
        return;
    }
    const DRAWBOT_DrawSuite1& draw = suites.Get<DRAWBOT_DrawSuite1>();
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    draw.get_supplier(drawing, &supplier);
    draw.get_surface(drawing, &surface);

    if (banner) {
        // A picture that does not decode leaves the control blank; the next
        // draw tries again.
        if (!bannerPixels)
            DecodeBanner(bannerPixels, bannerWidth, bannerHeight);
        // A reference to the member, so that an image made below stays for later draws and
        // Shutdown can release it.
        DRAWBOT_ImageRef& image = hover ? bannerHoverImage : bannerImage;
        if (!image && bannerPixels) {
            const std::int32_t rowBytes = bannerWidth * 4;
            // The two states lie one above the other in the buffer, and bannerHeight is the height
            // of one. At 300 by 80 a row takes 1200 bytes and the hover state starts at byte
            // 96000.
            const std::uint8_t* state = bannerPixels.get() + (hover ? static_cast<std::size_t>(rowBytes) * bannerHeight : 0);
            suites.Get<DRAWBOT_SupplierSuite1>().new_image_from_buffer(
                supplier, bannerWidth, bannerHeight, rowBytes, DRAWBOT_PixelLayout_32BGRA_Straight, state, &image);
        }
        if (image) {
            const DRAWBOT_PointF32 origin{static_cast<float>(event.effect_win.current_frame.left),
                                          static_cast<float>(event.effect_win.current_frame.top)};
            suites.Get<DRAWBOT_SurfaceSuite1>().draw_image(surface, supplier, image, &origin, 1.0f);
        }
    }
    event.evt_out_flags |= PF_EventOutFlag_HANDLED;
}
