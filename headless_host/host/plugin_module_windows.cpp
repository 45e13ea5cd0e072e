/*
 * Loads a plug-in DLL from a UTF-8 path and resolves its two entry points, throwing if either step
 * fails; the object holds one reference to the module from construction to destruction.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "plugin_module.h"

namespace headless {

namespace {

std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    // The first call only measures. The size is passed explicitly, so no terminator is counted:
    // the 6 bytes of "é.dll" become 5 wide characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

PluginModule::PluginModule(const std::string& modulePath) : path(modulePath)
{
    // Must come before LoadLibraryW, which would make the answer always true.
    firstLoad = !Loaded(path);
    library = LoadLibraryW(Widen(path).c_str());
    if (!library)
        throw std::runtime_error("cannot load " + path + ": error " + std::to_string(GetLastError()));
    pluginMain = reinterpret_cast<PF_PluginMainFunc>(Symbol("PluginMain"));
    getVersion = reinterpret_cast<PF_GetPluginVersionFunc>(Symbol("GetPluginVersion"));
}

PluginModule::~PluginModule()
{
    if (library)
        FreeLibrary(static_cast<HMODULE>(library));
}

void* PluginModule::Symbol(const char* name) const
{
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
    if (!symbol) {
        // The destructor does not run when the constructor throws, so the module is released here.
        FreeLibrary(static_cast<HMODULE>(library));
        throw std::runtime_error(path + " exports no " + name);
    }
    return reinterpret_cast<void*>(symbol);
}

bool PluginModule::Loaded(const std::string& path)
{
    // GetModuleHandleW adds no reference, so there is nothing to release.
    return GetModuleHandleW(Widen(path).c_str()) != nullptr;
}

}  // namespace headless
