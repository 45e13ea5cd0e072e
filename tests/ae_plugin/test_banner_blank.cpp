// A plug-in built without the toolkit's native layer has no image decoder:
// its banner stays blank, and the link area still opens the product page.

#include "plugin_fixture.h"

#include <string>
#include <vector>

#include "ae_custom_ui.h"

namespace {

using BlankBannerTest = PluginTest;

TEST_F(BlankBannerTest, DrawsNothingAndTheLinkAreaStillOpensThePage)
{
    StartEffect();
    PF_EventExtra draw{};
    draw.e_type = PF_Event_DRAW;
    ASSERT_EQ(host->SendControlEvent(draw, 1, {0, 0}), PF_Err_NONE);
    EXPECT_EQ(draw.evt_out_flags, PF_EventOutFlag_HANDLED);
    EXPECT_TRUE(host->DrawImages().empty());
    EXPECT_TRUE(host->DrawCalls().empty());

    PF_EventExtra click{};
    click.e_type = PF_Event_DO_CLICK;
    ASSERT_EQ(host->SendControlEvent(click, 1, {200, 40}), PF_Err_NONE);
    EXPECT_EQ(host->LinksOpened(), std::vector<std::string>{"https://www.quorvel.com/pelorin/?v=1.0.0.63"});
    ExpectNothingOpen();
}

}  // namespace
