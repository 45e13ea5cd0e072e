#pragma once

#include "plugin_size.h"

// The texts the installer shows in several places.
namespace installer_texts {

constexpr const char* product = "QV Pelorin";
constexpr const char* product_for_host = "QV Pelorin for After Effects";
constexpr const char* version = "1.0.0";
constexpr const char* window_title = "QV Pelorin for After Effects Installer";
constexpr const char* license_link = "Quorvel Software License Agreement";

// What a second installer says while another one runs.
constexpr const char* another_installer_title = "Installer already running";
constexpr const char* another_installer_message =
    "Another QV Pelorin installer is running on this computer.\n\nPlease let it finish, then start this installer "
    "again.";

}  // namespace installer_texts
