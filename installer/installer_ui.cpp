/*
 * Sets up the installer's window, moves between its pages and paints the frame around them.
 * Construction does the building: window, theme, targets, pages, footer buttons, then the welcome
 * page. Run takes the installer lock and enters the modal loop. Clicks arrive in ButtonClicked,
 * which goes on through SetPage, asks through ConfirmCancel or ends the loop. Entering the
 * installing page starts the install, and while it runs, closing the window asks the same question
 * as the cancel button.
 */
#include "installer_ui.h"

#include <exception>

#include "installer_texts.h"
#include "installer_theme.h"
#include "notification_popup.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/message_popup.h"
#include "qvsdk/ui/widgets/widget_style.h"
#include "qvsdk/utils/scope_guard.h"

using namespace qvsdk;
using namespace qvsdk::ui;

namespace {

struct frame_sizes {
    int header;
    int footer;
    _vec2<int> banner;
};

frame_sizes read_frame(const theme& t)
{
    return {t.get_style_value<std::int32_t>("header_size"), t.get_style_value<std::int32_t>("footer_size"),
            t.get_style_value<_vec2<int>>("banner_size")};
}

void clear_button_look(theme& t)
{
    for (style_key key : {style_key("button_color_normal"), style_key("button_color_hover"),
                          style_key("button_border_color_normal"), style_key("button_border_color_hover"),
                          style_key("button_border_color_focus")})
        t.set_style_value(key, vec4{0, 0, 0, 0});
}


}  // namespace

InstallerUI::InstallerUI() : InstallerUI(installer::system_places::real()) {}

InstallerUI::InstallerUI(installer::system_places places)
    : system(std::move(places)),
      custom_browse_button(false),
      versions_rows_panel(static_cast<flow_type>(0), false, true, false, true),
      license_scroll_bar(static_cast<scroll_type>(0), false)
{
    Build();
}

void InstallerUI::Build()
{
    // The order below matters: the theme must be in place before the pages, which take their
    // geometry from it, and LoadTargets must fill targets before CreateVersionsPage makes a check
    // box for each row. CreateInstallingPage is left to SetPage, because its marks depend on the
    // ticks.
    create(installer_texts::window_title, {600, 200, 1024, 610}, 0);
    SetupTheme();
    widget& root = get_root_widget();
    event_manager& events = event_manager::instance();
    events.add_event(&root, this, event_type::draw, [this](const event_info&) { Draw(); });

    LoadTargets();
    CreateWelcomePage();
    CreateVersionsPage();
    CreateLicensePage();

    const int w = root.get_rect().width;
    const int h = root.get_rect().height;
    const int footer = root.get_theme().get_style_value<std::int32_t>("footer_size");
    const auto clicked = [this](const event_info& info) { ButtonClicked(info); };
    // The window's close control: while an install runs it asks as CANCEL
    // does; otherwise the window closes.
    events.add_event(this, this, event_type::close, [this](const event_info&) {
        if (IsInstalling()) {
            // With a stop already under way, a further close request is ignored.
            if (!stopping)
                ConfirmCancel();
        } else {
            end_modal(0);
        }
    });

    // Return with nothing focused presses the page's main button.
    ReturnPressesNext(root);

    footer_license_link.create(root, {180, h - footer + (footer - 15) / 2, 210, 15});
    theme& link_theme = footer_license_link.get_theme();
    link_theme.link("button_font_name", "footer_text_font_name");
    link_theme.link("button_font_size", "footer_text_font_size");
    link_theme.link("button_font_color", "title_font_color");
    link_theme.set_style_value("button_font_weight", font_weight::light);
    link_theme.set_style_value("button_font_alignment", text_align::left);
    clear_button_look(link_theme);
    footer_license_link.set_text(installer_texts::license_link);
    footer_license_link.show(true);
    events.add_event(&footer_license_link, this, event_type::clicked, clicked);

    // Centres the 30 high buttons in the footer: with h 610 and footer 50, y is 570.
    const int y = h - footer + (footer - 30) / 2;
    struct footer_button {
        RoundedButton& button;
        ivec4 rect;
        const char* text;
    };
    for (const footer_button& b : {footer_button{cancel_button, {w - 520, y, 110, 30}, "CANCEL"},
                                   footer_button{back_button, {w - 380, y, 110, 30}, "BACK"},
                                   footer_button{next_button, {w - 210, y, 170, 30}, "NEXT"}}) {
        b.button.create(root, b.rect);
        b.button.set_text(b.text);
        LinkRoundedButtonTheme(b.button, &b.button == &next_button);
        b.button.show(true);
        events.add_event(&b.button, this, event_type::clicked, clicked);
    }

    SetPage(welcome_page);
    center_window();
    header_text = "QV Pelorin 1.0.0 for After Effects \xC2\xB7 Quorvel Software";
}

InstallerUI::~InstallerUI()
{
    // Destroying a joinable std::thread calls std::terminate, so the join comes first; it blocks
    // until the thread's function has returned.
    if (install_thread.joinable())
        install_thread.join();
}

std::int32_t InstallerUI::Run()
{
    // Without the lock the window is shown only to carry the message, and 0 is returned without
    // entering the modal loop. Otherwise the result is what end_modal was given: 0 from the close
    // control, 1 after a finished install, or the answer from ConfirmCancel.
    if (!system.TakeInstallerLock()) {
        show(true);
        ShowError(installer_texts::another_installer_title, installer_texts::another_installer_message);
        return 0;
    }
    return show_modal(false);
}

void InstallerUI::SetupTheme()
{
    theme::plugin_map = BuildInstallerTheme();
}

void InstallerUI::Draw()
{
    drawer* d = get_drawer();
    if (d == nullptr)
        return;
    const widget& root = get_root_widget();
    const theme& t = root.get_theme();
    const frame_sizes f = read_frame(t);
    const int w = root.get_rect().width;
    const int h = root.get_rect().height;

    d->set_brush_color(t.get_style_value<vec4>("main_back_color"));
    d->draw_rect({0, 0, w, f.header});
    // Pictures are loaded on first use and kept. A failed load is tried again on the next draw,
    // and logo_size is set only after a success.
    if (!logo_bitmap.is_loaded() && logo_bitmap.load_image(t.get_style_value<image_stream>("logo_image")))
        logo_size = logo_bitmap.get_size();
    d->draw_image(_vec2<int>{28, (f.header - logo_size.y) / 2}, logo_bitmap);

    d->set_text_font(t.get_style_value<std::string>("header_text_font_name"),
                     t.get_style_value<float>("header_text_font_size"), font_weight::normal, font_style::italic, false,
                     draw_aliasing::aliased);
    d->set_text_color(t.get_style_value<vec4>("header_text_font_color"));
    d->set_text_format(text_align::left, text_valign::center);
    d->draw_text({w - 260, 0, 260, f.header}, header_text);

    if (!banner_bitmap.is_loaded())
        banner_bitmap.load_image(t.get_style_value<image_stream>("banner_image"));
    d->draw_image(ivec4{0, f.header, f.banner.x, f.banner.y}, banner_bitmap, true);
    if (!background_bitmap.is_loaded())
        background_bitmap.load_image(t.get_style_value<image_stream>("background_image"));
    d->draw_image(ivec4{f.banner.x, f.header, w - f.banner.x, h - f.header - f.footer}, background_bitmap, true);

    // Must follow the banner: at y 64 with height 500 that reaches 564, while the footer of a 610
    // high root starts at 560, so this bar covers the last 4 rows.
    d->set_brush_color(t.get_style_value<vec4>("main_back_color"));
    d->draw_rect({0, h - f.footer, w, f.footer});
    // footer_license_link completes this sentence, and SetPage shows that link on the welcome page
    // only.
    if (current_page == welcome_page) {
        d->set_text_font(t.get_style_value<std::string>("footer_text_font_name"),
                         t.get_style_value<float>("footer_text_font_size"), font_weight::normal, font_style::normal,
                         false, draw_aliasing::aliased);
        d->set_text_color(t.get_style_value<vec4>("footer_text_font_color"));
        d->set_text_format(text_align::left, text_valign::center);
        d->draw_text({28, h - f.footer, 180, f.footer}, "By installing, you agree to the");
    }
}

void InstallerUI::LoadTargets()
{
    // One empty path per version slot. If FindPluginFolders throws, the assignment does not happen
    // and these stay empty, so only the custom row is offered; the reason waits in discovery_error
    // for the versions page.
    std::vector<file_path> found(installer::version_slot_count);
    try {
        found = system.FindPluginFolders();
    } catch (const std::exception& error) {
        discovery_error = error.what();
    }
    targets.clear();
    // The index in found is the version's slot and is kept in the row, because empty slots are
    // skipped: folders in slots 0 and 2 give targets[0] and targets[1] with slots 0 and 2. The
    // slot, not the position in targets, indexes system.version_names.
    for (std::size_t slot = 0; slot < found.size() && slot < installer::version_slot_count; ++slot) {
        if (found[slot].native().empty())
            continue;
        file_path scripts("Scripts");
        scripts.fix_separator();
        targets.push_back({static_cast<std::int32_t>(slot), found[slot], found[slot].stem().append(scripts), true, 0, 0});
    }
    // Must be present and last: VersionsPageEvent finds the custom row with targets.back().
    targets.push_back({static_cast<std::int32_t>(installer::custom_slot), file_path(), file_path(), false, 0, 0});
}

void InstallerUI::SetPage(std::int32_t page)
{
    switch (page) {
    case welcome_page:
        back_button.show(true);
        back_button.enable(false);
        cancel_button.show(true);
        cancel_button.enable(true);
        cancel_button.set_text("CANCEL");
        next_button.set_text("I AGREE");
        next_button.enable(true);
        footer_license_link.show(true);
        footer_license_link.enable(true);
        break;
    case installing_page:
        CreateInstallingPage();
        back_button.enable(false);
        cancel_button.set_text("CANCEL");
        next_button.enable(false);
        next_button.set_text("INSTALL");
        footer_license_link.show(false);
        footer_license_link.enable(false);
        break;
    case license_page:
        back_button.show(true);
        back_button.enable(true);
        cancel_button.show(true);
        cancel_button.enable(true);
        cancel_button.set_text("CANCEL");
        next_button.set_text("I AGREE");
        next_button.enable(true);
        footer_license_link.show(false);
        footer_license_link.enable(false);
        break;
    default:
        back_button.show(true);
        back_button.enable(true);
        cancel_button.show(true);
        cancel_button.enable(true);
        cancel_button.set_text("CANCEL");
        next_button.set_text("INSTALL");
        next_button.enable(AnythingChosen());
        footer_license_link.show(false);
        footer_license_link.enable(false);
        break;
    }
    get_root_widget().update(false);
    // The range checks let a number outside the four pages pass without touching the array, for
    // the old page as for the new one.
    if (current_page >= 0 && current_page < 4)
        pages[current_page].show(false);
    if (page >= 0 && page < 4)
        pages[page].show(true);
    // previous_page is where the license page returns to. current_page must change before the
    // calls below, as UpdateRequiredSpace sets the next button only if the versions page is
    // already current.
    previous_page = current_page;
    current_page = page;
    // The focus does not stay on a widget of the page that went: Return or
    // Space would press it unseen.
    if (const widget* focused = get_focused_widget(); focused != nullptr && !focused->is_visible(true))
        set_focus(&get_root_widget(), focus_cause::program);
    if (page == versions_page && !AnythingChosen())
        UpdateRequiredSpace();

    if (page == installing_page)
        StartInstall();
    if (page == versions_page && !discovery_error.empty()) {
        // Copied and cleared before the modal message, so the reason is shown once even if the
        // page is entered again.
        const std::string reason = discovery_error;
        discovery_error.clear();
        ShowError("After Effects not found", "The installed versions of After Effects could not be listed.\n\n" +
                                                  reason + "\n\nYou can still choose a folder yourself.");
    }
}

void InstallerUI::ButtonClicked(const event_info& info)
{
    if (info.state != event_state::after)
        return;
    const event_object* sender = info.sender;
    // On the license page both buttons, I AGREE included, just return to the page it was opened
    // from. This test must come before the general ones, which would step by page number.
    if (current_page == license_page && (sender == &back_button || sender == &next_button)) {
        SetPage(previous_page);
        return;
    }
    if (sender == &footer_license_link || sender == &welcome_license_link)
        SetPage(license_page);
    else if (sender == &back_button)
        SetPage(current_page - 1);
    else if (sender == &next_button) {
        // Once install_finished is set, the same button closes the installer with result 1. Until
        // then it steps to the next page number, which relies on welcome, versions and installing
        // being numbered in a row; leaving the versions page also needs something chosen.
        if (install_finished)
            end_modal(1);
        else if (current_page != versions_page || AnythingChosen())
            SetPage(current_page + 1);
    } else if (sender == &cancel_button)
        ConfirmCancel();
}

void InstallerUI::ReturnPressesNext(widget& target)
{
    // Told only while the widget has the focus; a focused button takes
    // Return as its own press instead.
    event_manager::instance().add_event(&target, this, event_type::key_down, [this](const event_info& info) {
        // The button's own state is tested here, so Return does nothing while INSTALL is disabled,
        // for example with no version ticked.
        if (info.value == 13 && next_button.takes_input() && next_button.is_visible(true))
            event_manager::instance().fire_event(&next_button, event_type::key_down, 13);
    });
}

void InstallerUI::ConfirmCancel()
{
    NotificationPopup popup;
    theme& t = popup.get_root_widget().get_theme();
    t.link("message_popup_window_margins", "notifications_window_margins");
    t.link("message_popup_component_margins", "notifications_component_margins");
    popup.Create(this, 400, "Exit Installer",
                 std::string("Are you sure you want to cancel ") + installer_texts::product_for_host + " installation?");
    // The end of a running install closes the question (InstallTimer).
    exit_question = &popup;
    // popup is a local, so the pointer to it must not outlive this call; the guard clears it on
    // each way out, an exception included.
    const scope_guard asked([this] { exit_question = nullptr; });
    const std::int32_t answer = popup.show_modal(false);
    // 0 leaves everything as it was. IsInstalling is asked after the question and not before it,
    // since an install may have finished while the question was open.
    if (answer == 0)
        return;
    // A running install is not left behind unseen: it stops after its
    // current folder and the page shows what it did.
    if (IsInstalling())
        StopInstall();
    else
        end_modal(answer);
}

// Blocks until the message is closed, so a caller such as Run can return right after it.
void InstallerUI::ShowError(const std::string& title, const std::string& message)
{
    message_popup popup({400, 200});
    popup.create(this, title, message, msg_button_type::ok);
    popup.show_modal(false);
}
