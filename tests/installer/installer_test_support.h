#pragma once

#include <cstdio>
#include <string>

#include "qvsdk/ui/widgets/widget_style.h"
#include "qvsdk/utils/vector_math.h"

namespace installer::testing {

// A colour as text, for readable comparisons.
inline std::string colour(const qvsdk::vec4& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
    return text;
}

}  // namespace installer::testing
