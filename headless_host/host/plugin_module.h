#pragma once

#include <string>

#include "ae_records.h"

namespace headless {

// The plug-in's shared library with its two entry points. Each system's loader
// lives in its own source file.
//
// On macOS a host never unloads a plug-in: a bundle with Objective-C classes
// cannot leave the process, and the native build's runtime (GNUstep) breaks
// when one does. So the native loader keeps the library loaded for the life
// of the process; the Windows loader lets it go with the object.
class PluginModule {
public:
    // Raises std::runtime_error when the file does not load or lacks an entry.
    explicit PluginModule(const std::string& path);
    ~PluginModule();

    // Whether this object brought the library in, rather than finding it loaded.
    bool FirstLoad() const { return firstLoad; }

    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    PF_PluginMainFunc Main() const { return pluginMain; }
    PF_GetPluginVersionFunc Version() const { return getVersion; }
    const std::string& Path() const { return path; }

    static bool Loaded(const std::string& path);

private:
    void* Symbol(const char* name) const;

    std::string path;
    bool firstLoad = true;
    void* library = nullptr;
    PF_PluginMainFunc pluginMain = nullptr;
    PF_GetPluginVersionFunc getVersion = nullptr;
};

}  // namespace headless
