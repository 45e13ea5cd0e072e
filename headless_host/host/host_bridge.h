#pragma once

// Inside the headless host: what its effect references, streams and lent
// buffers are, and the C callbacks and suite tables it hands the plug-in.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ae_custom_ui.h"
#include "ae_records.h"
#include "ae_smart_render.h"
#include "ae_suites.h"
#include "composition.h"
#include "converted_layers.h"
#include "host_handles.h"
#include "host_main_window.h"
#include "host_records.h"
#include "lent_worlds.h"
#include "plugin_module.h"
#include "track.h"

namespace headless {
struct HostState;
struct EffectInstance;
}  // namespace headless

// The host's reference to one applied effect.
struct PF_EffectRec {
    headless::HostState* host;
    headless::EffectInstance* instance;  // none for the commands of the plug-in as a whole
};

// An effect reference handed out through the interface suite.
struct AEGP_EffectRec {
    headless::EffectInstance* instance;
};

struct AEGP_StreamRec {
    headless::EffectInstance* instance;  // effect parameter streams
    std::int32_t paramIndex;
    const headless::HostLayer* layer;  // layer streams
    std::int32_t which;
};

namespace headless {

struct EffectInstance {
    PF_EffectRec ref{};
    PF_Handle sequenceData = nullptr;
    // By host index; index 0, the input layer, has no value of its own.
    std::vector<Track<ParamValue>> values;
    std::vector<bool> hidden;
};

// What the host keeps of a plug-in for as long as it stays loaded: a host
// sends parameter setup once per load and keeps what was registered.
struct PluginLoad {
    bool paramsSetUp = false;
    std::vector<RegisteredParam> params;
    std::int32_t numParams = 0;
};

// The record of the plug-in at that path, for the whole process.
PluginLoad& LoadOf(const std::string& path);

// The value a parameter starts with: its registered default.
ParamValue DefaultValue(const PF_ParamDef& def);

// Everything the headless host keeps; its callbacks and suites work on it.
struct HostState {
    HostState(const std::string& pluginPath, solid_pixels pixels);
    ~HostState();

    PF_Err Dispatch(std::int32_t command, EffectInstance* instance, void* extra,
                    std::int32_t timeTicks);
    EffectInstance& Instance(std::size_t instance);
    std::int32_t Ticks(double seconds) const;
    static double Seconds(std::int32_t ticks, std::uint32_t scale);
    std::int32_t IndexOf(std::uint32_t id) const;
    bool ParamIndex(std::int32_t index) const;  // a registered parameter's index
    // A value as the parameter at a host index keeps it: clamped to its
    // registered range. Raises std::out_of_range for a value its storage
    // cannot hold (16.16 fixed point for angles and points).
    ParamValue Stored(std::int32_t index, ParamValue value) const;
    // The parameter at a host index as a checkout at that time gives it.
    PF_ParamDef ValueAt(const EffectInstance& instance, std::int32_t index, double seconds) const;
    // Points as a render at its downsample factors sees them: in the pixels of
    // the downsampled layer (z, like x, in horizontal ones).
    void ToRenderResolution(PF_ParamDef& param) const;
    // The layer a layer parameter names at that time; none for no layer.
    const HostLayer* ChosenLayer(const EffectInstance& instance, std::int32_t index,
                                 double seconds) const;
    bool ValidLayer(const HostLayer* layer) const;
    PF_Err PreRenderCheckout(EffectInstance& instance, std::int32_t index, std::int32_t checkoutId,
                             const PF_RenderRequest& request, std::int32_t time,
                             std::int32_t timeStep, std::uint32_t timeScale,
                             PF_CheckoutResult& result);
    PF_Err PixelCheckout(std::int32_t checkoutId, PF_EffectWorld** pixels);
    PF_Err OutputCheckout(PF_EffectWorld** output);
    RenderResult Render(const RenderRequest& request, EffectInstance& instance);
    void Fault(const std::string& what) { faults.push_back(what); }

    // Outlives the plug-in's module: the plug-in's windows are gone first.
    HostMainWindow mainWindow;
    PluginModule module;
    Composition composition;
    HostHandles handles;
    PF_Handle globalData = nullptr;
    double currentSeconds = 0.0;

    std::vector<RegisteredParam> params;
    std::vector<std::unique_ptr<EffectInstance>> instances;
    std::unique_ptr<EffectInstance> globalInstance;  // the reference of the plug-in-wide commands

    PF_OutData lastOut{};
    std::vector<CommandRecord> commands;
    std::string registeredName;
    std::int32_t registrations = 0;
    std::vector<StreamFlagCall> streamFlagCalls;
    std::vector<DrawImage> drawImages;
    std::vector<DrawCall> drawCalls;
    std::vector<std::int32_t> cursors;

    std::set<std::pair<std::string, std::int32_t>> withheld;
    std::map<std::pair<std::string, std::int32_t>, std::int32_t> suiteCounts;
    std::vector<std::string> missingSuites;
    std::vector<std::string> faults;
    std::map<AEGP_StreamRefH, std::unique_ptr<AEGP_StreamRec>> streams;
    std::map<AEGP_EffectRefH, std::unique_ptr<AEGP_EffectRec>> effectRefs;
    std::int32_t openStreamValues = 0;
    std::int32_t openParamCheckouts = 0;

    bool noDrawingReference = false;
    bool failPixelCheckouts = false;
    bool stateCoversPixels = true;
    std::int32_t rowPadding = 0;
    ConvertedLayers convertedLayers;

    // During one render: its instance, request, records and lent buffers.
    EffectInstance* renderInstance = nullptr;
    RenderRequest renderRequest{};
    RenderResult* renderResult = nullptr;
    bool stagesWanted = false;
    LentWorlds* lentWorlds = nullptr;
};

// The callbacks of the input record and the smart-render extras, and the basic
// suite. Each finds the host that is inside a command on the calling thread.
struct HostBridge {
    static HostState& Active();
    // Makes host the one the callbacks of this thread reach, for a scope.
    class Scope {
    public:
        explicit Scope(HostState& host);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HostState* previous;
    };

    static const PF_UtilCallbacks utilCallbacks;
    static const PF_InteractCallbacks interactCallbacks;
    static const PF_BasicSuite basicSuite;
    static const PF_PreRenderCallbacks preRenderCallbacks;
    static const PF_SmartRenderCallbacks smartRenderCallbacks;

    // The suite table of a name and version; none when the host has no such.
    static const void* SuiteTable(const char* name, std::int32_t version);
    static EffectInstance* InstanceOf(PF_EffectRef effect);
    static const HostLayer* Layer(AEGP_LayerH layer);
};

// The one drawing context of the Effect Controls panel.
PF_ContextH EffectControlsContext();

}  // namespace headless
