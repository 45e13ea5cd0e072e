// The Effect Controls banner of the test build of the plug-in whose toolkit
// runs on the headless layer, driven through the headless host's custom-UI
// events: what one paint draws, the cursor and hover state over the link
// area, and clicks.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ae_records.h"
#include "env_setting.h"
#include "headless/png_decoder.h"
#include "headless_host.h"
#include "script_runner.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using strings = std::vector<std::string>;

constexpr std::uint32_t BannerId = 1;
constexpr std::uint32_t RadiusId = 16;  // any parameter that is not the banner
const std::string productPage = "https://www.quorvel.com/pelorin/?v=1.0.0.63";

// One state of the banner as the host should get it: the built-in picture
// decoded here, straight blue, green, red, alpha, rows packed.
struct State {
    int width = 0;
    int height = 0;
    bytes bgra;
};

State BannerState(bool hover)
{
    std::ifstream file(QV_BANNER_PNG, std::ios::binary);
    const bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    qvsdk::ui::headless::decoded_png picture;
    EXPECT_TRUE(qvsdk::ui::headless::decode_png(png.data(), png.size(), picture));
    State state;
    state.width = picture.width;
    state.height = picture.height / 2;
    const std::size_t row = static_cast<std::size_t>(state.width) * 4;
    const std::size_t first = hover ? row * static_cast<std::size_t>(state.height) : 0;
    for (std::size_t i = first; i < first + row * static_cast<std::size_t>(state.height); i += 4)
        state.bgra.insert(state.bgra.end(),
                          {picture.rgba[i + 2], picture.rgba[i + 1], picture.rgba[i], picture.rgba[i + 3]});
    return state;
}

class PluginBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<headless::HeadlessHost>(QV_TEST_DIALOG_PLUGIN_PATH);
        ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE) << host->LastCommand().log;
        ASSERT_EQ(host->ParamsSetup(), PF_Err_NONE) << host->LastCommand().log;
        host->AddInstance();
        ASSERT_EQ(host->SequenceSetup(), PF_Err_NONE) << host->LastCommand().log;
    }
    void TearDown() override
    {
        host.reset();
    }

    PF_EventExtra Send(PF_EventType type, std::int32_t x, std::int32_t y, std::uint32_t id = BannerId)
    {
        PF_EventExtra event{};
        event.e_type = type;
        EXPECT_EQ(host->SendControlEvent(event, id, {x, y}), PF_Err_NONE) << host->LastCommand().log;
        return event;
    }

    // The image of the last draw call.
    const headless::DrawImage& LastDrawn() const
    {
        return host->DrawImages().at(host->DrawCalls().back().image);
    }

    Setting sphere{"QV_TEST_SPHERE", "none"};
    std::unique_ptr<headless::HeadlessHost> host;
};

TEST_F(PluginBannerTest, OnePaintDrawsTheNormalStateAtTheControlFrameAsDecoded)
{
    // Rows padded by the decoder, or not, come out packed.
    for (const char* padding : {"0", "12"}) {
        SCOPED_TRACE(padding);
        Setting rows("QV_HEADLESS_BITMAP_PADDING", padding);
        SetUp();
        const PF_EventExtra event = Send(PF_Event_DRAW, 0, 0);
        EXPECT_EQ(event.evt_out_flags, PF_EventOutFlag_HANDLED);
        ASSERT_EQ(host->DrawImages().size(), 1u);
        ASSERT_EQ(host->DrawCalls().size(), 1u);
        const PF_LRect frame = host->ControlFrame(BannerId);
        const headless::DrawCall& call = host->DrawCalls()[0];
        EXPECT_EQ(call.x, static_cast<float>(frame.left));
        EXPECT_EQ(call.y, static_cast<float>(frame.top));
        EXPECT_EQ(call.alpha, 1.0f);

        const State normal = BannerState(false);
        const headless::DrawImage& image = host->DrawImages()[0];
        EXPECT_EQ(image.width, normal.width);
        EXPECT_EQ(image.height, normal.height);
        EXPECT_EQ(image.rowBytes, normal.width * 4);
        EXPECT_EQ(image.pixelLayout, 3);
        EXPECT_TRUE(image.pixels == normal.bgra);

        // The next paint of the same state makes no image.
        Send(PF_Event_DRAW, 0, 0);
        EXPECT_EQ(host->DrawImages().size(), 1u);
        EXPECT_EQ(host->DrawCalls().size(), 2u);
        EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE);
        EXPECT_TRUE(host->DrawImages()[0].released);
        EXPECT_EQ(host->Faults(), strings{});
    }
}

TEST_F(PluginBannerTest, TheLinkAreaShowsAPointingHandAndTheHoverState)
{
    const State normal = BannerState(false);
    const State hover = BannerState(true);
    const struct {
        std::int32_t x, y;
        bool inside;
    } points[] = {
        {150, 20, true}, {280, 64, true}, {215, 42, true},  {149, 20, false}, {281, 40, false},
        {200, 65, false}, {200, 19, false}, {0, 0, false}, {280, 20, true},   {150, 64, true},
    };
    std::size_t cursors = 0;
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        const PF_EventExtra event = Send(PF_Event_ADJUST_CURSOR, p.x, p.y);
        EXPECT_EQ(event.evt_out_flags, PF_EventOutFlag_HANDLED);
        ASSERT_EQ(host->Cursors().size(), ++cursors);
        EXPECT_EQ(host->Cursors().back(), p.inside ? PF_Cursor_FINGER_POINTER : PF_Cursor_ARROW);
        Send(PF_Event_DRAW, 0, 0);
        EXPECT_TRUE(LastDrawn().pixels == (p.inside ? hover : normal).bgra);
    }
    // Each state was made once, however often it was drawn.
    EXPECT_EQ(host->DrawImages().size(), 2u);

    // Over another parameter's control the banner keeps its normal state.
    Send(PF_Event_ADJUST_CURSOR, 215, 42);
    Send(PF_Event_ADJUST_CURSOR, 215, 42, RadiusId);
    Send(PF_Event_DRAW, 0, 0);
    EXPECT_TRUE(LastDrawn().pixels == normal.bgra);
}

TEST_F(PluginBannerTest, ThePointingHandShowsOnlyOverTheControlArea)
{
    // A point of the link area that the host places in another part of the
    // panel (its title row, or none) keeps the arrow; the banner still takes
    // the hover state from the point alone.
    const PF_LRect frame = host->ControlFrame(BannerId);
    const struct {
        std::int32_t area;
        std::int32_t cursor;
    } cases[] = {
        {PF_EffectArea_CONTROL, PF_Cursor_FINGER_POINTER},
        {PF_EffectArea_TITLE, PF_Cursor_ARROW},
        {PF_EffectArea_NONE, PF_Cursor_ARROW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        PF_EventExtra event{};
        event.e_type = PF_Event_ADJUST_CURSOR;
        event.effect_win.index = host->IndexOf(BannerId);
        event.effect_win.current_frame = frame;
        event.effect_win.param_title_frame = host->TitleFrame(BannerId);
        event.effect_win.area = c.area;
        event.u.adjust_cursor.screen_point = {frame.left + 215, frame.top + 42};
        event.u.adjust_cursor.set_cursor = PF_Cursor_NONE;
        ASSERT_EQ(host->SendEvent(event), PF_Err_NONE) << host->LastCommand().log;
        EXPECT_EQ(event.evt_out_flags, PF_EventOutFlag_HANDLED);
        EXPECT_EQ(event.u.adjust_cursor.set_cursor, c.cursor);
    }
}

TEST_F(PluginBannerTest, AClickInTheLinkAreaOpensTheProductPage)
{
    const struct {
        std::int32_t x, y;
        std::uint32_t id;
        bool opens;
    } clicks[] = {
        {150, 20, BannerId, true},  {280, 64, BannerId, true},  {149, 20, BannerId, false},
        {281, 40, BannerId, false}, {200, 65, BannerId, false}, {215, 42, RadiusId, false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " of " << c.id);
        const std::size_t before = host->LinksOpened().size();
        const PF_EventExtra event = Send(PF_Event_DO_CLICK, c.x, c.y, c.id);
        EXPECT_EQ(event.evt_out_flags, PF_EventOutFlag_HANDLED);
        EXPECT_EQ(event.u.click.send_drag, 1);
        EXPECT_EQ(event.u.click.continue_refcon[0], 1);
        const strings links = host->LinksOpened();
        ASSERT_EQ(links.size(), before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(links.back(), productPage);
        }
    }

    // On the title row, above the control: handled, nothing more.
    const PF_EventExtra title = Send(PF_Event_DO_CLICK, 215, -5);
    EXPECT_EQ(title.evt_out_flags, PF_EventOutFlag_HANDLED);
    EXPECT_EQ(title.u.click.send_drag, 0);
    EXPECT_EQ(host->LinksOpened().size(), 2u);

    // A page the system does not open: the error popup says so with the
    // address; the click is handled all the same.
    Setting refuse("QV_TEST_LINK", "refuse");
    const PF_EventExtra refused = Send(PF_Event_DO_CLICK, 215, 42);
    EXPECT_EQ(refused.evt_out_flags, PF_EventOutFlag_HANDLED);
    const std::string& log = host->LastCommand().log;
    EXPECT_NE(log.find("\ndialog title QV Pelorin\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\ndialog message The product page could not be opened. Its address is:\\n\\n" + productPage +
                       "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(host->LinksOpened().size(), 2u);

    // The drag of a click the plug-in took ends its drags.
    PF_EventExtra drag{};
    drag.e_type = PF_Event_DRAG;
    drag.u.click.continue_refcon[0] = 1;
    drag.u.click.send_drag = 1;
    ASSERT_EQ(host->SendControlEvent(drag, BannerId, {215, 42}), PF_Err_NONE);
    EXPECT_EQ(drag.evt_out_flags, PF_EventOutFlag_HANDLED | PF_EventOutFlag_INVALIDATE);
    EXPECT_EQ(drag.u.click.send_drag, 0);
    EXPECT_EQ(drag.u.click.continue_refcon[0], 0);
}

TEST_F(PluginBannerTest, WithoutADrawingReferenceOrWhenToldNotToDrawNothingIsDrawn)
{
    host->SetNoDrawingReference(true);
    PF_EventExtra event{};
    event.e_type = PF_Event_DRAW;
    event.evt_out_flags = 0x40;  // any flag the host set is replaced
    ASSERT_EQ(host->SendControlEvent(event, BannerId, {0, 0}), PF_Err_NONE);
    EXPECT_EQ(event.evt_out_flags, PF_EventOutFlag_HANDLED);

    host->SetNoDrawingReference(false);
    PF_EventExtra hidden{};
    hidden.e_type = PF_Event_DRAW;
    hidden.evt_in_flags = PF_EventInFlag_DONT_DRAW;
    ASSERT_EQ(host->SendControlEvent(hidden, BannerId, {0, 0}), PF_Err_NONE);
    EXPECT_EQ(hidden.evt_out_flags, PF_EventOutFlag_HANDLED);
    EXPECT_TRUE(host->DrawCalls().empty());
    EXPECT_TRUE(host->DrawImages().empty());

    // Other events are left alone.
    const PF_EventExtra idle = Send(PF_Event_IDLE, 215, 42);
    EXPECT_EQ(idle.evt_out_flags, 0);
}

// A host script sends the same events at points of the control and reports
// what the plug-in answered and drew.
TEST(PluginBannerScript, EventsGoToPointsOfTheControl)
{
    Setting sphere("QV_TEST_SPHERE", "none");
    headless::HeadlessHost host(QV_TEST_DIALOG_PLUGIN_PATH);
    std::ostringstream out;
    headless::ScriptRunner runner(host, out);
    std::istringstream script("global-setup\nparams-setup\ninstance\nsequence-setup\n"
                              "event 9 1 215 42\nevent 4 1 0 0\nevent 9 1 100 42\nevent 2 1 150 20\n");
    ASSERT_TRUE(runner.Run(script)) << out.str();
    const PF_LRect frame = host.ControlFrame(BannerId);
    const std::string text = out.str();
    const std::string drawn = "  drew image 0 (559x84) at " + std::to_string(frame.left) + ", " +
                              std::to_string(frame.top) + "\n";
    for (const std::string& line : {std::string("  out flags: 1, cursor: 23\n"), drawn,
                                     std::string("  out flags: 1, cursor: 2\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    EXPECT_EQ(host.Cursors(), (std::vector<std::int32_t>{23, 2}));
    EXPECT_EQ(host.LinksOpened(), strings{productPage});
}

}  // namespace
