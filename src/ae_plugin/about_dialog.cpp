/*
 * Builds a small modal box and handles its link. Both constructors go through Build, which creates
 * the window first, then the panel inside its root widget, then the labels and button inside the
 * panel, styling each of these after it is created. The mouse and click handlers registered there
 * call back into the dialog's own methods. The link member is filled at the end of Build and read
 * when a click opens the page.
 */
#include "about_dialog.h"

#include "modal_dialog.h"
#include "plugin_constants.h"
#include "product_page.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"
#include "qvsdk/ui/widgets/message_popup.h"
#include "qvsdk/utils/file_system.h"
#include "qvsdk/utils/strings.h"

namespace {

using qvsdk::ivec4;
using qvsdk::vec4;
using qvsdk::ui::event_info;
using qvsdk::ui::event_type;

constexpr vec4 kTransparent{0.0f, 0.0f, 0.0f, 0.0f};
constexpr vec4 kGrey{0.725f, 0.725f, 0.725f, 1.0f};
constexpr vec4 kBlue{0.176f, 0.549f, 0.922f, 1.0f};
constexpr vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

AboutDialog::AboutDialog()
{
    Build(nullptr);
}

AboutDialog::AboutDialog(qvsdk::ui::window& owner)
{
    Build(&owner);
}

// Gives a label centred text on a transparent background. The labels here span the full 160 of the
// box's width, so their text is centred in the box.
void AboutDialog::StyleLabel(qvsdk::ui::text_label& label, const vec4& color)
{
    qvsdk::ui::theme& style = label.get_theme();
    style.set_style_value("default_back_color", kTransparent);
    style.set_style_value("label_font_color", color);
    style.set_style_value("label_text_align", qvsdk::ui::text_align::center);
}

void AboutDialog::Build(qvsdk::ui::window* owner)
{
    const ivec4 area{0, 0, 160, 150};
    if (owner)
        create(*owner, QV_PLUGIN_NAME, area, 0);
    else
        create(QV_PLUGIN_NAME, area, 0);
    qvsdk::ui::event_manager& events = qvsdk::ui::event_manager::instance();

    panel.create(get_root_widget(), area);
    panel.set_background({0.137f, 0.137f, 0.137f, 1.0f});

    titleLabel.create(panel, {0, 15, 160, 20});
    StyleLabel(titleLabel, kGrey);
    // Version 1.2.3 with build 45 would read as the name followed by v1.2.3 (45).
    titleLabel.set_text(qvsdk::string_format("%s v%d.%d.%d (%d)", QV_PLUGIN_NAME, QV_PLUGIN_VERSION_MAJOR,
                                             QV_PLUGIN_VERSION_MINOR, QV_PLUGIN_VERSION_THIRD,
                                             QV_PLUGIN_VERSION_BUILD),
                        false, false);

    linkLabel.create(panel, {0, 50, 160, 20});
    StyleLabel(linkLabel, kBlue);
    linkLabel.set_text(QV_MAKER_WEB_ADDRESS, false, false);
    // These handlers capture this, so they must not run once the dialog is gone.
    events.add_event(&linkLabel, this, event_type::mouse_up, [this](const event_info&) { OpenProductPage(); });
    events.add_event(&linkLabel, this, event_type::mouse_enter, [this](const event_info&) { HoverLink(true); });
    events.add_event(&linkLabel, this, event_type::mouse_leave, [this](const event_info&) { HoverLink(false); });

    noticeLabel.create(panel, {0, 85, 160, 20});
    StyleLabel(noticeLabel, kGrey);
    noticeLabel.set_text(QV_MAKER_NOTICE, false, false);

    okButton.create(panel, {65, 115, 80, 20});
    qvsdk::ui::theme& button = okButton.get_theme();
    // Normal and hover share the same colours, so only a press changes the look: grey with black
    // text.
    button.set_style_value("button_color_normal", kBlue);
    button.set_style_value("button_color_hover", kBlue);
    button.set_style_value("button_color_pressed", kGrey);
    button.set_style_value("button_border_color_normal", kTransparent);
    button.set_style_value("button_border_color_hover", kTransparent);
    button.set_style_value("button_border_color_focus", kTransparent);
    button.set_style_value("button_font_color", kWhite);
    button.set_style_value("button_font_color_hover", kWhite);
    button.set_style_value("button_font_color_pressed", kBlack);
    okButton.set_text("OK");
    events.add_event(&okButton, this, event_type::clicked, [this](const event_info&) { end_modal(1); });

    center_window();
    link = ProductPageLink();
}

void AboutDialog::OpenProductPage()
{
    if (qvsdk::file_shell::open_link(link))
        return;
    // The popup is a local owned by this dialog, so its modal run must end before this method
    // returns.
    qvsdk::ui::message_popup popup({360, 200});
    popup.create(this, QV_PLUGIN_NAME, ProductPageNotOpened(link), qvsdk::ui::msg_button_type::ok);
    RunModalDialog(popup);
}

// Leaving must undo both changes made on entering: the underline and the hand cursor.
void AboutDialog::HoverLink(bool hover)
{
    linkLabel.get_theme().set_style_value("label_text_underlined", hover);
    qvsdk::ui::mouse::set_cursor(hover ? qvsdk::ui::cursor::hand : qvsdk::ui::cursor::arrow);
}
