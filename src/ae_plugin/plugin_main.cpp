// The host's entry points: one guard turns every failure into a host error
// code, and the effect's classes never see a command the host did not mean.

#include <exception>
#include <memory>
#include <new>

#include "ae_plugin_connection.h"
#include "ae_records.h"
#include "handle_exception.h"
#include "plugin_constants.h"
#include "src/renderer/fault_translator.h"

#ifdef _WIN32
#define QV_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define QV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// The global-data handle holds the address of the plug-in object; it is never
// locked. None before global setup.
AePlugin* PluginFromGlobalData(const PF_InData* inData)
{
    if (!inData->global_data || !*inData->global_data)
        return nullptr;
    return *static_cast<AePlugin**>(*inData->global_data);
}

AePlugin* CreatePlugin(PF_InData* inData, PF_OutData* outData)
{
    auto plugin = std::make_unique<AePluginConnection>();
    PF_Handle handle = inData->utils->new_handle(sizeof(AePlugin*));
    if (!handle || !*handle) {
        if (handle)
            inData->utils->dispose_handle(handle);
        throw std::bad_alloc();
    }
    *static_cast<AePlugin**>(*handle) = plugin.get();
    inData->global_data = outData->global_data = handle;
    return plugin.release();
}

}  // namespace

QV_PLUGIN_EXPORT PF_Err PluginMain(PF_Cmd command, PF_InData* inData, PF_OutData* outData,
                                   PF_ParamDef* params[], PF_EffectWorld*, void* extra)
{
    if (command > PF_Cmd_HOST_PRIVATE_LIMIT)
        return PF_Err_NONE;

    try {
        // The plug-in's own faults on this thread become errors of the command.
        const FaultTranslation translating;
        AePlugin* plugin = nullptr;
        if (command == PF_Cmd_GLOBAL_SETUP) {
            plugin = CreatePlugin(inData, outData);
        } else {
            plugin = PluginFromGlobalData(inData);
            if (!plugin)
                return command == PF_Cmd_SMART_RENDER ? PF_Err_RENDER_UNAVAILABLE : PF_Err_NONE;
        }

        const PF_Err result = plugin->AeCommand(command, inData, outData, params, extra);

        if (command == PF_Cmd_GLOBAL_SETDOWN) {
            delete plugin;
            inData->utils->dispose_handle(inData->global_data);
            inData->global_data = outData->global_data = nullptr;
        }
        return result;
    } catch (const std::exception& failure) {
        HandleException(&failure, inData);
    } catch (...) {
        HandleException(nullptr, inData);
    }
    return PF_Err_PLUGIN_FAILED;
}

QV_PLUGIN_EXPORT PF_PluginVersion GetPluginVersion()
{
    return {QV_PLUGIN_VERSION_MAJOR, QV_PLUGIN_VERSION_MINOR, QV_PLUGIN_VERSION_THIRD,
            QV_PLUGIN_VERSION_BUILD};
}
