#pragma once

#include <string>

#include "qvsdk/ui/widget.h"

// A flat framed button whose frame lightens under the mouse. Draws through
// its own draw handler.
class InstallerButton : public qvsdk::ui::widget {
public:
    InstallerButton();
    ~InstallerButton() override;

    std::string caption;
    qvsdk::vec4 border_color{0.4f, 0.4f, 0.4f, 1.0f};

private:
    void Draw();
    void MouseEnter();
    void MouseLeave();
};
