#pragma once

#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widgets/generic_button.h"

// A text-only button (its owner makes the button colours transparent) that
// underlines its text and shows the pointing hand while the mouse is on it,
// and underlines it while it has the keyboard focus.
class LinkButton : public qvsdk::ui::generic_button {
public:
    LinkButton();
    ~LinkButton() override;

private:
    void OnCreate();
    void MouseHover(const qvsdk::ui::event_info& info);
    void Hidden();
    void Underline(bool focused);

    bool mouse_inside = false;
};
