#pragma once

#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

// The plain container: a filled rectangle with a border. Its colour is set
// per panel with widget::set_background.
class generic_panel : public widget {
public:
    generic_panel();
    ~generic_panel() override;

    virtual void draw();
};

}  // namespace qvsdk::ui
