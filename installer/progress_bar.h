#pragma once

#include "qvsdk/ui/widgets/generic_panel.h"

// A bar filled from the left with a green gradient up to its value.
class ProgressBar : public qvsdk::ui::generic_panel {
public:
    ProgressBar();
    ~ProgressBar() override;

    // A fraction from 0 to 1; repaints at once.
    void SetValue(float fraction);
    float GetValue() const { return value; }

    void draw() override;

private:
    float value = 0.0f;
};
