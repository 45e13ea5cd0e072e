#pragma once

#include "qvsdk/ui/widgets/generic_panel.h"

// A horizontal rule across the middle of its rectangle.
class BreakLine : public qvsdk::ui::generic_panel {
public:
    BreakLine();
    ~BreakLine() override;

    void draw() override;
};
