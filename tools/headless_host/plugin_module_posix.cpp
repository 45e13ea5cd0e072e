/*
 * Loads the plug-in library with dlopen and looks up its two entry points, raising
 * std::runtime_error when either step fails.
 */
#include <dlfcn.h>

#include <stdexcept>

#include "plugin_module.h"

namespace headless {

PluginModule::PluginModule(const std::string& modulePath) : path(modulePath)
{
    firstLoad = !Loaded(path);
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (reason ? reason : "unknown"));
    }
    pluginMain = reinterpret_cast<PF_PluginMainFunc>(Symbol("PluginMain"));
    getVersion = reinterpret_cast<PF_GetPluginVersionFunc>(Symbol("GetPluginVersion"));
}

PluginModule::~PluginModule()
{
    if (library)
        dlclose(library);
}

void* PluginModule::Symbol(const char* name) const
{
    void* symbol = dlsym(library, name);
    if (!symbol) {
        // A throw out of the constructor skips the destructor, so the library is let go here.
        dlclose(library);
        throw std::runtime_error(path + " exports no " + name);
    }
    return symbol;
}

bool PluginModule::Loaded(const std::string& path)
{
    // RTLD_NOLOAD loads nothing but still adds a reference when the library is present, hence the
    // dlclose below.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

}  // namespace headless
