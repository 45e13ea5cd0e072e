#pragma once

#include <string>

#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "qvsdk/ui/window.h"

// The About box: the product name with its version, the maker's web address
// (a click opens the product page, or says that the system opened none and
// gives its address), the maker's notice and an OK button that
// ends the modal loop with 1. Styled on its own widgets; the application-wide
// theme table is left alone. Made, run with show_modal and destroyed on the
// thread of the host's About command.
class AboutDialog : public qvsdk::ui::window {
public:
    // Without an owner (macOS).
    AboutDialog();
    // Owned by a window, whose native window the modal loop disables while
    // the box is open (Windows: the one wrapping the host's main window).
    explicit AboutDialog(qvsdk::ui::window& owner);

    const std::string& GetLink() const { return link; }
    const qvsdk::ui::text_label& GetTitleLabel() const { return titleLabel; }
    const qvsdk::ui::text_label& GetLinkLabel() const { return linkLabel; }
    const qvsdk::ui::text_label& GetNoticeLabel() const { return noticeLabel; }
    const qvsdk::ui::generic_button& GetOkButton() const { return okButton; }

private:
    void Build(qvsdk::ui::window* owner);
    void StyleLabel(qvsdk::ui::text_label& label, const qvsdk::vec4& color);
    void HoverLink(bool hover);
    void OpenProductPage();

    qvsdk::ui::generic_panel panel;
    qvsdk::ui::text_label titleLabel;
    qvsdk::ui::text_label linkLabel;
    qvsdk::ui::text_label noticeLabel;
    qvsdk::ui::generic_button okButton{false};
    std::string link;
};
