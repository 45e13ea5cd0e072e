/*
 * Loads a plug-in with dlopen and looks up its two entry points. The constructor turns a bundle's
 * folder into the executable inside it, notes whether that is already loaded, opens it and
 * resolves both symbols. A failure at any step throws, so a finished object holds an open library
 * and two non-null pointers.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "plugin_module.h"

namespace headless {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A bundle's executable, as its Info.plist names it (CFBundleExecutable).
std::string BundleExecutable(const std::string& bundle)
{
    const std::string plist = bundle + "/Contents/Info.plist";
    std::ifstream file(plist);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = "<key>CFBundleExecutable</key>";
    const std::size_t at = text.find(key);
    // A part that is not found passes npos along, so the one check below also covers a plist that
    // cannot be opened, whose text is empty.
    const std::size_t open = at == std::string::npos ? at : text.find("<string>", at + key.size());
    const std::size_t close = open == std::string::npos ? open : text.find("</string>", open);
    if (close == std::string::npos)
        throw std::runtime_error(plist + " names no executable");
    // The opening tag is 8 characters long: with open at 100 and close at 111, the name is the 3
    // characters from 108.
    const std::string name = text.substr(open + 8, close - open - 8);
    // A slash or ".." would lead out of the MacOS folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "..")
        throw std::runtime_error(plist + " names no executable");
    return bundle + "/Contents/MacOS/" + name;
}

// A bare module, or the executable of a bundle given by its folder.
std::string ModuleFile(const std::string& path)
{
    return IsFolder(path) ? BundleExecutable(path) : path;
}

}  // namespace

PluginModule::PluginModule(const std::string& modulePath) : path(ModuleFile(modulePath))
{
    // Asked before dlopen, after which the library would count as loaded in any case.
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
        // Called from the constructor, whose throw keeps the destructor from running, so the
        // reference is given back here.
        dlclose(library);
        throw std::runtime_error(path + " exports no " + name);
    }
    return symbol;
}

bool PluginModule::Loaded(const std::string& modulePath)
{
    const std::string path = ModuleFile(modulePath);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    // RTLD_NOLOAD loads nothing, but a handle it finds still counts as a reference.
    dlclose(library);
    return true;
}

}  // namespace headless
