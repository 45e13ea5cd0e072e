#pragma once

#include <string>

#include "ae_records.h"

namespace headless {

// The plug-in's shared library, loaded for the life of the object, with its two
// entry points. Each system's loader lives in its own source file.
class PluginModule {
public:
    // Raises std::runtime_error when the file does not load or lacks an entry.
    explicit PluginModule(const std::string& path);
    ~PluginModule();

    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    PF_PluginMainFunc Main() const { return pluginMain; }
    PF_GetPluginVersionFunc Version() const { return getVersion; }
    const std::string& Path() const { return path; }

    // Whether the system still holds the library after it was let go; the
    // plug-in must leave nothing behind that pins it.
    static bool StillLoaded(const std::string& path);

private:
    void* Symbol(const char* name) const;

    std::string path;
    void* library = nullptr;
    PF_PluginMainFunc pluginMain = nullptr;
    PF_GetPluginVersionFunc getVersion = nullptr;
};

}  // namespace headless
