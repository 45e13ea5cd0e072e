/*
 * Drives the installer wizard without a screen and checks what a user would see: pages, captions,
 * button states, popups and the result of an install. A test lays out an install root with
 * applications, preferences and plug-in folders, builds the window on its places and then sends it
 * pointer and key events. Popups are answered by scripts that must be queued before the step that
 * raises them, since the popup opens inside that step. An install runs on a worker, so a test
 * first waits for the worker and then moves the headless clock, which lets the window's timer take
 * over the result. The headless desktop is shared by the tests and is emptied after each one.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "authorization_control.h"
#include "install_root.h"
#include "installer_test_support.h"
#include "installer_texts.h"
#include "installer_ui.h"
#include "notification_popup.h"
#include "widget_test_support.h"
#include "qvsdk/ui/widgets/message_popup.h"

using namespace qvsdk;
using namespace qvsdk::ui;

// Reaches into the window as its own code does.
class InstallerUITest : public qvsdk::ui::testing::ui_test {
protected:
    // The headless desktop and the theme map outlive a test. A popup script or folder answer left
    // unused here would answer a dialog of the next test, and a failing folder dialog would stay
    // failing. The clipboard is not reset here; a test that reads it clears it first.
    void TearDown() override
    {
        headless::desktop& d = headless::the_desktop();
        d.later_scripts.clear();
        d.menu_picks.clear();
        d.menus_shown.clear();
        d.folder_answers.clear();
        d.folders_asked.clear();
        d.folder_dialog_fails = false;
        theme::plugin_map.clear();
        ui_test::TearDown();
    }

    // These return references to the window's own members, not copies, so a reference taken early
    // in a test shows the state at the moment it is read.
    static std::vector<InstallTarget>& targets(InstallerUI& ui) { return ui.targets; }
    static RoundedButton& next(InstallerUI& ui) { return ui.next_button; }
    static RoundedButton& back(InstallerUI& ui) { return ui.back_button; }
    static RoundedButton& cancel(InstallerUI& ui) { return ui.cancel_button; }
    static LinkButton& footer_link(InstallerUI& ui) { return ui.footer_license_link; }
    static LinkButton& welcome_link(InstallerUI& ui) { return ui.welcome_license_link; }
    // The indexes are the values GetCurrentPage returns: 0 is the welcome page, 1 the versions, 2
    // the running install and 3 the licence. The licence has the highest number but is reached
    // from page 0.
    static generic_panel& page(InstallerUI& ui, int index) { return ui.pages[index]; }
    // The boxes run from the last row to the first, so box 0 is Custom, while targets and marks
    // run from the first row on. With five rows, box i belongs to target 4 - i.
    static std::vector<std::unique_ptr<check_box>>& version_boxes(InstallerUI& ui) { return ui.version_checkboxes; }
    // Holds one mark for each row ticked when the install starts. An unticked Custom row gets no
    // mark; a Custom row ticked without a folder gets one that stays hidden.
    static std::vector<std::unique_ptr<InstalledCheckbox>>& marks(InstallerUI& ui) { return ui.installed_checkboxes; }
    static InstalledCheckbox& data_mark(InstallerUI& ui) { return ui.data_folder_mark; }

    // Three versions found, with their plug-in folders: CS6 by its
    // application, CC2015 and CC2017 by the preferences. The CC2015 folder.
    static std::string three_versions(installer::testing::install_root& root)
    {
        // The window built on this root has four rows, the fourth being the unticked Custom, so
        // three targets are installed, in the order CS6, CC2015, CC2017. CC2015 is the middle one,
        // and its folder is returned so that a test can block it or look into it.
        root.make_installer_bundle(true, true);
        root.add_application("AE11", "11.0");
        root.make_plugin_folder("AE11");
        const std::string b = root.make_plugin_folder("B");
        root.write_preferences({{"13.5", b}, {"14.0", root.make_plugin_folder("C")}});
        return b;
    }
    static text_label& required_space(InstallerUI& ui) { return ui.required_space_label; }
    static text_label& status_label(InstallerUI& ui) { return ui.installing_status_label; }
    static text_label& title_label(InstallerUI& ui) { return ui.installing_title_label; }
    static text_label& progress_text(InstallerUI& ui) { return ui.progress_label; }
    static text_label& close_label(InstallerUI& ui) { return ui.installing_close_label; }
    static text_label& busy_label(InstallerUI& ui) { return ui.installing_busy_label; }
    static ProgressBar& bar(InstallerUI& ui) { return ui.progress_bar; }
    static generic_button& browse(InstallerUI& ui) { return ui.custom_browse_button; }
    static text_label& license(InstallerUI& ui) { return ui.license_label; }
    static const std::string& header(InstallerUI& ui) { return ui.header_text; }

    // A left click in the middle of a widget.
    static void click(InstallerUI& ui, const widget& target)
    {
        // The pointer is placed first because the events carry no position. The middle is in
        // window coordinates: a button at 504, 570 that is 110 by 30 is hit at 559, 585. A
        // disabled widget is sent the same events, which is how the tests show that a greyed
        // INSTALL does nothing.
        const _vec2<int> at = target.calc_absolute_pos();
        headless::set_pointer(ui, {at.x + target.get_rect().width / 2, at.y + target.get_rect().height / 2});
        ui.process_event(event_type::mouse_move, 0);
        ui.process_event(event_type::mouse_down, 0);
        ui.process_event(event_type::mouse_up, 0);
    }

    // Starts an install whose copies wait, the first one started, until the
    // returned file is made; failing: they fail after their work.
    static std::string start_held_install(InstallerUI& ui, const installer::testing::install_root& root, bool failing)
    {
        // Expects the window on the welcome page with its first target ticked: the two clicks go
        // from the welcome page to the versions page and from there into the install. The settings
        // are in place before the clicks, as the worker may run its first command as soon as
        // INSTALL is pressed.
        qv_stand_in::authorization::settings held;
        held.root = root.path();
        const std::string gate = root.path() + "/go";
        held.gate = {{"/usr/bin/ditto", gate}};
        if (failing)
            held.failing = {"/usr/bin/ditto"};
        qv_stand_in::authorization::configure(held);
        click(ui, next(ui));
        click(ui, next(ui));
        // Returning before the first target is under way would let a test ask for the stop too
        // early, and the counts it expects, such as 1 of 3 installed, would depend on timing. From
        // here on the first copy is held until the caller writes the gate file.
        while (ui.GetSystem().plugin_status.get(0) != installer::status_installing)
            std::this_thread::yield();
        return gate;
    }

    // Waits for the install worker, then lets the window's timer see it.
    static void finish_run(InstallerUI& ui)
    {
        // The limit turns a worker that never ends into a failed check after a minute instead of a
        // test run that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ui.GetSystem().IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // A fatal check leaves this helper only, not the test that called it, so the caller's own
        // checks still run after a timeout.
        ASSERT_TRUE(ui.GetSystem().IsDone());
        // The worker being done changes nothing on the page yet. The timer fires while the clock
        // is moved, and the final texts, the failure dialog and a retry all happen inside this
        // call, so the answers to such dialogs have to be queued before finish_run.
        headless::advance_clock(200);
    }

    // The answer a popup made later gets, with what it showed.
    struct popup_seen {
        std::string title;
        std::string message;
    };
    // One call answers one popup, and queued answers are used in the order they were added. The
    // script keeps a reference to seen, so that vector must still exist when the popup opens; the
    // answer itself is copied into the script.
    static void answer_later(std::vector<popup_seen>& seen, std::function<void(window&)> answer)
    {
        // What the popup shows is read while it is open. With several labels the last one wins,
        // and for a message_popup the text it reports itself replaces any label's text.
        headless::the_desktop().later_scripts.push_back({[&seen, answer](window& popup) {
            std::string message;
            for (widget* w : popup.get_widgets()) {
                if (auto* label = dynamic_cast<text_label*>(w))
                    message = label->get_text();
            }
            if (auto* question = dynamic_cast<message_popup*>(&popup))
                message = question->get_message();
            // Recorded before the answer is given, because the answer can close the popup and set
            // off further work in the wizard.
            seen.push_back({headless::platform_of(popup).title, message});
            answer(popup);
        }});
    }
    // Finds a button by its caption, so it also checks that the popup offers that button:
    // press("OK") on a dialog with YES and NO adds a test failure and presses nothing. The caption
    // is kept as a pointer, so pass a string literal or other text that outlives the popup.
    static std::function<void(window&)> press(const char* caption)
    {
        return [caption](window& popup) {
            for (widget* w : popup.get_widgets()) {
                auto* button = dynamic_cast<generic_button*>(w);
                if (button != nullptr && button->get_text() == caption) {
                    // Five pixels in from the corner is enough to land on the button. The function
                    // returns right after the release, since the press may have closed the popup
                    // whose widget list is being walked.
                    const _vec2<int> at = w->calc_absolute_pos();
                    headless::set_pointer(popup, {at.x + 5, at.y + 5});
                    popup.process_event(event_type::mouse_down, 0);
                    popup.process_event(event_type::mouse_up, 0);
                    return;
                }
            }
            ADD_FAILURE() << "no button " << caption;
        };
    }
    static std::function<void(window&)> key(std::uint64_t code)
    {
        return [code](window& popup) { popup.process_event(event_type::key_down, code); };
    }
};

namespace {

using installer::testing::install_root;
using strings = std::vector<std::string>;

// What n plug-ins take, as the pages write it.
std::string megabytes(int n)
{
    // Multiplies before it formats, so the rounding happens once. At 2.46 MB a target, three make
    // 7.38, where adding up three figures already rounded to 2.5 would give 7.5.
    return ToStringPrecision(static_cast<float>(n) * installer_texts::megabytes_per_target, 1);
}

// The count is that of the rows that would be installed: ticked and with a folder. A ticked Custom
// row without a folder does not add to it.
std::string space(int targets)
{
    return "At least " + megabytes(targets) + " MB of free disk space is required.";
}

// The percentage is passed in and not worked out from the two sizes, because the two can differ:
// with the one version installed but the shared data folder not made, the page reads 50% beside 1
// of 1 targets' megabytes.
std::string progress(int percent, int installed, int total)
{
    return std::to_string(percent) + "%  Complete (" + megabytes(installed) + "MB of " + megabytes(total) + "MB)";
}

// Gives x, y, width and height as a vector, so that one comparison covers the whole rectangle and
// a failure prints both sets of numbers.
std::vector<int> rect_of(const widget& w)
{
    return qvsdk::ui::testing::rect_of(w.get_rect());
}

}  // namespace

// Building the window is enough to have its theme, pages and layout in place. It is not shown by
// that, which is why the tests can work on it without running its modal loop.
TEST_F(InstallerUITest, StartsThemedOnTheWelcomePage)
{
    install_root root("ui_start");
    root.make_installer_bundle(true, true);
    InstallerUI ui(root.places());
    EXPECT_EQ(headless::platform_of(ui).title, "QV Pelorin for After Effects Installer");
    EXPECT_EQ(rect_of(ui.get_root_widget()), (std::vector<int>{0, 0, 1024, 610}));
    EXPECT_FALSE(headless::platform_of(ui).shown);
    // The count is exact, so an entry added to or taken from the theme needs this number changed
    // with it.
    EXPECT_EQ(theme::plugin_map.size(), 83u);
    EXPECT_EQ(ui.GetCurrentPage(), 0);
    EXPECT_TRUE(page(ui, 0).is_visible(false));
    EXPECT_FALSE(page(ui, 1).is_visible(false));
    EXPECT_FALSE(page(ui, 3).is_visible(false));
    // The install page is tested for not existing rather than for being hidden. Its marks depend
    // on the rows ticked, which are not settled until INSTALL is pressed.
    EXPECT_FALSE(page(ui, 2).is_created());

    // The footer is the strip from y 560 to 610, so buttons 30 high at 570 leave 10 above and
    // below. From left to right, CANCEL ends at 614, BACK runs from 644 to 754, and the main
    // button from 814 to 984, which leaves 40 to the window's edge.
    EXPECT_EQ(rect_of(footer_link(ui)), (std::vector<int>{180, 577, 210, 15}));
    EXPECT_EQ(rect_of(cancel(ui)), (std::vector<int>{504, 570, 110, 30}));
    EXPECT_EQ(rect_of(back(ui)), (std::vector<int>{644, 570, 110, 30}));
    EXPECT_EQ(rect_of(next(ui)), (std::vector<int>{814, 570, 170, 30}));
    EXPECT_EQ(next(ui).get_text(), "I AGREE");
    EXPECT_EQ(cancel(ui).get_text(), "CANCEL");
    EXPECT_FALSE(back(ui).is_enabled());
    EXPECT_TRUE(footer_link(ui).is_visible(false));
    EXPECT_FALSE(header(ui).empty());
    // The welcome page is centred in the content area: 434 wide, 70 in.
    EXPECT_EQ(page(ui, 0).get_rect().x, 450 + 70);
    // The content area runs from 450 to 1024 and is 574 wide; 574 less 434 leaves 140, or 70 on
    // either side.
    EXPECT_EQ(page(ui, 0).get_rect().width, 434);
}

TEST_F(InstallerUITest, RowsComeFromTheVersionsFoundAndTheCustomRow)
{
    // In the second scenario the versions are given newest first and one of them comes from an
    // application instead of the preferences. The rows must still come out by rising slot: 11.0 in
    // slot 4, 13.5 in 7, 16.0 in 11, and Custom in 12 as the last.
    struct scenario {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> preferences;
        std::vector<std::int32_t> slots;
    };
    const scenario scenarios[] = {
        {"ui_rows_none", {}, {12}},
        {"ui_rows_two", {{"16.0", "/Apps/AE X/Plug-ins"}, {"13.5", "/Apps/AE 2015/Plug-ins/"}}, {4, 7, 11, 12}},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        install_root root(s.name);
        root.make_installer_bundle(true, true);
        // The first scenario gets neither an application nor preferences, so the search finds
        // nothing and the Custom row has to appear by itself.
        if (!s.preferences.empty()) {
            root.add_application("AE11", "11.0");
            root.write_preferences(s.preferences);
        }
        InstallerUI ui(root.places());
        std::vector<std::int32_t> slots;
        for (const InstallTarget& row : ui.GetTargets()) {
            slots.push_back(row.slot);
            // Versions that were found start ticked, so pressing on without a change installs them
            // all. Custom starts unticked, since it has no folder yet.
            EXPECT_EQ(row.checked, row.slot != 12);
            EXPECT_EQ(row.plugin_status + row.script_status, 0);
        }
        EXPECT_EQ(slots, s.slots);
        EXPECT_TRUE(ui.GetTargets().back().plugin_dir.native().empty());
        EXPECT_TRUE(ui.GetTargets().back().scripts_dir.native().empty());
        // Row 0 is the application found as 11.0, so the two preference folders are rows 1 and 2.
        // The scripts folder is the neighbour of the plug-in folder: /Apps/AE X/Plug-ins leads to
        // /Apps/AE X/Scripts.
        if (slots.size() == 4) {
            // A trailing separator on the plug-in folder gives the same scripts folder.
            EXPECT_EQ(ui.GetTargets()[1].scripts_dir.to_string(), "/Apps/AE 2015/Scripts");
            EXPECT_EQ(ui.GetTargets()[2].scripts_dir.to_string(), "/Apps/AE X/Scripts");
        }
    }
}

// Reads the drawer's log instead of pixels. The expected lines divide the height of 610 into a
// header of 64, a content area of 496 and a footer of 50, with the picture filling the right side
// from 450 to 1024.
TEST_F(InstallerUITest, DrawsHeaderPicturesAndFooter)
{
    install_root root("ui_draw");
    root.make_installer_bundle(true, true);
    InstallerUI ui(root.places());
    auto& pen = headless::drawer_of(ui);
    pen.log.clear();
    ui.process_draw(&ui.get_root_widget(), {0, 0, 1024, 610});
    strings drawn;
    // The root is drawn first, so its own start_draw line is kept, and the next start_draw marks
    // its first child. Without the test for an empty list the loop would stop at once on the
    // root's line.
    for (const std::string& line : pen.log) {
        if (line.rfind("start_draw", 0) == 0 && !drawn.empty())
            break;  // the root's own drawing ends where its children start
        drawn.push_back(line);
    }
    // The JPEG banner is drawn by the system's decoder only; the test layer
    // reads PNG alone, so its draw is left out here.
    EXPECT_EQ(drawn, (strings{"start_draw BaseWidget 0 0 1024 610", "draw_rect 0 0 1024 64", "draw_image 28 14",
                               "draw_text 764 0 260 64 " + header(ui), "draw_image 450 64 574 496",
                               "draw_rect 0 560 1024 50", "draw_text 28 560 180 50 By installing, you agree to the"}));

    // The sentence leads into the footer's licence link, which is hidden on the versions page. The
    // whole log is searched this time, children included, so the sentence must not come from any
    // widget.
    click(ui, next(ui));
    ASSERT_EQ(ui.GetCurrentPage(), 1);
    pen.log.clear();
    ui.process_draw(&ui.get_root_widget(), {0, 0, 1024, 610});
    for (const std::string& line : pen.log)
        EXPECT_EQ(line.find("By installing, you agree"), std::string::npos) << line;
}

// The main button is a single widget whose caption and action change with the page: I AGREE on the
// welcome and licence pages, INSTALL on the versions page. BACK is enabled on pages 1 and 3 and
// disabled on page 0.
TEST_F(InstallerUITest, PagesFollowTheFooterButtonsAndLinks)
{
    install_root root("ui_pages");
    root.make_installer_bundle(true, true);
    InstallerUI ui(root.places());

    click(ui, next(ui));
    EXPECT_EQ(ui.GetCurrentPage(), 1);
    EXPECT_EQ(next(ui).get_text(), "INSTALL");
    EXPECT_TRUE(back(ui).is_enabled());
    EXPECT_FALSE(footer_link(ui).is_visible(false));
    EXPECT_TRUE(page(ui, 1).is_visible(false));
    EXPECT_FALSE(page(ui, 0).is_visible(false));

    click(ui, back(ui));
    EXPECT_EQ(ui.GetCurrentPage(), 0);
    EXPECT_FALSE(back(ui).is_enabled());

    // Both licence links lead to the licence; BACK and I AGREE lead back.
    for (LinkButton* link : {&footer_link(ui), &welcome_link(ui)}) {
        // Covers the four pairs of link and leaving button. Each round begins and ends on the
        // welcome page, so the order does not matter. I AGREE on the licence goes back to page 0
        // and not on to the versions.
        for (RoundedButton* leave : {&back(ui), &next(ui)}) {
            click(ui, *link);
            EXPECT_EQ(ui.GetCurrentPage(), 3);
            EXPECT_EQ(next(ui).get_text(), "I AGREE");
            EXPECT_TRUE(back(ui).is_enabled());
            EXPECT_TRUE(page(ui, 3).is_visible(false));
            click(ui, *leave);
            EXPECT_EQ(ui.GetCurrentPage(), 0);
            EXPECT_FALSE(back(ui).is_enabled());
            EXPECT_TRUE(page(ui, 0).is_visible(false));
        }
    }
}

// The keyboard: Tab takes the widgets in the order the screen shows them,
// line by line and left to right; Return presses the focused button, or the
// page's main button when no shown button has the focus.
TEST_F(InstallerUITest, TabFollowsTheScreenAndReturnPressesTheMainButton)
{
    // Four versions and Custom make five boxes, enough to fill a second line. That is needed to
    // tell an order by position from the order in which the boxes were made, which starts with
    // Custom.
    install_root root("ui_keyboard");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", std::string("13.0.1"));
    root.write_preferences({{"13.5", "/A/Plug-ins"}, {"13.8", "/B/Plug-ins"}, {"14.0", "/C/Plug-ins"}});
    InstallerUI ui(root.places());
    const auto focused = [&ui] { return ui.get_focused_widget(); };
    // Tab is delivered as a typed character and Return as a key press, so the two helpers send
    // different event types.
    const auto tab = [&ui] { ui.process_event(event_type::key_char, 9); };
    const auto press_return = [&ui] { ui.process_event(event_type::key_down, 13); };

    press_return();  // nothing focused: I AGREE
    ASSERT_EQ(ui.GetCurrentPage(), 1);
    // Two lines of versions, Custom at the end of the first; the browse
    // button is disabled; the footer follows.
    const auto& boxes = version_boxes(ui);
    ASSERT_EQ(boxes.size(), 5u);
    std::vector<const widget*> order;
    // Eight steps are the five boxes and the three footer buttons. The disabled browse button
    // takes no step; if it did, INSTALL would fall off the end of the list.
    for (int i = 0; i < 8; ++i) {
        tab();
        order.push_back(focused());
    }
    // The captions are compared rather than pointers, so a failure shows a readable order. A
    // focused widget that is neither a check box nor a button adds nothing, and the shorter list
    // then fails the comparison.
    std::vector<std::string> seen;
    for (const widget* w : order) {
        if (const auto* box = dynamic_cast<const check_box*>(w))
            seen.push_back(box->get_text());
        else if (const auto* button = dynamic_cast<const generic_button*>(w))
            seen.push_back(button->get_text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"CC2017", "CC2015.3", "Custom", "CC2015", "CC2014", "CANCEL", "BACK",
                                              "INSTALL"}));

    click(ui, back(ui));
    ASSERT_EQ(ui.GetCurrentPage(), 0);
    // The page's licence link comes first; Return presses it, not I AGREE.
    const auto underlined = [](LinkButton& link) {
        return link.get_theme().get_style_value<bool>("button_text_underlined");
    };
    EXPECT_FALSE(underlined(welcome_link(ui)));
    // Tabs until the link is reached instead of counting steps, because the click on BACK may have
    // left the focus anywhere in the order.
    while (focused() != &welcome_link(ui))
        tab();
    // A link's focus shows as its underline.
    EXPECT_TRUE(underlined(welcome_link(ui)));
    press_return();
    ASSERT_EQ(ui.GetCurrentPage(), 3);
    EXPECT_FALSE(underlined(welcome_link(ui)));
    // The link went with its page, and the focus with it: Return presses
    // I AGREE, which leads back.
    EXPECT_FALSE(focused() == &welcome_link(ui));
    // Had the hidden link kept the focus, Return would press it again. Arriving on page 0 shows
    // that the key went to the main button.
    press_return();
    EXPECT_EQ(ui.GetCurrentPage(), 0);
}

TEST_F(InstallerUITest, CancelAsksFirst)
{
    install_root root("ui_cancel");
    root.make_installer_bundle(true, true);
    InstallerUI ui(root.places());
    std::vector<popup_seen> seen;
    // The answers are used in this order by the three presses of CANCEL below. NO and key code 27
    // must both keep the wizard open, and YES must end it.
    answer_later(seen, press("NO"));
    answer_later(seen, key(27));
    answer_later(seen, press("YES"));
    // The steps run inside show_modal, one after another. The checks between the clicks see the
    // wizard still on page 1 after each refusal, and the last click ends the loop.
    headless::platform_of(ui).modal_script.assign({[&] { click(ui, next(ui)); }, [&] { click(ui, cancel(ui)); },
                                                   [&] { EXPECT_EQ(ui.GetCurrentPage(), 1); },
                                                   [&] { click(ui, cancel(ui)); },
                                                   [&] { EXPECT_EQ(ui.GetCurrentPage(), 1); },
                                                   [&] { click(ui, cancel(ui)); }});
    // The result 1 is the code the window ends with once the exit is confirmed. That the script
    // did not run out shows the loop ended through YES and not for lack of further steps.
    EXPECT_EQ(ui.show_modal(false), 1);
    EXPECT_FALSE(headless::platform_of(ui).script_ran_out);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, "Exit Installer");
    EXPECT_EQ(seen[0].message, "Are you sure you want to cancel QV Pelorin for After Effects installation?");
}

TEST_F(InstallerUITest, VersionsPagePlacesRowsAndCountsSpace)
{
    install_root root("ui_versions");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", std::string("13.0.1"));
    root.write_preferences({{"13.5", "/A/Plug-ins"}, {"13.8", "/B/Plug-ins"}, {"14.0", "/C/Plug-ins"}});
    InstallerUI ui(root.places());
    // Rows 6, 7, 8, 9 and Custom; the boxes from the last row to the first.
    const auto& boxes = version_boxes(ui);
    ASSERT_EQ(boxes.size(), 5u);
    strings captions;
    for (const auto& box : boxes)
        captions.push_back(box->get_text());
    EXPECT_EQ(captions, (strings{"Custom", "CC2017", "CC2015.3", "CC2015", "CC2014"}));
    const int y0 = boxes[0]->get_rect().y;
    EXPECT_EQ(rect_of(*boxes[0]), (std::vector<int>{190, y0, 85, 14}));
    EXPECT_EQ(rect_of(*boxes[1]), (std::vector<int>{0, y0, 85, 14}));
    EXPECT_EQ(rect_of(*boxes[2]), (std::vector<int>{95, y0, 85, 14}));
    EXPECT_EQ(rect_of(*boxes[3]), (std::vector<int>{0, y0 + 20, 85, 14}));
    EXPECT_EQ(rect_of(*boxes[4]), (std::vector<int>{95, y0 + 20, 85, 14}));
    // The browse button takes the next column, 190 + 95 = 285. It is 25 high beside boxes of 14,
    // so it starts 5 higher to sit level with them.
    EXPECT_EQ(rect_of(browse(ui)), (std::vector<int>{285, y0 - 5, 110, 25}));
    EXPECT_FALSE(browse(ui).is_enabled());
    // Four versions.
    EXPECT_EQ(required_space(ui).get_text(), space(4));

    click(ui, next(ui));
    // Box 1 is the second from the end, which is target 3 of the five. The space drops from four
    // targets to three at once, without leaving the page.
    click(ui, *boxes[1]);  // CC2017 off
    EXPECT_FALSE(targets(ui)[3].checked);
    EXPECT_EQ(required_space(ui).get_text(), space(3));
    // Custom on without a folder: no figure changes; the browse button wakes.
    click(ui, *boxes[0]);
    EXPECT_TRUE(targets(ui).back().checked);
    EXPECT_TRUE(browse(ui).is_enabled());
    EXPECT_EQ(required_space(ui).get_text(), space(3));
    EXPECT_TRUE(next(ui).is_enabled());
    // Nothing left to install: INSTALL is not offered, and the page says why.
    for (int i : {2, 3, 4})
        click(ui, *boxes[i]);
    EXPECT_EQ(required_space(ui).get_text(),
              "Choose a version of After Effects, or tick Custom and choose a folder, to install.");
    EXPECT_FALSE(next(ui).is_enabled());
    // Pressing the disabled button must neither start an install nor leave the page. Ticking a
    // single version again is then enough to bring INSTALL back.
    click(ui, next(ui));
    EXPECT_EQ(ui.GetCurrentPage(), 1);
    click(ui, *boxes[2]);
    EXPECT_TRUE(next(ui).is_enabled());
}

// The figure is the size of the plug-in bundle the installer carries.
TEST_F(InstallerUITest, TheRequiredSpaceIsThatOfThePluginCarried)
{
    // Adds up the bundle on disk and compares it with the constant the pages use, so a changed
    // plug-in whose size did not reach installer_texts is caught here.
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QV_PLUGIN_BUNDLE)) {
        // A symbolic link to a file also counts as a regular file here, because the check follows
        // the link. Leaving links out keeps a file from being counted once for itself and once for
        // each link to it.
        if (entry.is_regular_file() && !entry.is_symlink())
            bytes += entry.file_size();
    }
    // Guards the comparison below against an empty bundle, where a sum of 0 would match a constant
    // of 0. The divisor further down makes the megabytes units of 1024 * 1024 bytes.
    EXPECT_GT(bytes, 1024u * 1024u);
    EXPECT_EQ(installer_texts::plugin_bytes, bytes);
    EXPECT_FLOAT_EQ(installer_texts::megabytes_per_target, static_cast<float>(bytes / 1048576.0));
}

// Some codes share their wording, such as 20 with 402 and 401 with 403, and differ in the number
// shown, so the number is what tells the causes apart. The last case, 7, has no text of its own
// and gets the general one.
TEST_F(InstallerUITest, ErrorMessagesCarryTheirCodes)
{
    const std::pair<std::int32_t, std::string> cases[] = {
        {20, "Could not load the plugin file from the installer (Error code: 20).\n - The installer file may be corrupt."},
        {300, "Could not decompress the assets files correctly (300).\n - The installer file may be corrupt."},
        {400, "Authorization request was denied (Error code: 400)."},
        {401, "Could not create the plugin file (Error code: 401).\n - Make sure that After Effects is closed\n - Make sure "
              "you have enough disk space.\n - Make sure you have administrative privileges."},
        {402, "Could not load the plugin file from the installer (Error code: 402).\n - The installer file may be corrupt."},
        {403, "Could not create the plugin file (Error code: 403).\n - Make sure that After Effects is closed\n - Make sure "
              "you have enough disk space.\n - Make sure you have administrative privileges."},
        {404, "Could not use the plugin folder (Error code: 404).\n - Choose a folder given by its full path, at most "
              "960 bytes long."},
        {405, "The installation stopped unexpectedly (Error code: 405).\n - Please try again."},
        {406, "The plugin folder does not exist (Error code: 406).\n - Make sure that the folder exists, or choose "
              "another folder."},
        {220, "Could not create assets files (Error code: 220).\n - Make sure you have enough disk space.\n - Make sure "
              "you have administrative privileges."},
        {1000, "Could not find the installer package (Error code: 1000).\n - Please download the installer again."},
        {7, "Unkown error (7)."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(InstallerUI::ErrorMessage(code), text) << code;
}

// One installer at a time: a second one says so and shows no wizard; the
// first holds the lock while its wizard runs.
TEST_F(InstallerUITest, ASecondInstallerSaysAnotherIsRunning)
{
    install_root root("ui_second_installer");
    root.make_installer_bundle(true, true);
    installer::system_places places = root.places();
    // Both installers are built from this one places value, since they can exclude each other only
    // through the same lock file.
    places.instance_lock = file_path(root.path() + "/installer.lock");

    {
        // This object holds the lock until the block ends. The wizard built after the block needs
        // the lock itself, so the scope must close before it runs.
        installer::System running(places);
        ASSERT_TRUE(running.TakeInstallerLock());
        InstallerUI second(places);
        std::vector<popup_seen> seen;
        answer_later(seen, press("OK"));
        EXPECT_EQ(second.Run(), 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Installer already running");
        EXPECT_EQ(seen[0].message, "Another QV Pelorin installer is running on this computer.\n\nPlease let it "
                                   "finish, then start this installer again.");
        // The message was a window of its own. The count of 0 shows that the wizard's own loop was
        // never entered, which matches the 0 that Run returned.
        EXPECT_EQ(headless::platform_of(second).modal_loops, 0);
    }

    InstallerUI first(places);
    bool refused_meanwhile = false;
    // The script goes to the next window that runs modally, which here is the wizard itself and
    // not a popup. The flag starts as false, so the test also fails if the script is never run.
    headless::the_desktop().later_scripts.push_back({[&](window& wizard) {
        installer::System other(places);
        refused_meanwhile = !other.TakeInstallerLock();
        wizard.end_modal(1);
    }});
    EXPECT_EQ(first.Run(), 1);
    EXPECT_TRUE(refused_meanwhile);
}

TEST_F(InstallerUITest, AnInstallEndsInSuccess)
{
    install_root root("ui_install_success");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    root.make_plugin_folder("AE11");
    root.write_preferences({{"14.0", root.make_plugin_folder("AE 2017")}});
    const std::string cs6 = root.path() + "/Applications/AE11/Plug-ins";
    InstallerUI ui(root.places());
    click(ui, next(ui));
    click(ui, next(ui));
    // The worker may already be finished at this point, but the window learns of it when the clock
    // is moved in finish_run. That makes these checks of the running state independent of the
    // worker's speed.
    EXPECT_EQ(ui.GetCurrentPage(), 2);
    EXPECT_FALSE(back(ui).is_enabled());
    EXPECT_FALSE(next(ui).is_enabled());
    EXPECT_EQ(next(ui).get_text(), "INSTALLING...");
    EXPECT_EQ(marks(ui).size(), 2u);

    finish_run(ui);
    EXPECT_TRUE(ui.IsInstallFinished());
    EXPECT_EQ(status_label(ui).get_text(), "QV Pelorin successfully installed.");
    EXPECT_EQ(progress_text(ui).get_text(), progress(100, 2, 2));
    EXPECT_EQ(bar(ui).GetValue(), 1.0f);
    EXPECT_EQ(title_label(ui).get_text(), "Mission Success!");
    EXPECT_EQ(marks(ui)[0]->get_text(), "QV Pelorin for After Effects CS6 installed.");
    EXPECT_EQ(marks(ui)[1]->get_text(), "QV Pelorin for After Effects CC2017 installed.");
    for (const auto& mark : marks(ui)) {
        EXPECT_TRUE(mark->is_visible(false));
        EXPECT_TRUE(mark->get_value());
    }
    // The line for the shared data folder is shown when that folder could not be made; after a
    // success the page lists the versions alone.
    EXPECT_FALSE(data_mark(ui).is_visible(false));
    EXPECT_FALSE(busy_label(ui).is_visible(false));
    EXPECT_TRUE(close_label(ui).is_visible(false));
    EXPECT_EQ(next(ui).get_text(), "FINISH");
    EXPECT_TRUE(next(ui).is_enabled());
    EXPECT_FALSE(back(ui).is_enabled());
    EXPECT_FALSE(cancel(ui).is_enabled());
    EXPECT_TRUE(installer::testing::exists(cs6 + "/Quorvel/QVPelorin.plugin/Contents/MacOS/QVPelorin"));

    // FINISH ends the modal loop with 1, the same code as a confirmed exit.
    headless::platform_of(ui).modal_script.assign({[&] { click(ui, next(ui)); }});
    EXPECT_EQ(ui.show_modal(false), 1);
}

TEST_F(InstallerUITest, RefusedRightsNameTheLastTargetAndEndPartly)
{
    install_root root("ui_install_refused");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    root.write_preferences({{"13.5", root.make_plugin_folder("A")}, {"14.0", root.make_plugin_folder("B")}});
    // The settings must be in force before INSTALL is pressed, because the rights are asked for
    // once at the start of the run, for all targets together.
    qv_stand_in::authorization::settings refuse;
    refuse.root = root.path();
    refuse.answer = -60005;
    qv_stand_in::authorization::configure(refuse);

    InstallerUI ui(root.places());
    std::vector<popup_seen> seen;
    answer_later(seen, press("NO"));
    click(ui, next(ui));
    click(ui, next(ui));
    finish_run(ui);
    // One refusal stands for the three targets, so a single dialog appears. It names CC2017, the
    // last of them, although none was tried.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Failed to install");
    EXPECT_EQ(seen[0].message, "The installation of QV Pelorin for After Effects CC2017 failed!\n\n"
                               "Authorization request was denied (Error code: 400).\n\n"
                               "Please contact support if you continue to have trouble.\n\nDo you want to retry?");
    EXPECT_EQ(status_label(ui).get_text(), "Some components of QV Pelorin not correctly installed.");
    EXPECT_TRUE(ui.IsInstallFinished());
    EXPECT_EQ(next(ui).get_text(), "FINISH");
    // The refusal is written to each ticked row. The unticked Custom row keeps 0, the status of a
    // row that took no part.
    for (const InstallTarget& row : ui.GetTargets())
        EXPECT_EQ(row.plugin_status, row.checked ? 400 : 0);
    for (const auto& mark : marks(ui)) {
        EXPECT_TRUE(mark->is_visible(false));
        EXPECT_FALSE(mark->get_value());
        // The ending " not installed." is 15 characters long with its leading space, so the check
        // holds for any version name in front of it.
        EXPECT_EQ(mark->get_text().substr(mark->get_text().size() - 15), " not installed.");
    }
    EXPECT_NE(title_label(ui).get_text(), "Mission Success!");
    // Nothing was installed, and the bar says so.
    EXPECT_EQ(progress_text(ui).get_text(), progress(0, 0, 3));
    EXPECT_EQ(bar(ui).GetValue(), 0.0f);
}

// Without a version found, or with only an empty Custom row ticked, there is
// nothing to install: INSTALL is not offered and the page says why.
TEST_F(InstallerUITest, NothingChosenOffersNoInstall)
{
    install_root root("ui_nothing_chosen");
    root.make_installer_bundle(true, true);
    InstallerUI ui(root.places());
    click(ui, next(ui));
    ASSERT_EQ(ui.GetCurrentPage(), 1);
    const std::string why = "Choose a version of After Effects, or tick Custom and choose a folder, to install.";
    EXPECT_EQ(required_space(ui).get_text(), why);
    EXPECT_FALSE(next(ui).is_enabled());
    // With no version found, Custom is the only row and so the first box.
    click(ui, *version_boxes(ui)[0]);  // Custom, without a folder
    EXPECT_TRUE(targets(ui).back().checked);
    EXPECT_EQ(required_space(ui).get_text(), why);
    EXPECT_FALSE(next(ui).is_enabled());
    click(ui, next(ui));
    EXPECT_EQ(ui.GetCurrentPage(), 1);
    // The page alone would not prove that nothing started. The run not being done and the empty
    // list of authorization calls show that no worker was set off behind it.
    EXPECT_FALSE(ui.GetSystem().IsDone());
    EXPECT_TRUE(qv_stand_in::authorization::calls().empty());

    // BACK and on again: still nothing offered; the welcome page's button works.
    click(ui, back(ui));
    // Whether the main button is enabled is worked out for the page being shown. The state from
    // the versions page must not carry over to the welcome page, nor the other way round.
    EXPECT_TRUE(next(ui).is_enabled());
    click(ui, next(ui));
    EXPECT_FALSE(next(ui).is_enabled());
}

// A run that fails on the second of three targets shows one third done, each
// target's result (the third, never reached, not installed) and no success.
TEST_F(InstallerUITest, AFailureShowsWhatWasInstalled)
{
    install_root root("ui_install_partly");
    const std::string b = three_versions(root);
    // A plain file now stands where the installer needs a folder of that name, so the copy into
    // CC2015 fails while the folders before and after it are usable.
    installer::testing::write_file(b + "/Quorvel", "in the way");

    InstallerUI ui(root.places());
    std::vector<popup_seen> seen;
    answer_later(seen, press("NO"));
    click(ui, next(ui));
    click(ui, next(ui));
    finish_run(ui);
    ASSERT_EQ(seen.size(), 1u);
    // The label shows whole percent, 33 for one of three, while the bar holds the fraction itself,
    // so the two are compared in different ways.
    EXPECT_EQ(progress_text(ui).get_text(), progress(33, 1, 3));
    EXPECT_FLOAT_EQ(bar(ui).GetValue(), 1.0f / 3.0f);
    EXPECT_EQ(status_label(ui).get_text(), "Some components of QV Pelorin not correctly installed.");
    EXPECT_NE(title_label(ui).get_text(), "Mission Success!");
    strings lines;
    for (const auto& mark : marks(ui)) {
        EXPECT_TRUE(mark->is_visible(false));
        lines.push_back(mark->get_text() + (mark->get_value() ? " [x]" : " [ ]"));
    }
    EXPECT_EQ(lines, (strings{"QV Pelorin for After Effects CS6 installed. [x]",
                              "QV Pelorin for After Effects CC2015 not installed. [ ]",
                              "QV Pelorin for After Effects CC2017 not installed. [ ]"}));
}

// Every plug-in in place but the shared data folder not made (its commands
// did not start): a failure with its own text, never the success page.
TEST_F(InstallerUITest, ASharedDataFolderNotMadeIsNoSuccess)
{
    install_root root("ui_install_no_data");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    root.make_plugin_folder("AE11");
    installer::system_places places = root.places();
    // Replacing this one location leaves the version's own folder usable, so the run fails at its
    // last step, after the plug-in has been copied.
    places.common_data_folder = [] { return file_path("/outside-the-root/Application Support"); };

    InstallerUI ui(places);
    std::vector<popup_seen> seen;
    answer_later(seen, press("NO"));
    click(ui, next(ui));
    click(ui, next(ui));
    finish_run(ui);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "The installation of the shared data folder of QV Pelorin failed!\n\n"
                               "Could not create assets files (Error code: 220).\n - Make sure you have enough disk "
                               "space.\n - Make sure you have administrative privileges.\n\n"
                               "Please contact support if you continue to have trouble.\n\nDo you want to retry?");
    EXPECT_EQ(status_label(ui).get_text(), "Some components of QV Pelorin not correctly installed.");
    EXPECT_NE(title_label(ui).get_text(), "Mission Success!");
    // The folder is a step of its own: the one version and the folder, half
    // done; its line shows below the version's, the close label below it.
    EXPECT_EQ(progress_text(ui).get_text(), progress(50, 1, 1));
    EXPECT_FLOAT_EQ(bar(ui).GetValue(), 0.5f);
    // The version keeps its mark although the run failed: what the user already has is shown as
    // installed. In runs where a version fails, one of three reads 33%, so the data folder joins
    // the count of steps here but not there.
    EXPECT_EQ(marks(ui)[0]->get_text(), "QV Pelorin for After Effects CS6 installed.");
    EXPECT_TRUE(marks(ui)[0]->get_value());
    EXPECT_TRUE(data_mark(ui).is_visible(false));
    EXPECT_EQ(data_mark(ui).get_text(), "QV Pelorin shared data folder not made.");
    EXPECT_FALSE(data_mark(ui).get_value());
    const int mark_bottom = data_mark(ui).get_rect().y + data_mark(ui).get_rect().height;
    // Lines on this page are 25 apart, and the data folder's line takes the next place as if it
    // were one more version. The last check makes sure that the label pushed down by it still fits
    // on the page.
    EXPECT_EQ(data_mark(ui).get_rect().y, marks(ui).back()->get_rect().y + 25);
    EXPECT_GE(close_label(ui).get_rect().y, mark_bottom + 20);
    EXPECT_LE(close_label(ui).get_rect().y + close_label(ui).get_rect().height, page(ui, 2).get_rect().height);
}

// CANCEL, or the close control, while an install runs: the window stays and
// says the install is stopping; the install ends after its current target and
// the last page shows what was installed.
TEST_F(InstallerUITest, CancelDuringAnInstallStopsAfterTheCurrentTarget)
{
    install_root root("ui_install_cancel");
    const std::string b = three_versions(root);
    InstallerUI ui(root.places());
    const std::string gate = start_held_install(ui, root, false);
    std::vector<popup_seen> seen;
    answer_later(seen, press("NO"));
    // After NO the call returns true and the install goes on untouched. The second question, from
    // CANCEL, is answered with YES and asks for the stop.
    EXPECT_TRUE(ui.check_close());  // the close control asks first
    answer_later(seen, press("YES"));
    click(ui, cancel(ui));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Exit Installer");
    EXPECT_EQ(seen[1].title, "Exit Installer");
    // Closing now would leave the worker without its window, so the loop gets no end code. The
    // stopping texts appear at once, while the first copy is still held, and CANCEL is disabled so
    // that the question is not asked twice.
    EXPECT_EQ(ui.get_modal_code(), 0) << "the window stays";
    EXPECT_EQ(ui.GetCurrentPage(), 2);
    EXPECT_EQ(status_label(ui).get_text(), "Stopping the installation after the current folder, please wait...");
    EXPECT_EQ(busy_label(ui).get_text(), "Stopping...");
    EXPECT_FALSE(cancel(ui).is_enabled());
    EXPECT_FALSE(ui.IsInstallFinished());

    // Lets the held copy finish. CS6 is completed, and the stop is seen before CC2015 begins,
    // which is why no folder is made in it and why one of three counts as installed.
    installer::testing::write_file(gate, "");
    finish_run(ui);
    EXPECT_EQ(seen.size(), 2u) << "no failure dialog";
    EXPECT_TRUE(ui.IsInstallFinished());
    EXPECT_EQ(status_label(ui).get_text(), "The installation was stopped. 1 of 3 installed.");
    EXPECT_EQ(progress_text(ui).get_text(), progress(33, 1, 3));
    EXPECT_NE(title_label(ui).get_text(), "Mission Success!");
    EXPECT_EQ(marks(ui)[0]->get_text(), "QV Pelorin for After Effects CS6 installed.");
    EXPECT_EQ(marks(ui)[1]->get_text(), "QV Pelorin for After Effects CC2015 not installed.");
    EXPECT_EQ(marks(ui)[2]->get_text(), "QV Pelorin for After Effects CC2017 not installed.");
    EXPECT_FALSE(installer::testing::exists(b + "/Quorvel"));
    EXPECT_EQ(next(ui).get_text(), "FINISH");
    EXPECT_TRUE(next(ui).is_enabled());
    headless::platform_of(ui).modal_script.assign({[&] { click(ui, next(ui)); }});
    EXPECT_EQ(ui.show_modal(false), 1);
}

// A stop that comes while the last chosen target is installed has nothing
// left to stop: the target and the shared data folder are made, and the page
// tells the success it is.
TEST_F(InstallerUITest, AStopDuringTheLastTargetEndsInSuccess)
{
    install_root root("ui_install_stop_last");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    const std::string only = root.make_plugin_folder("AE11");
    InstallerUI ui(root.places());
    const std::string gate = start_held_install(ui, root, false);
    std::vector<popup_seen> seen;
    // With a single target ticked, the held copy is the last one. The page still announces the
    // stop, as in a longer run, and the outcome is decided when the copy ends.
    answer_later(seen, press("YES"));
    click(ui, cancel(ui));
    ASSERT_EQ(status_label(ui).get_text(), "Stopping the installation after the current folder, please wait...");
    installer::testing::write_file(gate, "");
    finish_run(ui);
    EXPECT_EQ(seen.size(), 1u) << "no failure dialog";
    EXPECT_TRUE(installer::testing::exists(only + "/Quorvel/QVPelorin.plugin/Contents/MacOS/QVPelorin"));
    // The shared data folder is made after the targets, so its presence shows that the stop did
    // not cut the run short before its final step.
    EXPECT_TRUE(installer::testing::exists(root.data_root() + "/Quorvel"));
    EXPECT_EQ(status_label(ui).get_text(), "QV Pelorin successfully installed.");
    EXPECT_EQ(title_label(ui).get_text(), "Mission Success!");
    EXPECT_EQ(progress_text(ui).get_text(), progress(100, 1, 1));
    EXPECT_FALSE(data_mark(ui).is_visible(false));
}

// A copy that fails while the install is stopping: the failure is told (no
// retry offered, since the user asked to stop) and the page says stopped.
TEST_F(InstallerUITest, AFailureWhileStoppingIsTold)
{
    install_root root("ui_install_stop_fails");
    three_versions(root);
    InstallerUI ui(root.places());
    // The copies are held and fail once they are let go, so the failure falls after the stop was
    // requested.
    const std::string gate = start_held_install(ui, root, true);
    std::vector<popup_seen> seen;
    answer_later(seen, press("YES"));
    // The button pressed here is part of the check: a dialog with YES and NO would have no OK to
    // press. The message likewise ends without the question about a retry.
    answer_later(seen, press("OK"));
    click(ui, cancel(ui));
    installer::testing::write_file(gate, "");
    finish_run(ui);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Failed to install");
    EXPECT_EQ(seen[1].message, "The installation of QV Pelorin for After Effects CS6 failed!\n\n"
                               "Could not create the plugin file (Error code: 403).\n - Make sure that After Effects "
                               "is closed\n - Make sure you have enough disk space.\n - Make sure you have "
                               "administrative privileges.\n\nPlease contact support if you continue to have trouble.");
    EXPECT_TRUE(ui.IsInstallFinished());
    // The stop decides the wording of this line even though a target failed. The failure is still
    // kept in the row's status, 403, and in its mark.
    EXPECT_EQ(status_label(ui).get_text(), "The installation was stopped. 0 of 3 installed.");
    EXPECT_EQ(marks(ui)[0]->get_text(), "QV Pelorin for After Effects CS6 not installed.");
    EXPECT_EQ(targets(ui)[0].plugin_status, 403);
    EXPECT_EQ(next(ui).get_text(), "FINISH");
}

TEST_F(InstallerUITest, ARetryTriesOnlyWhatIsNotInstalled)
{
    install_root root("ui_install_retry");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    const std::string a = root.make_plugin_folder("AE11");
    const std::string b = root.make_plugin_folder("B");
    const std::string c = root.make_plugin_folder("C");
    root.write_preferences({{"13.5", b}, {"14.0", c}});
    // The second folder cannot take the bundle until the retry.
    installer::testing::write_file(b + "/Quorvel", "in the way");

    InstallerUI ui(root.places());
    std::vector<popup_seen> seen;
    // The obstacle is removed before YES is pressed, because the retry starts from within that
    // press. The other way round, the worker could reach the folder while the file is still there.
    answer_later(seen, [&](window& popup) {
        std::remove((b + "/Quorvel").c_str());
        press("YES")(popup);
    });
    click(ui, next(ui));
    click(ui, next(ui));
    // This first wait covers the failed attempt and the dialog. When it returns, the retry has
    // been started by the answer, so a second finish_run is needed to see it through.
    finish_run(ui);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].message.find("CC2015 failed!\n\nCould not create the plugin file (Error code: 403)."),
              std::string::npos)
        << seen[0].message;
    EXPECT_FALSE(ui.IsInstallFinished());
    // The first row keeps its mark while the others are tried again.
    EXPECT_EQ(marks(ui)[0]->get_text(), "QV Pelorin for After Effects CS6 installed.");
    EXPECT_EQ(targets(ui)[1].plugin_status, 403);

    finish_run(ui);
    EXPECT_TRUE(ui.IsInstallFinished());
    EXPECT_EQ(status_label(ui).get_text(), "QV Pelorin successfully installed.");
    // After a success the ticked rows read 2. The first row got there in the first attempt and the
    // other two in the second; Custom stays at 0.
    for (const InstallTarget& row : ui.GetTargets())
        EXPECT_EQ(row.plugin_status, row.checked ? 2 : 0);
    // Rights were asked once per attempt; the retry did not copy the first again.
    int asked = 0;
    // The comparisons add 0 or 1 per recorded call. The later fields are looked at once the
    // earlier ones match, so records of other kinds are not read beyond their first entry. The
    // destination is tested for beginning with the first folder's path.
    int copies_into_a = 0;
    for (const auto& call : qv_stand_in::authorization::calls()) {
        asked += call[0] == "copy_rights";
        copies_into_a += call[0] == "execute" && call[1] == "/usr/bin/ditto" && call[3].rfind(a, 0) == 0;
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(copies_into_a, 1);
    EXPECT_EQ(progress_text(ui).get_text(), progress(100, 3, 3));
}

TEST_F(InstallerUITest, AnEmptyCustomRowIsNeitherCountedNorInstalled)
{
    install_root root("ui_install_custom");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    root.make_plugin_folder("AE11");
    InstallerUI ui(root.places());
    click(ui, next(ui));
    // Ticks Custom but chooses no folder. The one version found keeps INSTALL available, so the
    // row goes into the run empty, gets a hidden mark and is left out of the total of one.
    click(ui, *version_boxes(ui)[0]);
    click(ui, next(ui));
    finish_run(ui);
    EXPECT_EQ(targets(ui).back().plugin_status, 0);
    EXPECT_EQ(marks(ui).size(), 2u);
    EXPECT_FALSE(marks(ui)[1]->is_visible(false));
    EXPECT_EQ(progress_text(ui).get_text(), progress(100, 1, 1));
    EXPECT_EQ(title_label(ui).get_text(), "Mission Success!");
    EXPECT_EQ(status_label(ui).get_text(), "QV Pelorin successfully installed.");
}

TEST_F(InstallerUITest, DestroyingTheWindowWaitsForTheInstall)
{
    install_root root("ui_install_destroy");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    const std::string target = root.make_plugin_folder("AE11") + "/Quorvel/QVPelorin.plugin";
    {
        // Leaving this block destroys the window right after INSTALL, with the worker most likely
        // still at work. Were the worker not waited for, it would go on using members that are
        // gone.
        InstallerUI ui(root.places());
        click(ui, next(ui));
        click(ui, next(ui));
    }
    // As many entries in the copy as in its source means the copy was not cut off halfway. No open
    // reference means the authorization was given back as well.
    EXPECT_EQ(installer::testing::tree_of(target).size(), installer::testing::tree_of(root.plugin_source()).size());
    EXPECT_EQ(qv_stand_in::authorization::open_references(), 0);
}

TEST_F(InstallerUITest, AFailedSearchIsShownAndTheWizardGoesOn)
{
    install_root root("ui_search_fails");
    root.make_installer_bundle(true, true);
    root.add_application("AE12", "12.0");
    // The 4200 characters make a path too long for the search to accept. The search fails as a
    // whole: AE12, added just before, gets no row either, and Custom alone remains.
    root.register_application(root.path() + "/" + std::string(4200, 'x'));
    InstallerUI ui(root.places());
    ASSERT_EQ(ui.GetTargets().size(), 1u);
    std::vector<popup_seen> seen;
    // The failure happens while the window is being built but is told when the welcome page is
    // left, so there is time to queue the answer here.
    answer_later(seen, press("OK"));
    click(ui, next(ui));
    EXPECT_EQ(ui.GetCurrentPage(), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].message.find("is longer than"), std::string::npos) << seen[0].message;
    // Shown once only.
    click(ui, back(ui));
    click(ui, next(ui));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(InstallerUITest, TheLicenceOffersCopyOnTheSecondaryButton)
{
    install_root root("ui_license_copy");
    root.make_installer_bundle(true, true);
    InstallerUI ui(root.places());
    click(ui, footer_link(ui));
    ASSERT_EQ(ui.GetCurrentPage(), 3);
    headless::desktop& d = headless::the_desktop();
    // TearDown does not touch the clipboard, so text left by an earlier test could pass for a copy
    // made here.
    d.clipboard.clear();
    const _vec2<int> at = license(ui).calc_absolute_pos();
    // Sends a full move, press and release over the licence text, 40 pixels in from its corner.
    // The number is the button: 0 the primary one, 2 the secondary.
    const auto release = [&](std::uint64_t button) {
        headless::set_pointer(ui, {at.x + 40, at.y + 40});
        ui.process_event(event_type::mouse_move, 0);
        ui.process_event(event_type::mouse_down, button);
        ui.process_event(event_type::mouse_up, button);
    };

    release(0);  // the primary button: no menu
    EXPECT_TRUE(d.menus_shown.empty());
    // A pick of -1 closes the menu without a choice, and 1 is the id of Copy. The clipboard must
    // stay empty in the first case.
    d.menu_picks = {-1};
    release(2);  // dismissed: nothing copied
    ASSERT_EQ(d.menus_shown.size(), 1u);
    EXPECT_TRUE(d.menus_shown[0].screen);
    ASSERT_EQ(d.menus_shown[0].items.size(), 1u);
    EXPECT_EQ(d.menus_shown[0].items[0].id, 1u);
    EXPECT_EQ(d.menus_shown[0].items[0].text, "Copy");
    EXPECT_EQ(d.clipboard, "");

    d.menu_picks = {1};
    release(2);
    // The whole licence is copied, without a selection being made first. The search for an opening
    // angle bracket shows that no markup comes along with the text.
    EXPECT_EQ(d.clipboard, license(ui).get_text());
    EXPECT_NE(d.clipboard.find("QUORVEL SOFTWARE LICENSE AGREEMENT"), std::string::npos);
    EXPECT_EQ(d.clipboard.find('<'), std::string::npos);
}

TEST_F(InstallerUITest, TheCustomFolderIsChosenByHand)
{
    install_root root("ui_custom_folder");
    root.make_installer_bundle(true, true);
    root.add_application("AE11", "11.0");
    root.make_plugin_folder("AE11");
    const std::string picked = root.make_plugin_folder("Picked");
    InstallerUI ui(root.places());
    click(ui, next(ui));
    click(ui, *version_boxes(ui)[0]);
    ASSERT_TRUE(browse(ui).is_enabled());
    headless::desktop& d = headless::the_desktop();

    // Cancelled, then failing: the row stays empty; the failure is shown.
    d.folder_answers = {std::nullopt};
    click(ui, browse(ui));
    ASSERT_EQ(d.folders_asked.size(), 1u);
    EXPECT_EQ(d.folders_asked[0].title, "Custom Folder");
    std::vector<popup_seen> seen;
    answer_later(seen, press("OK"));
    // The flag is set around a single click, since it makes every folder dialog fail while it is
    // on. The error must reach the user as a popup and leave the row as it was.
    d.folder_dialog_fails = true;
    click(ui, browse(ui));
    d.folder_dialog_fails = false;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].message.find("unable to show the folder dialog"), std::string::npos) << seen[0].message;
    EXPECT_TRUE(targets(ui).back().plugin_dir.native().empty());
    // Custom is ticked but has no folder, so CS6 is the one target counted. Choosing the folder
    // below raises the count to two without another tick.
    EXPECT_EQ(required_space(ui).get_text(), space(1));

    d.folder_answers = {picked};
    click(ui, browse(ui));
    EXPECT_EQ(targets(ui).back().plugin_dir.to_string(), picked);
    EXPECT_EQ(required_space(ui).get_text(), space(2));

    // Carries the chosen folder through a real run, to show that the row filled by hand is
    // installed like the versions that were found.
    click(ui, next(ui));
    finish_run(ui);
    EXPECT_EQ(status_label(ui).get_text(), "QV Pelorin successfully installed.");
    EXPECT_TRUE(installer::testing::exists(picked + "/Quorvel/QVPelorin.plugin/Contents/MacOS/QVPelorin"));
}
