/*
 * Declares byte arrays of embedded pictures, each paired with a constant that holds its length.
 */
#pragma once

#include <cstddef>

// The installer's pictures, drawn at build time and built in.
extern const unsigned char installer_image_banner[];
// The arrays are declared without a bound, so sizeof cannot measure them here; the length has to
// travel with the pointer.
extern const std::size_t installer_image_banner_size;
extern const unsigned char installer_image_background[];
extern const std::size_t installer_image_background_size;
extern const unsigned char installer_image_logo[];
extern const std::size_t installer_image_logo_size;
extern const unsigned char installer_image_checkbox[];
extern const std::size_t installer_image_checkbox_size;
extern const unsigned char installer_image_installed_check[];
extern const std::size_t installer_image_installed_check_size;
