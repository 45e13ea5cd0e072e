/*
 * Puts the installer's modal question popup through the headless test layer and checks where its
 * picture, message and buttons land, what it paints, and which number show_modal returns. The
 * fixture fills the shared theme::plugin_map before a test body builds its popup and empties it
 * afterwards. Create has already laid the popup out when it returns, so margin links have to be
 * made before it. Answers come from steps queued in the platform's modal script before show_modal
 * is called.
 */
#include <functional>
#include <string>
#include <vector>

#include "installer_test_support.h"
#include "installer_theme.h"
#include "notification_popup.h"
#include "widget_test_support.h"

namespace qvsdk::ui {
namespace {

using installer::testing::colour;
using testing::rect_of;

// The installer's theme; the test layer measures 6 units per character and
// 14 per line at the popup's size 12. The default popup picture is 28 by 24.
class NotificationPopupTest : public testing::ui_test {
protected:
    void SetUp() override
    {
        ui_test::SetUp();
        theme::plugin_map = BuildInstallerTheme();
    }
    void TearDown() override
    {
        // The table is shared static state: left filled, it would give the installer's look to
        // later tests that expect the toolkit's defaults.
        theme::plugin_map.clear();
        ui_test::TearDown();
    }

    // Points the two margin keys of this popup's own theme at another pair of keys. Call it before
    // Create, because the rectangles the tests read straight after Create depend on it.
    static void link_margins(NotificationPopup& popup, style_key window_margins, style_key component_margins)
    {
        theme& t = popup.get_root_widget().get_theme();
        t.link("message_popup_window_margins", window_margins);
        t.link("message_popup_component_margins", component_margins);
    }

    // Replaces the modal script and then enters show_modal, whose return value is the answer. The
    // order matters: the call does not come back until the popup is done, so nothing can be queued
    // after it.
    std::int32_t run(NotificationPopup& popup, std::vector<std::function<void()>> steps)
    {
        auto& script = headless::platform_of(popup).modal_script;
        script.assign(steps.begin(), steps.end());
        return popup.show_modal(false);
    }

    // Builds a step that presses and releases the button. Popup and button are captured by
    // reference and must outlive the step; the position is worked out when the step runs.
    static std::function<void()> click(NotificationPopup& popup, const widget& button)
    {
        return [&popup, &button] {
            const _vec2<int> at = button.calc_absolute_pos();
            // Ten units in from the corner is well inside a button of 100 by 30.
            headless::set_pointer(popup, {at.x + 10, at.y + 10});
            popup.process_event(event_type::mouse_down, 0);
            popup.process_event(event_type::mouse_up, 0);
        };
    }

    static std::function<void()> key(NotificationPopup& popup, std::uint64_t code)
    {
        return [&popup, code] { popup.process_event(event_type::key_down, code); };
    }
};

TEST_F(NotificationPopupTest, FailureDialogLaysOutImageMessageAndButtons)
{
    NotificationPopup popup;
    link_margins(popup, "notifications_error_window_margins", "notifications_error_component_margins");
    popup.Create(nullptr, 400, "Failed to install", "line one\nline two\nline three");
    EXPECT_EQ(headless::platform_of(popup).title, "Failed to install");
    // Centred across the popup: (400 - 28) / 2 = 186. The 20 below is the window margin.
    EXPECT_EQ(popup.GetImagePosition().x, 186);
    EXPECT_EQ(popup.GetImagePosition().y, 20);
    // Below the picture (20 + 24) and a margin of 20: three lines of 14.
    EXPECT_EQ(rect_of(popup.GetMessageLabel().get_rect()), (std::vector<int>{40, 64, 320, 42}));
    // The message ends at 64 + 42 = 106, and the component margin of 20 puts the row at 126.
    EXPECT_EQ(rect_of(popup.GetButtonsRow().get_rect()), (std::vector<int>{40, 126, 320, 30}));
    // NO and YES centred 20 apart: (320 - 220) / 2 on each side.
    EXPECT_EQ(rect_of(popup.GetNoButton().get_rect()), (std::vector<int>{50, 0, 100, 30}));
    EXPECT_EQ(rect_of(popup.GetYesButton().get_rect()), (std::vector<int>{170, 0, 100, 30}));
    EXPECT_EQ(popup.GetNoButton().get_text(), "NO");
    EXPECT_EQ(popup.GetYesButton().get_text(), "YES");
    // 126 + 30 for the row + 20 beneath it = 176.
    EXPECT_EQ(rect_of(popup.get_root_widget().get_rect()), (std::vector<int>{0, 0, 400, 176}));
    EXPECT_TRUE(popup.GetYesButton().has_focus());
}

TEST_F(NotificationPopupTest, CancelConfirmationHasWiderMargins)
{
    NotificationPopup popup;
    link_margins(popup, "notifications_window_margins", "notifications_component_margins");
    popup.Create(nullptr, 400, "Exit Installer", "Are you sure?");
    // A side margin of 70 leaves 400 - 2 * 70 = 260 for the text, here a single line of 14.
    EXPECT_EQ(rect_of(popup.GetMessageLabel().get_rect()), (std::vector<int>{70, 64, 260, 14}));
}

TEST_F(NotificationPopupTest, WithoutLinksTheSingleComponentMarginServesBoth)
{
    NotificationPopup popup;
    popup.Create(nullptr, 400, "Plain", "Text");
    // The toolkit's defaults: window margins (20, 20), component margin 10.
    EXPECT_EQ(rect_of(popup.GetMessageLabel().get_rect()), (std::vector<int>{20, 54, 360, 14}));
    EXPECT_EQ(popup.GetButtonsRow().get_rect().y, 78);
    // 78 + 30 + 10: the space under the buttons is the component margin, not the window margin of
    // 20.
    EXPECT_EQ(popup.get_root_widget().get_rect().height, 118);
}

TEST_F(NotificationPopupTest, DrawsItsBackgroundPictureAndGreenYes)
{
    NotificationPopup popup;
    popup.Create(nullptr, 400, "T", "Message");
    headless::paint(popup);
    const std::vector<std::string>& log = headless::drawer_of(popup).log;
    // Stops the test here if the log is too short for the two indexed reads below.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "draw_rect 0 0 400 118");
    EXPECT_EQ(log[2], "draw_image 186 20");

    auto& pen = headless::drawer_of(popup);
    pen.log.clear();
    popup.process_draw(const_cast<RoundedButton*>(&popup.GetYesButton()), {-1000, -1000, 1000, 1000});
    EXPECT_EQ(colour(pen.text_color), "1.000 1.000 1.000 1.000");
    popup.process_draw(const_cast<RoundedButton*>(&popup.GetNoButton()), {-1000, -1000, 1000, 1000});
    EXPECT_EQ(colour(pen.brush), "0.141 0.141 0.141 1.000");
    EXPECT_EQ(colour(pen.text_color), "0.400 0.400 0.400 1.000");
}

TEST_F(NotificationPopupTest, AnswersByButtonOrKey)
{
    // The step is a factory taking the popup, because the table is built before any popup exists
    // and each row gets a fresh one.
    struct answer {
        const char* name;
        std::function<std::function<void()>(NotificationPopup&)> step;
        std::int32_t result;
    };
    const answer answers[] = {
        {"YES", [](NotificationPopup& p) { return click(p, p.GetYesButton()); }, 1},
        {"NO", [](NotificationPopup& p) { return click(p, p.GetNoButton()); }, 0},
        {"Return", [](NotificationPopup& p) { return key(p, 13); }, 1},
        {"Escape", [](NotificationPopup& p) { return key(p, 27); }, 0},
    };
    for (const answer& a : answers) {
        SCOPED_TRACE(a.name);
        NotificationPopup popup;
        popup.Create(nullptr, 400, "T", "Message");
        // A key other than the two leaves the question open.
        EXPECT_EQ(run(popup, {key(popup, 65), a.step(popup)}), a.result);
        // Shows that the scripted step itself closed the popup; a result of 0 alone would not
        // prove it for NO and Escape.
        EXPECT_FALSE(headless::platform_of(popup).script_ran_out);
    }
}

}  // namespace
}  // namespace qvsdk::ui
