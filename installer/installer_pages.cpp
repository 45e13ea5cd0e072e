/*
 * Builds the installer's pages and handles the events of the versions and license pages. Each
 * Create method opens its panel over the content area; the pages made of labels stack widgets
 * downward, track the widest one and are centred at the end. The versions page binds its check
 * boxes to the rows of targets, and its events end in UpdateRequiredSpace, which sets the size
 * label and the next button. The installing page is laid out from the same ticks, so it is built
 * only when it is entered.
 */
#include "installer_ui.h"

#include <algorithm>
#include <exception>
#include <iomanip>
#include <sstream>

#include "installer_texts.h"
#include "license_text.h"
#include "qvsdk/ui/clipboard.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/file_browser.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/popup_menu.h"
#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

namespace {

// One look per kind of label. style_label turns it into style links, and a new value needs its own
// case there, as the switch has no default.
enum class label_style { title, intro, version, installing, progress, path, license };

// Redirects the generic label_ keys in this label's own theme to the installer's named keys, so a
// look is changed in BuildInstallerTheme and not here. Keys that a case leaves out keep what the
// theme already gives.
void style_label(text_label& label, label_style style)
{
    theme& t = label.get_theme();
    switch (style) {
    case label_style::title:
        t.link("label_font_size", "title_font_size");
        t.link("label_font_weight", "title_font_weight");
        t.link("label_font_color", "title_font_color");
        t.link("label_font_name", "title_font_name");
        return;
    case label_style::intro:
    case label_style::installing:
        t.link("label_text_valign", "label_intro_text_valign");
        t.link("label_font_size", "intro_font_size");
        t.link("label_font_name", "intro_font_name");
        t.link("label_font_color", either(style == label_style::intro, "intro_font_color", "installing_label_font_color"));
        if (style == label_style::installing)
            t.link("label_font_style", "installing_label_font_style");
        return;
    case label_style::version:
        t.link("label_text_valign", "label_intro_text_valign");
        t.link("label_font_size", "intro_version_font_size");
        t.link("label_font_name", "intro_font_name");
        t.link("label_font_color", "intro_version_font_color");
        t.link("label_font_style", "intro_version_font_style");
        return;
    case label_style::progress:
        t.link("label_text_valign", "label_intro_text_valign");
        t.link("label_font_size", "progress_label_font_size");
        t.link("label_font_name", "intro_font_name");
        t.link("label_font_color", "intro_font_color");
        t.set_style_value("label_text_align", text_align::right);
        return;
    case label_style::path:
        t.link("label_font_size", "label_path_font_size");
        t.link("label_text_valign", "label_path_text_valign");
        t.link("label_font_name", "intro_font_name");
        t.link("label_font_color", "intro_font_color");
        return;
    case label_style::license:
        t.link("label_text_valign", "label_intro_text_valign");
        t.link("label_font_name", "license_label_font_name");
        t.link("label_font_size", "license_label_font_size");
        t.link("label_font_color", "license_label_font_color");
        return;
    }
}

const vec4 transparent{0, 0, 0, 0};

// A label of the page: created at its rectangle in its style, transparent.
void place_label(text_label& label, widget& parent, const ivec4& rect, label_style style)
{
    style_label(label, style);
    label.create(parent, rect);
    label.set_background(transparent);
}

// The first y below the widget, in its parent's coordinates: a widget at y 75 with height 60 gives
// 135.
int bottom(const widget& w) { return w.get_rect().y + w.get_rect().height; }

// The content area: (BW, H, CW, CH).
ivec4 content_area(const widget& root)
{
    // With a root of 1024 by 610 and the table's header 64, footer 50 and banner width 450, the
    // result is x 450, y 64, width 574, height 496.
    const theme& t = root.get_theme();
    const int header = t.get_style_value<std::int32_t>("header_size");
    const int footer = t.get_style_value<std::int32_t>("footer_size");
    const int banner = t.get_style_value<_vec2<int>>("banner_size").x;
    return {banner, header, root.get_rect().width - banner, root.get_rect().height - header - footer};
}

void open_page(generic_panel& panel, widget& root)
{
    panel.create(root, content_area(root));
    panel.set_background(transparent);
    panel.show(false);
}

// Centres the block of widgets in the content area.
void centre_page(generic_panel& panel, const widget& root, int widest, int total)
{
    // Half of the spare room goes on each side: in an area of 450, 64, 574, 496 a block of 434 by
    // 300 lands at x 520, y 162. A block larger than the area gets a negative offset and starts
    // above or left of it.
    const ivec4 area = content_area(root);
    panel.set_rect({area.x + (area.width - widest) / 2, area.y + (area.height - total) / 2, widest, total});
}

}  // namespace

// std::fixed makes the precision count the digits after the point, so 12.34 with precision 1 gives
// 12.3 and no exponent form appears.
std::string ToStringPrecision(float value, int precision)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}

void InstallerUI::CreateWelcomePage()
{
    widget& root = get_root_widget();
    generic_panel& panel = pages[welcome_page];
    open_page(panel, root);
    const int cw = content_area(root).width;
    int widest = 0;
    const auto widen = [&widest](const widget& w) { widest = std::max(widest, w.get_rect().width); };

    place_label(welcome_title_label, panel, {0, 0, cw - 140, 60}, label_style::title);
    welcome_title_label.set_text(std::string("Welcome to the ") + installer_texts::product +
                                     " Plug-in Installer for After Effects!",
                                 false, true);
    widen(welcome_title_label);
    place_label(welcome_intro_label, panel, {0, bottom(welcome_title_label) + 15, cw - 150, 60}, label_style::intro);
    welcome_intro_label.set_text(std::string("This will install ") + installer_texts::product + " " +
                                     installer_texts::version + "  on your computer!\n\n" +
                                     "It is recommended that you close all other applications before continuing.\n",
                                 false, true);
    widen(welcome_intro_label);
    welcome_agree_label.get_theme().set_style_value("label_text_valign", text_valign::center);
    place_label(welcome_agree_label, panel, {0, bottom(welcome_intro_label), cw - 150, 60}, label_style::intro);
    welcome_agree_label.set_text("By installing you agree to the ", true, true);
    widen(welcome_agree_label);

    // Read after set_text, so that the link starts at the label's final right edge and reads as
    // the end of the same sentence.
    const ivec4 agree = welcome_agree_label.get_rect();
    theme& link_theme = welcome_license_link.get_theme();
    link_theme.link("button_font_name", "intro_font_name");
    link_theme.link("button_font_size", "intro_font_size");
    link_theme.link("button_font_color", "intro_font_color");
    link_theme.set_style_value("button_font_alignment", text_align::left);
    // With fill and borders fully transparent the button looks like plain text, and the links
    // above give it the intro font of the label before it.
    for (style_key key : {style_key("button_color_normal"), style_key("button_color_hover"),
                          style_key("button_border_color_normal"), style_key("button_border_color_hover"),
                          style_key("button_border_color_focus")})
        link_theme.set_style_value(key, transparent);
    welcome_license_link.create(panel, {agree.x + agree.width, agree.y, 250, agree.height});
    welcome_license_link.set_text(installer_texts::license_link);
    event_manager::instance().add_event(&welcome_license_link, this, event_type::clicked,
                                        [this](const event_info& info) { ButtonClicked(info); });

    place_label(welcome_version_label, panel, {0, bottom(welcome_agree_label) + 15, cw - 150, 60},
                label_style::version);
    welcome_version_label.set_text(std::string("Version: ") + installer_texts::version + " ", false, true);
    widen(welcome_version_label);
    centre_page(panel, root, widest, bottom(welcome_version_label) + 15);
}

void InstallerUI::CreateVersionsPage()
{
    widget& root = get_root_widget();
    generic_panel& panel = pages[versions_page];
    open_page(panel, root);
    const int cw = content_area(root).width;
    int widest = 0;
    const auto widen = [&widest](const widget& w) { widest = std::max(widest, w.get_rect().width); };
    event_manager& events = event_manager::instance();
    const auto handler = [this](const event_info& info) { VersionsPageEvent(info); };

    place_label(versions_title_label, panel, {0, 0, cw - 140, 60}, label_style::title);
    versions_title_label.set_text(installer_texts::window_title, false, true);
    widen(versions_title_label);
    place_label(versions_intro_label, panel, {0, bottom(versions_title_label) + 15, cw - 150, 60}, label_style::intro);
    versions_intro_label.set_text("Select which versions of Adobe After Effects to install.", false, true);
    widen(versions_intro_label);
    versions_break_line.create(panel, {0, bottom(versions_intro_label) + 15, cw - 150, 20});
    versions_break_line.set_background(transparent);
    widen(versions_break_line);

    const int y0 = bottom(versions_break_line) + 15;
    int yb = y0 + 14;
    int placed = 0;
    std::vector<std::pair<InstallTarget*, ivec4>> rows;
    // Walks targets from the back, so the custom row that LoadTargets adds last becomes entry 0
    // here; VersionsPageEvent relies on that when it takes the front check box as the custom one.
    // The test decrements before the body runs, which lets an unsigned index reach 0 and still
    // stop.
    for (std::size_t i = targets.size(); i-- > 0;) {
        InstallTarget& row = targets[i];
        ivec4 rect{190, y0, 85, 14};
        if (row.slot != static_cast<std::int32_t>(installer::custom_slot)) {
            rect = {(placed % 2) * 95, y0 + (placed / 2) * 20, 85, 14};
            ++placed;
            if (placed % 2 == 0) {
                // Moved on when a line fills, already allowing for the next one. With three
                // versions the third box ends at y0 + 34 and yb is y0 + 34; a fourth moves yb to
                // y0 + 54, which leaves an empty line.
                yb = y0 + 14 + (placed / 2) * 20;
                widest = std::max(widest, 85);
            }
        }
        // Pointers into targets are kept here and the boxes are bound to row.checked, so targets
        // must not be resized or reloaded once this page exists. rows and version_checkboxes share
        // one index.
        rows.emplace_back(&row, rect);
        version_checkboxes.push_back(std::make_unique<check_box>());
    }
    // Made in the order they show, line by line, left to right, the browse
    // button at the end of the first line: Tab takes them in that order.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only indexes are sorted, so version_checkboxes keeps the custom box in front. With custom
    // and three versions the order becomes 1, 2, 0, 3: the first line's two versions, custom, then
    // the second line.
    std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        const ivec4& ra = rows[a].second;
        const ivec4& rb = rows[b].second;
        return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        InstallTarget& row = *rows[i].first;
        check_box& box = *version_checkboxes[i];
        box.create(panel, rows[i].second);
        box.set_background(transparent);
        box.set_type(check_box_type::box_caption_left, 5);
        box.set_text(system.version_names[static_cast<std::size_t>(row.slot)]);
        // The box works on the row's own flag, so VersionsPageEvent and CreateInstallingPage read
        // the ticks straight from targets.
        box.set_pointer(&row.checked);
        box.add_tooltip("", "[Plugin] " + row.plugin_dir.append(file_path("Quorvel")).to_string());
        events.add_event(&box, this, event_type::value_changed, handler);
        ReturnPressesNext(box);
        // The custom row ends the first line.
        if (row.slot == static_cast<std::int32_t>(installer::custom_slot)) {
            custom_browse_button.create(panel, {285, y0 - 5, 110, 25});
            custom_browse_button.set_text("Plugin Path");
            custom_browse_button.enable(false);
            events.add_event(&custom_browse_button, this, event_type::mouse_up, handler);
        }
    }

    versions_rows_panel.create(panel, {0, yb, cw - 150, 10});
    events.add_event(&versions_rows_panel, this, event_type::resized, handler);
    place_label(custom_plugin_path_label, versions_rows_panel, {0, 0, cw - 150, 0}, label_style::path);
    custom_plugin_path_label.show(false);
    versions_rows_panel.add_span(20);
    place_label(required_space_label, versions_rows_panel, {0, 0, cw - 150, 60}, label_style::version);
    required_space_label.set_text("At least " + ToStringPrecision(installer_texts::megabytes_per_target, 1) +
                                      " MB of free disk space is required.",
                                  false, true);
    versions_rows_panel.organize();
    widen(versions_rows_panel);
    centre_page(panel, root, widest, yb + versions_rows_panel.get_rect().height + 15);
}

void InstallerUI::CreateLicensePage()
{
    widget& root = get_root_widget();
    generic_panel& panel = pages[license_page];
    open_page(panel, root);
    const ivec4 area = content_area(root);
    const int cw = area.width;
    const int ch = area.height;

    // The length is passed, so the text needs no terminating zero.
    license_text.assign(reinterpret_cast<const char*>(installer_license_html), installer_license_html_size);
    license_view.create(panel, {0, 0, cw, ch});
    license_view.set_background({1, 1, 1, 1});
    license_scroll_bar.create(license_view, {cw - 15, 0, 15, ch});
    license_scroll_bar.set_background({0.208f, 0.208f, 0.208f, 1});
    license_scroll_bar.step = 30;

    // The 35 is 10 on the left where the label starts, 15 for the scroll bar and 10 between them.
    // With cw 574 the width is 539, so the text may reach 549 and the bar begins at 559.
    const _vec2<int> size = get_drawer()->calc_text_size(license_text, {cw - 35, 0});
    style_label(license_label, label_style::license);
    // As tall as the whole measured text, which can exceed the view; the scroll bar is handed this
    // label to move inside license_view.
    license_label.create(license_view, {10, 0, size.x, size.y});
    license_label.set_background({1, 1, 1, 1});
    license_label.set_html_text(license_text, false, true);
    event_manager::instance().add_event(&license_label, this, event_type::mouse_up,
                                        [this](const event_info& info) { LicenseContextMenu(info); });
    license_scroll_bar.set_scroll_panel(&license_label);
}

void InstallerUI::CreateInstallingPage()
{
    widget& root = get_root_widget();
    generic_panel& panel = pages[installing_page];
    if (panel.is_created())
        return;  // entered once: BACK is locked from the first install on
    open_page(panel, root);
    const int cw = content_area(root).width;
    int widest = 0;
    const auto widen = [&widest](const widget& w) { widest = std::max(widest, w.get_rect().width); };

    place_label(installing_title_label, panel, {0, 0, cw - 140, 60}, label_style::title);
    installing_title_label.set_text(installer_texts::window_title, false, true);
    widen(installing_title_label);
    place_label(installing_status_label, panel, {0, bottom(installing_title_label) + 15, cw - 150, 60},
                label_style::intro);
    installing_status_label.set_text(
        std::string("Installing ") + installer_texts::product_for_host + ", please wait...", false, true);
    widen(installing_status_label);
    installing_break_line.create(panel, {0, bottom(installing_status_label) + 15, cw - 150, 20});
    installing_break_line.set_background(transparent);
    widen(installing_break_line);
    progress_bar.create(panel, {0, bottom(installing_break_line) + 15, cw - 150, 15});
    widen(progress_bar);
    // Two labels share this line: the busy text in the left 100, and the progress text, right
    // aligned by its style, over the full width.
    const int busy_y = bottom(progress_bar) + 15;
    place_label(installing_busy_label, panel, {0, busy_y, 100, 20}, label_style::installing);
    installing_busy_label.set_text("Installing...", false, false);
    place_label(progress_label, panel, {0, busy_y, cw - 150, 20}, label_style::progress);
    widen(progress_label);

    int y = bottom(progress_label) + 15;
    // One hidden mark per ticked row, in the order of targets. Unticked rows get none, so the
    // index of a mark is not the index of its target. Marks are 25 apart: two ticked rows use y
    // and y + 25, and the data folder mark goes to y + 50.
    for (const InstallTarget& row : targets) {
        if (!row.checked)
            continue;
        auto mark = std::make_unique<InstalledCheckbox>();
        mark->create(panel, {0, y, cw - 150, 20});
        mark->set_background(transparent);
        mark->set_type(check_box_type::box_caption_left, 10);
        mark->set_text(std::string(installer_texts::product_for_host) + " " +
                       system.version_names[static_cast<std::size_t>(row.slot)]);
        mark->set_selected(false);
        mark->show(false);
        installed_checkboxes.push_back(std::move(mark));
        y += 25;
    }
    // In the next line's place; the close label makes room for it when it
    // shows.
    data_folder_mark.create(panel, {0, y, cw - 150, 20});
    data_folder_mark.set_background(transparent);
    data_folder_mark.set_type(check_box_type::box_caption_left, 10);
    data_folder_mark.set_text(std::string(installer_texts::product) + " shared data folder not made.");
    data_folder_mark.set_selected(false);
    data_folder_mark.show(false);
    place_label(installing_close_label, panel, {0, y + 20, cw - 150, 60}, label_style::intro);
    installing_close_label.set_text("Click Finish to close installer.", false, true);
    installing_close_label.show(false);
    widen(installing_close_label);
    // The height counts the hidden marks and the close label, so their room is reserved before
    // they show.
    centre_page(panel, root, widest, bottom(installing_close_label) + 15);
}

// Serves the check boxes, the browse button and the rows panel, told apart by sender. A version
// box other than custom matches no branch and goes straight to the final UpdateRequiredSpace.
void InstallerUI::VersionsPageEvent(const event_info& info)
{
    const bool custom_is_last =
        !targets.empty() && targets.back().slot == static_cast<std::int32_t>(installer::custom_slot);
    if (info.sender == &custom_browse_button && custom_is_last) {
        // Stays empty if the dialog throws or gives back no path; the folder chosen earlier is
        // then kept.
        file_path chosen;
        try {
            chosen = file_browser::folder_select_dialog(this, "Custom Folder", targets.back().plugin_dir);
        } catch (const std::exception& error) {
            ShowError("Custom Folder", std::string("The folder could not be chosen.\n\n") + error.what());
        }
        if (!chosen.native().empty()) {
            targets.back().plugin_dir = chosen;
            custom_plugin_path_label.set_text("\nCustom Plugin Path: " + chosen.to_string(), false, true);
        }
    } else if (!version_checkboxes.empty() && info.sender == version_checkboxes.front().get() && custom_is_last) {
        // Read from the row the box is bound to. The front box is the custom one because
        // CreateVersionsPage builds from the back of targets.
        const bool chosen = targets.back().checked;
        custom_browse_button.enable(chosen);
        custom_plugin_path_label.show(chosen);
    } else if (info.sender == &versions_rows_panel && info.type == event_type::resized) {
        // Only the height of the page follows the rows panel. Its x and y stay, so the check boxes
        // do not move when the path line appears.
        const ivec4 page = pages[versions_page].get_rect();
        const ivec4 rows = versions_rows_panel.get_rect();
        pages[versions_page].set_rect({page.x, page.y, page.width, rows.y + rows.height + 15});
    }
    UpdateRequiredSpace();
}

bool InstallerUI::AnythingChosen() const
{
    return std::any_of(targets.begin(), targets.end(), [](const InstallTarget& row) { return IsChosen(row); });
}

void InstallerUI::UpdateRequiredSpace()
{
    // The rows panel's resized handler is registered before this label is created, so a call may
    // come while there is no label to write to.
    if (!required_space_label.is_created())
        return;
    float sum = 0.0f;
    for (const InstallTarget& row : targets) {
        // Chosen targets already marked installed add nothing: three chosen with one of them
        // installed need twice megabytes_per_target.
        if (IsChosen(row) && row.plugin_status != installer::status_installed)
            sum += installer_texts::megabytes_per_target;
    }
    // INSTALL is offered only with something to install; the label says why
    // it is not.
    const bool chosen = AnythingChosen();
    // next_button is shared by the pages, so it is touched only while this page is current;
    // SetPage sets it for the others.
    if (current_page == versions_page)
        next_button.enable(chosen);
    // Nothing chosen asks for a choice; a zero sum means the chosen targets are installed already
    // and blanks the label; otherwise the sum is shown. Comparing with 0.0f is exact when no
    // target has added to it.
    if (!chosen)
        required_space_label.set_text("Choose a version of After Effects, or tick Custom and choose a folder, to "
                                      "install.",
                                      false, true);
    else if (sum == 0.0f)
        required_space_label.set_text("", false, true);
    else
        required_space_label.set_text("At least " + ToStringPrecision(sum, 1) + " MB of free disk space is required.",
                                      false, true);
}

void InstallerUI::LicenseContextMenu(const event_info& info)
{
    if (info.type != event_type::mouse_up || info.value != 2 || info.sender != &license_label)
        return;
    popup_menu menu;
    menu.add_item(1, "Copy");
    // show returns the id of the picked item, so this 1 must stay equal to the id given to Copy.
    if (menu.show(*this, mouse::get_position(nullptr), true) == 1)
        clipboard::set(license_label.get_text());
}
