#pragma once

#include <string_view>

#include "rounded_button.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widgets/flow_panel.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "qvsdk/ui/window.h"

// The installer's yes/no question box: a picture at the top, a centred
// message and the pill buttons NO and YES. Made on the caller's stack,
// created, run with show_modal(false), which answers 1 for YES (or Return)
// and 0 for NO (or Escape). The caller may link the "message_popup_" margin
// keys of the root widget before Create to choose the margins.
class NotificationPopup : public qvsdk::ui::window {
public:
    NotificationPopup();
    ~NotificationPopup() override;

    void Create(qvsdk::ui::window* owner, int width, std::string_view title, std::string_view message);

    const RoundedButton& GetYesButton() const { return yes_button; }
    const RoundedButton& GetNoButton() const { return no_button; }
    const qvsdk::ui::text_label& GetMessageLabel() const { return message_label; }
    const qvsdk::ui::flow_panel& GetButtonsRow() const { return buttons_row; }
    const qvsdk::_vec2<int>& GetImagePosition() const { return image_position; }

private:
    void Draw();
    void ButtonClicked(const qvsdk::ui::event_info& info);
    void KeyDown(const qvsdk::ui::event_info& info);

    RoundedButton yes_button;
    RoundedButton no_button;
    qvsdk::ui::text_label message_label;
    qvsdk::ui::flow_panel buttons_row;
    qvsdk::ui::bitmap image;
    qvsdk::_vec2<int> image_position{0, 0};
};
