/*
 * Creates message popups on a headless test platform and checks where text, image, check box and
 * buttons are placed, what the modal loop returns, and how theme values or a small screen change
 * the layout. Input is scripted beforehand, because show_modal does not come back until the loop
 * ends. With the default theme the height is 40 for the outer margins, 20 between text and
 * buttons, the taller of text and image, and 30 for the buttons; the expected sums follow this
 * pattern.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "qvsdk/ui/widgets/message_popup.h"

namespace qvsdk::ui {
namespace {

using strings = std::vector<std::string>;
using testing::rect_of;

// The default theme: margins 20, 20; component margin 10; a 28 by 24 image;
// buttons of 100 by 30. The test layer measures 5.5 units per character and
// 13 per line at size 11.
class PopupTest : public testing::ui_test {
protected:
    // plugin_map is static, so image overrides put there by a test have to go before the next one.
    void TearDown() override
    {
        theme::plugin_map.clear();
        ui_test::TearDown();
    }

    // Runs the popup's modal loop with the given steps as its only input.
    std::int32_t run(message_popup& popup, std::vector<std::function<void()>> steps)
    {
        // The script must be in place before show_modal, which blocks. Steps behind the one that
        // ends the loop are not run, and if no step ends it the result is 0.
        auto& script = headless::platform_of(popup).modal_script;
        script.assign(steps.begin(), steps.end());
        return popup.show_modal(false);
    }

    // Input for the popup: a point of its root widget.
    static std::function<void()> click(message_popup& popup, const generic_button& button)
    {
        // The step is built now, but the button's rectangle is read when it runs, so layout
        // changes in between count. Popup and button are held by reference and must outlive the
        // run.
        return [&popup, &button] {
            const ivec4& r = button.get_rect();
            headless::set_pointer(popup, {r.x + r.width / 2, r.y + r.height / 2});
            popup.process_event(event_type::mouse_down, 0);
            popup.process_event(event_type::mouse_up, 0);
        };
    }

    static std::function<void()> key(message_popup& popup, std::uint64_t code)
    {
        return [&popup, code] { popup.process_event(event_type::key_down, code); };
    }
};

TEST_F(PopupTest, AShortMessageKeepsTheWidthAndCentresOk)
{
    message_popup popup({360, 200});
    popup.create(nullptr, "Title", "Short", msg_button_type::ok);
    EXPECT_EQ(headless::platform_of(popup).title, "Title");
    // Height 114 is 40 + 20 + 24 + 30, since the image of 24 is taller than one text line of 13.
    // The button starts at 114 - 20 - 30 = 64 and is centred at (360 - 100) / 2 = 130. The text
    // starts at 20 + 28 + 20 = 68 and has 360 - 68 - 20 = 272 units.
    EXPECT_EQ(rect_of(popup.get_root_widget().get_rect()), (std::vector<int>{0, 0, 360, 114}));
    // The image and a margin sit left of the text.
    EXPECT_EQ(rect_of(popup.get_text_rect()), (std::vector<int>{68, 20, 272, 13}));
    EXPECT_EQ(rect_of(popup.get_first_button().get_rect()), (std::vector<int>{130, 64, 100, 30}));
    EXPECT_EQ(popup.get_first_button().get_text(), "OK");
    EXPECT_FALSE(popup.get_second_button().is_created());
    EXPECT_TRUE(popup.get_first_button().has_focus());

    headless::paint(popup);
    const strings drawn = headless::drawer_of(popup).log;
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "draw_image 20 20"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "draw_text 68 20 272 13 Short"), drawn.end());
}

TEST_F(PopupTest, OnlyAMessageWiderThanItsRoomWidensThePopup)
{
    // 272 units hold 49 characters; longer text wraps within them.
    message_popup fits({360, 200});
    // 49 characters take 269.5 units, 50 would take 275. The 100 below wrap into 49, 49 and 2,
    // three lines of 13.
    fits.create(nullptr, "T", std::string(49, 'x'), msg_button_type::ok);
    EXPECT_EQ(fits.get_root_widget().get_rect().width, 360);

    message_popup wrapped({360, 200});
    wrapped.create(nullptr, "T", std::string(100, 'x'), msg_button_type::ok);
    EXPECT_EQ(wrapped.get_root_widget().get_rect().width, 360);
    EXPECT_EQ(wrapped.get_text_rect().height, 39);

    // A room of one unit holds no character: the widest one widens the popup.
    message_popup wide({48 + 40 + 1, 200});
    wide.create(nullptr, "T", "xy", msg_button_type::ok);
    // One character is 5.5 units, rounded up to 6, so the popup grows from 89 to 94.
    EXPECT_EQ(wide.get_root_widget().get_rect().width, 48 + 40 + 6);
    EXPECT_EQ(wide.get_text_rect().width, 6);

    message_popup lines({360, 200});
    lines.create(nullptr, "T", "one\ntwo\nthree", msg_button_type::ok);
    EXPECT_EQ(lines.get_root_widget().get_rect().height, 40 + 20 + 39 + 30);
}

TEST_F(PopupTest, TheMessageIsMeasuredAndDrawnWithinTheRoomBesideTheImage)
{
    // Thirty one-letter words: 59 characters, two a word on a line.
    std::string message = "a";
    for (int i = 1; i < 30; ++i)
        message += " a";
    const auto words = [](int n) {
        std::string line = "a";
        for (int i = 1; i < n; ++i)
            line += " a";
        return line;
    };
    struct case_ {
        const char* name;
        bool image;
        int width;
        int room;
        strings lines;
    };
    // n words take 2 * n - 1 characters. 320 units hold 58 characters, and 29 words need 57 while
    // 30 need 59, hence one word on the second line. 332 units hold 60, enough for all 59.
    const case_ cases[] = {
        // 360 - (28 + 20) - 2 * 20 = 272 units hold 49 characters.
        {"beside the image", true, 360, 272, {words(25), words(5)}},
        // Without an image the room is the width less both margins: 58.
        {"without an image", false, 360, 320, {words(29), words(1)}},
        {"a wider popup", true, 420, 332, {words(30)}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.image)
            theme::plugin_map.insert_or_assign("message_popup_image", theme_style::from_value(image_stream{}));
        message_popup popup({c.width, 200});
        popup.create(nullptr, "T", message, msg_button_type::ok);
        // Emptied at once so that the next case starts with the default image again; the popup has
        // made its layout in create by now.
        theme::plugin_map.clear();

        std::vector<headless::draw_call>& calls = headless::drawer_of(popup).calls;
        const auto measure = std::find_if(calls.rbegin(), calls.rend(), [&](const headless::draw_call& call) {
            return call.op == "calc_text_size" && call.text == message;
        });
        ASSERT_NE(measure, calls.rend());
        EXPECT_EQ(measure->limit.x, c.room);
        EXPECT_EQ(measure->limit.y, 1000);
        EXPECT_EQ(measure->lines, c.lines);
        EXPECT_EQ(popup.get_root_widget().get_rect().width, c.width);
        EXPECT_EQ(rect_of(popup.get_text_rect()),
                  (std::vector<int>{c.width - 20 - c.room, 20, c.room, 13 * static_cast<int>(c.lines.size())}));

        // Clearing makes the measure iterator invalid, so its checks have to come before this
        // line. Afterwards calls holds the painting alone, and the drawn lines must break exactly
        // as the measured ones did, or the text would not fit the height reserved for it.
        calls.clear();
        headless::paint(popup);
        const auto drawn = std::find_if(calls.begin(), calls.end(),
                                        [](const headless::draw_call& call) { return call.op == "draw_text"; });
        ASSERT_NE(drawn, calls.end());
        EXPECT_EQ(drawn->at, rect_of(popup.get_text_rect()));
        EXPECT_EQ(drawn->lines, c.lines);
        EXPECT_EQ(drawn->valign, text_valign::top);
        EXPECT_EQ(drawn->align, text_align::center);
        EXPECT_FLOAT_EQ(drawn->size, 11.0f);
        EXPECT_EQ(testing::colour_of(drawn->text_color), (std::vector<float>{1, 1, 1, 1}));
    }
}

TEST_F(PopupTest, EscapeReturnsZeroAndOkReturnsOne)
{
    message_popup escaped({360, 200});
    escaped.create(nullptr, "T", "Text", msg_button_type::ok);
    EXPECT_EQ(run(escaped, {key(escaped, 27)}), 0);
    // Without this check a popup that ignored Escape would pass too, as a script that runs out
    // also gives 0.
    EXPECT_FALSE(headless::platform_of(escaped).script_ran_out);

    message_popup clicked({360, 200});
    clicked.create(nullptr, "T", "Text", msg_button_type::ok);
    EXPECT_EQ(run(clicked, {click(clicked, clicked.get_first_button())}), 1);

    // Return reaches the focused OK button first, which clicks.
    message_popup returned({360, 200});
    returned.create(nullptr, "T", "Text", msg_button_type::ok);
    EXPECT_EQ(run(returned, {key(returned, 13)}), 1);

    // Without a button in focus Return means OK only where there is a choice.
    message_popup unfocused({360, 200});
    unfocused.create(nullptr, "T", "Text", msg_button_type::ok);
    // Focus goes to the root so that no button can take the key and the popup's own handler
    // decides alone. With a single OK neither key counts and the result stays 0.
    unfocused.set_focus(&unfocused.get_root_widget(), focus_cause::program);
    EXPECT_EQ(run(unfocused, {key(unfocused, 32), key(unfocused, 13)}), 0);

    message_popup choice({360, 200});
    choice.create(nullptr, "T", "Text", msg_button_type::ok_cancel);
    choice.set_focus(&choice.get_root_widget(), focus_cause::program);
    EXPECT_EQ(run(choice, {key(choice, 13)}), 1);
}

TEST_F(PopupTest, YesAndNoEndTheLoopOnceWithTheirResults)
{
    message_popup yes({360, 200});
    yes.create(nullptr, "T", "Text", msg_button_type::yes_no);
    EXPECT_EQ(yes.get_first_button().get_text(), "YES");
    EXPECT_EQ(yes.get_second_button().get_text(), "NO");
    EXPECT_EQ(run(yes, {click(yes, yes.get_first_button())}), 1);

    message_popup no({360, 200});
    no.create(nullptr, "T", "Text", msg_button_type::yes_no);
    EXPECT_EQ(run(no, {click(no, no.get_second_button())}), 0);

    // The focused YES turns Return into a click; the popup's own key handler
    // then finds the loop ended and does not end it again.
    message_popup returned({360, 200});
    returned.create(nullptr, "T", "Text", msg_button_type::yes_no);
    bool after = false;
    // A second step sits behind Return. If it ran, the loop would have gone on after the click.
    EXPECT_EQ(run(returned, {key(returned, 13), [&] { after = true; }}), 1);
    EXPECT_FALSE(after);
    EXPECT_EQ(headless::platform_of(returned).modal_loops, 1);
}

TEST_F(PopupTest, ButtonsFollowTheAlignmentKey)
{
    struct case_ {
        msg_button_type type;
        std::int32_t align;
        int first_x;
        int second_x;
    };
    // Alignment 0, 1 and 2 mean left, centre and right. Two buttons with the 10 between them are
    // 210 wide: centred they start at (360 - 210) / 2 = 75, on the right at 360 - 20 - 210 = 130,
    // and the second follows 110 further on. A second_x of -1 marks a case whose second button is
    // not checked.
    const case_ cases[] = {
        {msg_button_type::ok, 0, 20, -1},          {msg_button_type::ok, 1, 130, -1},
        {msg_button_type::ok, 2, 240, -1},         {msg_button_type::ok_cancel, 0, 20, 130},
        {msg_button_type::ok_cancel, 1, 75, 185},  {msg_button_type::yes_cancel_no, 2, 130, 240},
        {msg_button_type::yes_no, 5, 170, 280},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.align);
        message_popup popup({360, 200});
        popup.get_root_widget().get_theme().set_style_value("message_popup_button_align", c.align);
        popup.create(nullptr, "T", "Text", c.type);
        EXPECT_EQ(popup.get_first_button().get_rect().x, c.first_x);
        if (c.second_x >= 0) {
            EXPECT_EQ(popup.get_second_button().get_rect().x, c.second_x);
        }
    }

    message_popup none({360, 200});
    none.create(nullptr, "T", "Text", static_cast<msg_button_type>(4));
    EXPECT_FALSE(none.get_first_button().is_created());
    EXPECT_EQ(run(none, {key(none, 13)}), 0);
}

TEST_F(PopupTest, TheCheckBoxGrowsThePopupAndSitsAboveTheButtons)
{
    message_popup popup({360, 200});
    popup.create(nullptr, "T", "Text", msg_button_type::ok);
    EXPECT_FALSE(popup.get_check_box().is_visible(false));
    // Showing the box adds 20 to the finished height and moves the button down, so rectangles have
    // to be read after this call.
    popup.set_checkbox(true, "Do not ask again", true);

    EXPECT_EQ(popup.get_root_widget().get_rect().height, 114 + 20);
    const ivec4& box = popup.get_check_box().get_rect();
    EXPECT_EQ(box.y + box.height, popup.get_first_button().get_rect().y - 10);
    EXPECT_EQ(popup.get_check_box().get_text(), "Do not ask again");
    EXPECT_TRUE(popup.get_checkbox_value());

    EXPECT_EQ(run(popup, {click(popup, popup.get_first_button())}), 1);
    EXPECT_TRUE(popup.get_checkbox_value());

    message_popup toggled({360, 200});
    toggled.create(nullptr, "T", "Text", msg_button_type::ok);
    toggled.set_checkbox(true, "Ask", false);
    // The release alone toggles the box. Escape then ends the loop with 0, yet the new value can
    // still be read: cancelling the popup does not undo the box.
    const auto toggle = [&] {
        const ivec4& r = toggled.get_check_box().get_rect();
        headless::set_pointer(toggled, {r.x + r.width / 2, r.y + r.height / 2});
        toggled.process_event(event_type::mouse_up, 0);
    };
    EXPECT_EQ(run(toggled, {toggle, key(toggled, 27)}), 0);
    EXPECT_TRUE(toggled.get_checkbox_value());
}

TEST_F(PopupTest, ThemeKeysOnTheRootRestyleOrLayOutAgain)
{
    message_popup popup({360, 200});
    popup.create(nullptr, "T", "Text", msg_button_type::ok);
    theme& root = popup.get_root_widget().get_theme();

    // Keys set on the root reach the themes of the popup's buttons. A colour changes no size, so
    // the height remains 114, while the font size below leads to a new layout.
    root.set_style_value("button_font_color", vec4{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(popup.get_first_button().get_theme().get_style_value<vec4>("button_font_color").green, 0.0f);
    EXPECT_EQ(popup.get_root_widget().get_rect().height, 114);

    root.set_style_value("message_popup_font_size", 33.0f);
    // "Text" at 33 is 66 by 35, taller than the image, which keeps its place.
    EXPECT_EQ(rect_of(popup.get_text_rect()), (std::vector<int>{68, 20, 272, 35}));
    EXPECT_EQ(popup.get_root_widget().get_rect().height, 40 + 20 + 35 + 30);

    root.set_style_value("checkbox_font_color", vec4{0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(popup.get_check_box().get_theme().get_style_value<vec4>("checkbox_font_color").red, 0.0f);

    // An image without data is left out of the layout.
    testing::restyle(popup.get_root_widget(), "message_popup_image", image_stream{nullptr, 0, 1, 1.0f});
    // The image's width and the margin after it go together, which leaves the left margin of 20.
    EXPECT_EQ(popup.get_text_rect().x, 20);
}

TEST_F(PopupTest, AMessageTallerThanTheScreenIsCutAndTheButtonsStayOnIt)
{
    // A screen of 300 units: the popup (no frame in the test layer) leaves
    // 300 - 2 * 20 - 2 * 10 - 30 = 210 units for the text, 16 lines of 13.
    headless::desktop& d = headless::the_desktop();
    // The desktop is shared, so its area is saved here and put back at the end of the test.
    const ivec4 screen = d.screen_area;
    d.screen_area = {0, 0, 800, 300};
    std::string message;
    for (int i = 0; i < 400; ++i)
        message += "word" + std::to_string(i) + " ";
    message += "end";
    const struct {
        const char* name;
        std::string text;
        bool cut;
    } cases[] = {
        {"a message that fits", "a b c", false},
        {"400 words", message, true},
        // Two-byte characters: a cut never splits one.
        {"accented words", [] {
             std::string t;
             for (int i = 0; i < 2000; ++i)
                 t += "\xC3\xA9";
             return t;
         }(), true},
    };
    // The room of 210 holds 16 lines, 16 * 13 = 208. The 400 words come to 3093 characters, over
    // 60 lines of 49, and the 2000 accented letters to more than 40 lines, so both are cut.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        message_popup popup({360, 200});
        popup.create(nullptr, "T", c.text, msg_button_type::ok);
        const ivec4 root = popup.get_root_widget().get_rect();
        const ivec4 ok = popup.get_first_button().get_rect();
        EXPECT_LE(root.height, 300);
        EXPECT_LE(root.width, 800);
        EXPECT_EQ(ok.y + ok.height, root.height - 20);
        EXPECT_LE(popup.get_text_rect().y + popup.get_text_rect().height, ok.y - 20);
        // The whole message stays with the popup; what is drawn is its start
        // and an ellipsis, as many lines as the room holds.
        EXPECT_EQ(popup.get_message(), c.text);
        EXPECT_EQ(popup.is_message_cut(), c.cut);
        const std::string& shown = popup.get_shown_message();
        if (c.cut) {
            const std::string ellipsis = "\xE2\x80\xA6";
            // Stops before the subtraction and start.back() below, which need at least one byte
            // ahead of the three-byte ellipsis.
            ASSERT_GT(shown.size(), ellipsis.size());
            const std::string start = shown.substr(0, shown.size() - ellipsis.size());
            EXPECT_EQ(shown.substr(start.size()), ellipsis);
            EXPECT_EQ(c.text.compare(0, start.size(), start), 0);
            // A cut that falls after a space drops the space, so the ellipsis follows the last
            // word directly.
            EXPECT_NE(start.back(), ' ');
            // For the accented text an odd length would mean half a character before the ellipsis;
            // for the other texts the remainder by 1 is 0 and the check has no effect.
            EXPECT_EQ(start.size() % (c.text[0] == '\xC3' ? 2 : 1), 0u);
            EXPECT_EQ(popup.get_text_rect().height, 16 * 13);
        } else {
            EXPECT_EQ(shown, c.text);
        }
        std::vector<headless::draw_call>& calls = headless::drawer_of(popup).calls;
        calls.clear();
        headless::paint(popup);
        const auto drawn = std::find_if(calls.begin(), calls.end(),
                                        [](const headless::draw_call& call) { return call.op == "draw_text"; });
        ASSERT_NE(drawn, calls.end());
        EXPECT_EQ(drawn->text, shown);
        EXPECT_LE(static_cast<int>(drawn->lines.size()) * 13, popup.get_text_rect().height);
    }
    d.screen_area = screen;
}

TEST_F(PopupTest, AChildPopupKnowsItsParent)
{
    // Declared before the popup and so destroyed after it, as the popup keeps a pointer to it.
    window owner;
    message_popup popup({360, 200});
    popup.create(&owner, "T", "Text", msg_button_type::ok);
    EXPECT_EQ(popup.get_parent_window(), &owner);
    EXPECT_EQ(headless::platform_of(popup).parent, &owner.get_native_window());
}

}  // namespace
}  // namespace qvsdk::ui
