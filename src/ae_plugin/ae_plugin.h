#pragma once

#include <cstdint>
#include <vector>

#include "ae_data.h"
#include "ae_suites.h"
#include "src/renderer/render_records.h"

// Turns each host command into one operation of the effect. Exactly one object
// exists per loaded plug-in, made at global setup and deleted at global
// setdown; every command of every effect instance reaches it, on whichever
// host thread sends the command.
class AePlugin {
public:
    virtual ~AePlugin() = default;

    PF_Err AeCommand(PF_Cmd command, PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                     void* extra);

    void GlobalSetup(AeData* data);
    void GlobalShutdown(AeData* data);
    void Dialog(AeData* data);
    void About(AeData* data);
    void SmartPreRender(AeData* data);
    void SmartRender(AeData* data);
    // Merges two rectangles; an empty one (left >= right or top >= bottom)
    // adds nothing.
    static void UnionRect(const PF_LRect& source, PF_LRect& destination);
    // Asks the host, during pre-render, for the layer a layer parameter names,
    // under checkout id parameter id + offset.
    void PreCheckoutLayer(AeData* data, std::uint32_t id, std::int32_t offset);
    // Fills `target` from the buffer of a checkout id (index < 0: the output).
    // The host's result becomes the command's; none on failure or when the
    // layer is empty.
    PF_EffectWorld* CheckoutLayer(AeData* data, std::int32_t index, layer& target);
    // The camera and the lights at the input record's current time.
    render_properties GetCamera(AeData* data, float nearPlane, float farPlane);
    std::vector<light_properties> GetLights(AeData* data);

    virtual void Setup(AeData* data) = 0;
    virtual void Shutdown(AeData* data) = 0;
    virtual void SetupParams(AeData* data) = 0;
    virtual void UpdateParams(AeData* data) = 0;
    // Sequence data: each returns the handle that replaces the instance's.
    virtual PF_Handle CreateInstanceData(AeData* data);
    virtual void DeleteInstanceData(AeData* data, PF_Handle handle);
    virtual PF_Handle FlattenInstanceData(AeData* data, PF_Handle handle);
    virtual PF_Handle UnflattenInstanceData(AeData* data, PF_Handle handle);
    virtual void ChangedParam(AeData* data) = 0;
    virtual void Render(AeData* data) = 0;
    virtual void PreRender(AeData* data) = 0;
    virtual void PluginDialog(AeData* data) = 0;
    virtual void Event(AeData* data) = 0;
    virtual void DataCallback(AeData* data) = 0;
    virtual void GeneralCallback(AeData* data);

protected:
    // Returned by the host when the effect registers; some suites ask for it.
    AEGP_PluginID pluginId = 0;
    // Filled by smart render for the frame being rendered.
    render_data frameData{};
#ifdef _WIN32
    // Owner of the plug-in's dialogs.
    void* hostMainWindow = nullptr;
#endif
};
