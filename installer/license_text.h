#pragma once

#include <cstddef>

// The licence agreement shown on the licence page, as HTML (built in).
extern const unsigned char installer_license_html[];
extern const std::size_t installer_license_html_size;
