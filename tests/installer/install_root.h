#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installer/system.h"

namespace installer::testing {

// A scratch folder that stands for a whole machine: the installer's bundle,
// applications, the preferences of After Effects and the local library. The
// stand-ins of LaunchServices and Authorization Services are set to it: the
// applications it makes are the ones that open projects, and privileged tools
// change nothing outside it.
class install_root {
public:
    // Made anew, empty, under the tests' scratch folder.
    explicit install_root(const std::string& name);

    const std::string& path() const { return root; }

    // An application bundle "<root>/Applications/<folder>/<name>.app" with an
    // Info.plist of the given values (a missing value leaves its key out),
    // registered as opening projects. Returns the bundle's path.
    std::string add_application(const std::string& folder, const std::optional<std::string>& version,
                                const std::optional<std::string>& signature = std::string("FXTC"));
    // Registers a path as an application without making anything there.
    void register_application(const std::string& bundle);
    // The preferences file with one entry per key; an entry without a folder
    // has no "PluginInstallPath".
    void write_preferences(const std::vector<std::pair<std::string, std::optional<std::string>>>& entries);

    // The installer's bundle with the sample project and the plug-in bundle.
    void make_installer_bundle(bool with_project, bool with_plugin);
    std::string plugin_source() const { return root + "/Installer.app/Resources/QVPelorin.plugin"; }
    // "<root>/Library/Application Support", made.
    std::string data_root() const { return root + "/Library/Application Support"; }

    // The places of a System that looks here.
    system_places places() const;

    // A plug-in folder "<root>/Applications/<name>/Plug-ins", made.
    std::string make_plugin_folder(const std::string& name);

private:
    void register_applications();

    std::string root;
    std::vector<std::string> applications;
};

// Every entry under a folder by relative path: "d <mode>" for a folder,
// "l <target>" for a link, "f <mode> <bytes>" for a file.
std::map<std::string, std::string> tree_of(const std::string& folder);
// The permission bits (with the sticky bit) of a path; -1 when it is missing.
int mode_of(const std::string& path);
bool exists(const std::string& path);
void write_file(const std::string& path, const std::string& content);

}  // namespace installer::testing
