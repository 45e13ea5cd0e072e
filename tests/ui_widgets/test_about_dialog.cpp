/*
 * Drives the about box on a headless desktop and checks its texts, layout, colours, link and
 * closing. A pointer position is set first and mouse events are then sent to the dialog, which
 * finds the widget under the pointer. Clicking the address ends in the recording open_link, which
 * either notes the link or refuses it, and the tests read that record afterwards. Popups and modal
 * loops are answered by scripts, which have to be queued before the click or call that starts
 * them.
 */
#include <string>
#include <vector>

#include "about_dialog.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/message_popup.h"
#include "widget_test_support.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::rect_of;

class AboutDialogTest : public testing::ui_test {
protected:
    // The list of links and the refusal flag are statics shared by the whole test program, so they
    // are reset here. Otherwise a refusal set by one test would make the next one's link fail to
    // open.
    void TearDown() override
    {
        testing::opened_links().clear();
        testing::links_refused() = false;
        ui_test::TearDown();
    }

    // Moves the pointer over a widget of the dialog and clicks there.
    void point_at(const widget& target)
    {
        // Five pixels in from the corner is inside every widget aimed at here, the smallest being
        // the 80 by 20 button.
        const _vec2<int> corner = target.calc_absolute_pos();
        headless::set_pointer(dialog, {corner.x + 5, corner.y + 5});
        // The press and release are sent by the tests themselves, which lets the hover state be
        // checked before a click.
        dialog.process_event(event_type::mouse_move, 0);
    }

    AboutDialog dialog;
};

TEST_F(AboutDialogTest, TheBoxShowsNameVersionAddressAndNotice)
{
    EXPECT_EQ(headless::platform_of(dialog).title, "QV Pelorin");
    EXPECT_EQ(rect_of(dialog.get_root_widget().get_rect()), (std::vector<int>{0, 0, 160, 150}));
    EXPECT_EQ(dialog.GetTitleLabel().get_text(), "QV Pelorin v1.0.0 (63)");
    EXPECT_EQ(dialog.GetLinkLabel().get_text(), "www.quorvel.com");
    EXPECT_FALSE(dialog.GetNoticeLabel().get_text().empty());
    EXPECT_EQ(dialog.GetOkButton().get_text(), "OK");
    // The query joins the version and the number that the title shows in brackets: 1.0.0 and 63
    // give 1.0.0.63.
    EXPECT_EQ(dialog.GetLink(), "https://www.quorvel.com/pelorin/?v=1.0.0.63");

    EXPECT_EQ(rect_of(dialog.GetTitleLabel().get_rect()), (std::vector<int>{0, 15, 160, 20}));
    EXPECT_EQ(rect_of(dialog.GetLinkLabel().get_rect()), (std::vector<int>{0, 50, 160, 20}));
    EXPECT_EQ(rect_of(dialog.GetNoticeLabel().get_rect()), (std::vector<int>{0, 85, 160, 20}));
    // The button keeps 15 pixels to the right and bottom edges: 65 + 80 = 145 of 160, and 115 + 20
    // = 135 of 150.
    EXPECT_EQ(rect_of(dialog.GetOkButton().get_rect()), (std::vector<int>{65, 115, 80, 20}));

    // Styles are read through each widget's own theme, and the empty shared table at the end shows
    // that the dialog's colours were not put there.
    const theme& link = dialog.GetLinkLabel().get_theme();
    EXPECT_FLOAT_EQ(link.get_style_value<vec4>("label_font_color").blue, 0.922f);
    EXPECT_FLOAT_EQ(link.get_style_value<vec4>("default_back_color").alpha, 0.0f);
    EXPECT_EQ(link.get_style_value<text_align>("label_text_align"), text_align::center);
    const theme& button = dialog.GetOkButton().get_theme();
    EXPECT_FLOAT_EQ(button.get_style_value<vec4>("button_color_pressed").red, 0.725f);
    EXPECT_FLOAT_EQ(button.get_style_value<vec4>("button_border_color_focus").alpha, 0.0f);
    EXPECT_FLOAT_EQ(button.get_style_value<vec4>("button_font_color_pressed").red, 0.0f);
    // The application-wide table stays empty.
    EXPECT_TRUE(theme::plugin_map.empty());
}

TEST_F(AboutDialogTest, HoveringTheAddressUnderlinesItAndAClickOpensTheProductPage)
{
    point_at(dialog.GetLinkLabel());
    EXPECT_TRUE(dialog.GetLinkLabel().get_theme().get_style_value<bool>("label_text_underlined"));
    EXPECT_EQ(headless::the_desktop().last_cursor, cursor::hand);

    dialog.process_event(event_type::mouse_down, 0);
    dialog.process_event(event_type::mouse_up, 0);
    EXPECT_EQ(testing::opened_links(), strings{"https://www.quorvel.com/pelorin/?v=1.0.0.63"});

    // No leave event is sent: moving onto another widget is enough to drop the underline and the
    // hand cursor.
    point_at(dialog.GetTitleLabel());
    EXPECT_FALSE(dialog.GetLinkLabel().get_theme().get_style_value<bool>("label_text_underlined"));
    EXPECT_EQ(headless::the_desktop().last_cursor, cursor::arrow);
}

// A page the system does not open is not a click that does nothing: a popup
// owned by the box says so and gives the address; OK ends it, the box stays.
TEST_F(AboutDialogTest, APageTheSystemDoesNotOpenIsToldWithItsAddress)
{
    testing::links_refused() = true;
    std::string title;
    std::string message;
    const window* owner = nullptr;
    bool endedByOk = false;
    // The script runs while the click below is still being handled, and it captures locals by
    // reference, so it has to be used up within this test. The check that later_scripts is empty
    // confirms that.
    headless::the_desktop().later_scripts.push_back({[&](window& popup) {
        title = headless::platform_of(popup).title;
        // The cast to a reference throws if the window is of another kind, while the pointer cast
        // in the loop gives null for widgets that are not buttons and skips them.
        message = dynamic_cast<const message_popup&>(popup).get_message();
        owner = popup.get_parent_window();
        for (widget* w : popup.get_widgets()) {
            const auto* button = dynamic_cast<const generic_button*>(w);
            if (button != nullptr && button->get_text() == "OK") {
                const _vec2<int> corner = w->calc_absolute_pos();
                headless::set_pointer(popup, {corner.x + 5, corner.y + 5});
                popup.process_event(event_type::mouse_move, 0);
                popup.process_event(event_type::mouse_down, 0);
                popup.process_event(event_type::mouse_up, 0);
            }
        }
        // Read inside the script, straight after the click, so it is the OK button that ended the
        // popup's modal state and not something later.
        endedByOk = !headless::platform_of(popup).modal;
    }});
    point_at(dialog.GetLinkLabel());
    dialog.process_event(event_type::mouse_down, 0);
    dialog.process_event(event_type::mouse_up, 0);

    EXPECT_EQ(title, "QV Pelorin");
    EXPECT_EQ(message, "The product page could not be opened. Its address is:\n\n"
                       "https://www.quorvel.com/pelorin/?v=1.0.0.63");
    EXPECT_EQ(owner, &dialog);
    EXPECT_TRUE(endedByOk);
    EXPECT_TRUE(headless::the_desktop().later_scripts.empty());
    EXPECT_TRUE(testing::opened_links().empty());
}

TEST_F(AboutDialogTest, OkEndsTheModalLoopWithOne)
{
    // The step is queued before show_modal because that call returns only once the loop has ended.
    headless::platform_of(dialog).modal_script.push_back([this] {
        point_at(dialog.GetOkButton());
        dialog.process_event(event_type::mouse_down, 0);
        dialog.process_event(event_type::mouse_up, 0);
    });
    EXPECT_EQ(dialog.show_modal(false), 1);
    EXPECT_FALSE(headless::platform_of(dialog).script_ran_out);
}

TEST_F(AboutDialogTest, AnOwnedBoxIsMadeAsTheOwnersChild)
{
    // Declared before the box, so it is destroyed after it and the parent outlives its child.
    window owner;
    AboutDialog owned(owner);
    EXPECT_EQ(owned.get_parent_window(), &owner);
}

}  // namespace
}  // namespace qvsdk::ui
