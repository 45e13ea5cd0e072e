#pragma once

#include <cstdint>

#include "composition.h"

namespace headless {

// Images the headless host makes itself, so that a scene needs no files.

// Squares of two colours (red, green, blue), `columns` across and `rows` down.
HostImage CheckerImage(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows,
                       const float first[3], const float second[3]);

// A latitude-longitude environment: a blue sky paling towards the horizon
// with a sun in it, above brown ground that darkens downwards.
HostImage SkyImage(std::int32_t width, std::int32_t height);

}  // namespace headless
