// Modules without the toolkit's native layer have no image decoder: the
// banner stays blank. A module with the layer defines DecodeBanner itself and
// never pulls this in.

#include "banner_image.h"

bool DecodeBanner(std::unique_ptr<std::uint8_t[]>&, std::int32_t&, std::int32_t&)
{
    return false;
}
