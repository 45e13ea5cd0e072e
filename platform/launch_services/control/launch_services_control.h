#pragma once

// Test control of the LaunchServices stand-in. Start-up reads the
// registrations from QV_STAND_IN_APPLICATIONS: entries "extension=bundle path"
// separated by newlines.

#include <string>
#include <vector>

namespace qv_stand_in::launch_services {

struct application {
    // The file extension the application opens, without the dot.
    std::string extension;
    // The application bundle's path.
    std::string bundle;
};

struct question {
    std::string path;
    unsigned int roles;
};

// Replaces the registered applications and forgets the questions.
void set_applications(const std::vector<application>& applications);
// Every call so far, in order.
std::vector<question> questions();

}  // namespace qv_stand_in::launch_services
