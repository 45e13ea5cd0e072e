/*
 * Paints a flat bar and, over it, a gradient part whose width follows the stored fraction.
 * SetValue keeps the fraction as given and draw scales it unchanged, so callers keep it within 0
 * to 1.
 */
#include "progress_bar.h"

#include <cmath>

#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

ProgressBar::ProgressBar() = default;

ProgressBar::~ProgressBar() = default;

void ProgressBar::SetValue(float fraction)
{
    value = fraction;
    update(true);
}

void ProgressBar::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    const int w = get_rect().width;
    const int h = get_rect().height;
    d->set_brush_color(t.get_style_value<vec4>("progress_bar_back_color"));
    d->draw_rect({0, 0, w, h});
    // A width of 200 at 0.333 gives 66.6, rounded to 67.
    const int filled = static_cast<int>(std::lround(static_cast<float>(w) * value));
    if (filled > 0)
        d->draw_rect_gradient({0, 0, filled, h}, t.get_style_value<vec4>("progress_bar_color1"),
                              t.get_style_value<vec4>("progress_bar_color2"), static_cast<orientation>(0));
}
