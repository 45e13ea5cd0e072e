#pragma once

#include "qvsdk/ui/widgets/check_box.h"

// A check box that only shows a result: a mark (a red cross or a green check)
// and a caption, no background, border or focus frame. It binds no value, so
// it stays disabled and the user cannot toggle it.
class InstalledCheckbox : public qvsdk::ui::check_box {
public:
    InstalledCheckbox();
    ~InstalledCheckbox() override;

    void draw() override;
};
