/*
 * Draws a line in the theme's breakline colour across the panel at half its height, or nothing
 * while there is no drawer.
 */
#include "break_line.h"

#include "qvsdk/ui/widgets/widget_style.h"

using namespace qvsdk;
using namespace qvsdk::ui;

BreakLine::BreakLine() = default;

BreakLine::~BreakLine() = default;

void BreakLine::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const int w = get_rect().width;
    // Integer division: a height of 9 gives 4.
    const int y = get_rect().height / 2;
    d->set_pen_style(pen_style::solid, draw_aliasing::aliased);
    d->set_pen_color(get_theme().get_style_value<vec4>("breakline_color"), 1.0f);
    d->draw_line({0, y}, {w, y});
}
