/*
 * Puts a public face on one HostState, which holds all the data. Commands go to the plug-in
 * through its Dispatch or Render, setters change what later commands will see, and getters read
 * what earlier ones left behind. The order matters: ParamsSetup fills the parameter list,
 * AddInstance sizes an instance's values from that list, and the value setters then look a
 * parameter up by id to find its slot. Host index 0 is the input layer throughout, so parameter i
 * of the list sits at index i + 1.
 */
#include "headless_host.h"

#include <stdexcept>

#include "host_bridge.h"

namespace headless {

HeadlessHost::HeadlessHost(const std::string& pluginPath, solid_pixels pixels)
    : state(std::make_unique<HostState>(pluginPath, pixels))
{
}

HeadlessHost::~HeadlessHost()
{
    // Sequences are set down before the global data. SequenceSetdown clears the handle, so an
    // instance already set down by the caller is skipped here.
    for (std::size_t i = 0; i < state->instances.size(); ++i)
        if (state->instances[i]->sequenceData)
            SequenceSetdown(i);
    if (state->globalData)
        GlobalSetdown();
}

Composition& HeadlessHost::Comp()
{
    return state->composition;
}

PF_Err HeadlessHost::GlobalSetup()
{
    return state->Dispatch(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, 0);
}

PF_Err HeadlessHost::ParamsSetup()
{
    // A reference to the process-wide record, so what is written to it below reaches later hosts
    // of the same path.
    PluginLoad& load = LoadOf(state->module.Path());
    if (load.paramsSetUp) {
        state->params = load.params;
        // Stands in for the plug-in's answer: every field is blank but the parameter count, and
        // the log entry is marked as not sent.
        state->lastOut = PF_OutData{};
        state->lastOut.num_params = load.numParams;
        CommandRecord known;
        known.command = PF_Cmd_PARAMS_SETUP;
        known.sent = false;
        state->commands.push_back(known);
        return PF_Err_NONE;
    }

    // Drops what an earlier failed attempt may have registered, so that a retry starts from an
    // empty list.
    state->params.clear();
    const PF_Err result = state->Dispatch(PF_Cmd_PARAMS_SETUP, nullptr, nullptr, 0);
    if (result != PF_Err_NONE)
        return result;
    // The plug-in counts the input layer too: with 5 parameters added it must report 6. A mismatch
    // is recorded as a fault but does not fail the command.
    if (state->lastOut.num_params != static_cast<std::int32_t>(state->params.size()) + 1)
        state->Fault("the parameter count is not the parameters added plus the input layer");
    // Reached only on success, so after a failed setup the next call sends the command again.
    load.paramsSetUp = true;
    load.params = state->params;
    load.numParams = state->lastOut.num_params;
    return result;
}

std::size_t HeadlessHost::AddInstance()
{
    auto instance = std::make_unique<EffectInstance>();
    // The instance lives on the heap, so this pointer to it stays good when the list of instances
    // grows.
    instance->ref = {state.get(), instance.get()};
    // One slot more than there are parameters, for the input layer at index 0. Parameters
    // registered later get no slot in this instance.
    instance->values.resize(state->params.size() + 1);
    instance->hidden.assign(state->params.size() + 1, false);
    // Raises std::out_of_range when the composition has no layer at that index.
    const HostLayer& layer = state->composition.layers.at(state->composition.effectLayer);
    for (std::size_t i = 0; i < state->params.size(); ++i) {
        ParamValue value = DefaultValue(state->params[i].def);
        // The plug-in gives the x and y of a 3D point's default in percent of
        // the layer's size; the value is in pixels.
        if (state->params[i].def.param_type == PF_Param_POINT_3D) {
            // On a layer 1920 wide a default of 50 becomes 50 * 19.2 = 960. The size is read now,
            // so the effect layer needs its image before the instance is added; without one x and
            // y become 0. The z value stays as registered.
            value.number[0] *= layer.image.width / 100.0;
            value.number[1] *= layer.image.height / 100.0;
        }
        instance->values[i + 1].Set(value);
    }
    state->instances.push_back(std::move(instance));
    return state->instances.size() - 1;
}

PF_Err HeadlessHost::SequenceSetup(std::size_t instance)
{
    return state->Dispatch(PF_Cmd_SEQUENCE_SETUP, &state->Instance(instance), nullptr,
                           state->Ticks(state->currentSeconds));
}

PF_Err HeadlessHost::SequenceResetup(std::size_t instance)
{
    return state->Dispatch(PF_Cmd_SEQUENCE_RESETUP, &state->Instance(instance), nullptr,
                           state->Ticks(state->currentSeconds));
}

PF_Err HeadlessHost::SequenceFlatten(std::size_t instance)
{
    return state->Dispatch(PF_Cmd_SEQUENCE_FLATTEN, &state->Instance(instance), nullptr,
                           state->Ticks(state->currentSeconds));
}

PF_Err HeadlessHost::SequenceSetdown(std::size_t instance)
{
    EffectInstance& target = state->Instance(instance);
    const PF_Err result = state->Dispatch(PF_Cmd_SEQUENCE_SETDOWN, &target, nullptr,
                                          state->Ticks(state->currentSeconds));
    // The host forgets the handle whatever the plug-in did with it.
    target.sequenceData = nullptr;
    return result;
}

PF_Err HeadlessHost::UpdateParamsUI(std::size_t instance)
{
    return state->Dispatch(PF_Cmd_UPDATE_PARAMS_UI, &state->Instance(instance), nullptr,
                           state->Ticks(state->currentSeconds));
}

PF_Err HeadlessHost::About()
{
    return state->Dispatch(PF_Cmd_ABOUT, nullptr, nullptr, 0);
}

PF_Err HeadlessHost::GlobalSetdown()
{
    return state->Dispatch(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr, 0);
}

PF_Err HeadlessHost::SendEvent(PF_EventExtra& event, std::size_t instance)
{
    // Replaces whatever context the caller had put in the event.
    event.contextH = EffectControlsContext();
    return state->Dispatch(PF_Cmd_EVENT, &state->Instance(instance), &event,
                           state->Ticks(state->currentSeconds));
}

RenderResult HeadlessHost::Render(const RenderRequest& request, std::size_t instance)
{
    return state->Render(request, state->Instance(instance));
}

PF_Err HeadlessHost::Send(std::int32_t command, std::size_t instance, void* extra)
{
    // An instance number past the end is no error here: the command goes out without an instance.
    EffectInstance* target =
        instance < state->instances.size() ? state->instances[instance].get() : nullptr;
    return state->Dispatch(command, target, extra, state->Ticks(state->currentSeconds));
}

PF_PluginVersion HeadlessHost::PluginVersion() const
{
    // Calls the plug-in's version function directly, not through Dispatch.
    return state->module.Version()();
}

const std::string& HeadlessHost::PluginPath() const
{
    return state->module.Path();
}

void HeadlessHost::SetSequenceData(PF_Handle handle, std::size_t instance)
{
    state->Instance(instance).sequenceData = handle;
}

void HeadlessHost::SetTime(double seconds)
{
    // Kept in seconds and turned into ticks as each command is sent, so it holds for all later
    // ones until set again.
    state->currentSeconds = seconds;
}

void HeadlessHost::SetParam(std::uint32_t id, const ParamValue& value, std::size_t instance)
{
    const std::int32_t index = state->IndexOf(id);
    if (index < 0)
        throw std::out_of_range("no parameter of id " + std::to_string(id));
    // Stored runs before Set, so a value it refuses leaves the old value and its keyframes as they
    // were.
    state->Instance(instance).values[static_cast<std::size_t>(index)].Set(state->Stored(index, value));
}

void HeadlessHost::AddKeyframe(std::uint32_t id, double seconds, const ParamValue& value,
                               std::size_t instance)
{
    const std::int32_t index = state->IndexOf(id);
    if (index < 0)
        throw std::out_of_range("no parameter of id " + std::to_string(id));
    state->Instance(instance).values[static_cast<std::size_t>(index)].AddKey(seconds,
                                                                             state->Stored(index, value));
}

std::vector<ParamValue> HeadlessHost::ParamValues(std::uint32_t id, std::size_t instance) const
{
    const std::int32_t index = state->IndexOf(id);
    if (index < 0)
        throw std::out_of_range("no parameter of id " + std::to_string(id));
    // The instance is checked here and the slot by at(), so a bad number of either kind raises
    // std::out_of_range.
    if (instance >= state->instances.size())
        throw std::out_of_range("no effect instance " + std::to_string(instance));
    return state->instances[instance]->values.at(static_cast<std::size_t>(index)).Values();
}

void HeadlessHost::WithholdSuite(const std::string& name, std::int32_t version)
{
    // Only this exact pair is withheld; other versions of the same suite are not affected.
    state->withheld.insert({name, version});
}

void HeadlessHost::SetNoDrawingReference(bool none)
{
    state->noDrawingReference = none;
}

void HeadlessHost::SetFailPixelCheckouts(bool fail)
{
    state->failPixelCheckouts = fail;
}

void HeadlessHost::SetStateCoversPixels(bool covers)
{
    state->stateCoversPixels = covers;
}

void HeadlessHost::SetStagesWanted(bool wanted)
{
    state->stagesWanted = wanted;
}

void HeadlessHost::SetRowPadding(std::int32_t bytes)
{
    // The padding is part of the key of the converted layers, so a new value makes the next
    // checkout convert them again.
    state->rowPadding = bytes;
}

const PF_OutData& HeadlessHost::LastOutData() const
{
    return state->lastOut;
}

const std::vector<CommandRecord>& HeadlessHost::Commands() const
{
    // The list grows with each command, so a reference to one of its records may not outlast the
    // next command.
    return state->commands;
}

const CommandRecord& HeadlessHost::LastCommand() const
{
    // Needs at least one command on record.
    return state->commands.back();
}

PF_Handle HeadlessHost::GlobalData() const
{
    return state->globalData;
}

PF_Handle HeadlessHost::SequenceData(std::size_t instance) const
{
    return instance < state->instances.size() ? state->instances[instance]->sequenceData : nullptr;
}

HostHandles& HeadlessHost::Handles()
{
    return state->handles;
}

const std::string& HeadlessHost::RegisteredName() const
{
    return state->registeredName;
}

std::int32_t HeadlessHost::RegistrationCount() const
{
    return state->registrations;
}

const std::vector<RegisteredParam>& HeadlessHost::Params() const
{
    return state->params;
}

std::int32_t HeadlessHost::IndexOf(std::uint32_t id) const
{
    return state->IndexOf(id);
}

bool HeadlessHost::Hidden(std::uint32_t id, std::size_t instance) const
{
    const std::int32_t index = state->IndexOf(id);
    // An unknown parameter or instance reads as not hidden.
    if (index < 0 || instance >= state->instances.size())
        return false;
    return state->instances[instance]->hidden[static_cast<std::size_t>(index)];
}

const std::vector<StreamFlagCall>& HeadlessHost::StreamFlagCalls() const
{
    return state->streamFlagCalls;
}

const std::vector<DrawImage>& HeadlessHost::DrawImages() const
{
    return state->drawImages;
}

const std::vector<DrawCall>& HeadlessHost::DrawCalls() const
{
    return state->drawCalls;
}

void* HeadlessHost::MainWindow()
{
    return state->mainWindow.Handle();
}

std::vector<std::string> HeadlessHost::LinksOpened() const
{
    static const std::string marker = "open_link ";
    std::vector<std::string> links;
    for (const CommandRecord& command : state->commands) {
        std::size_t at = 0;
        while ((at = command.log.find(marker, at)) != std::string::npos) {
            // The marker counts only at the start of a line: "open_link a", then a line "x
            // open_link b", gives just "a".
            if (at == 0 || command.log[at - 1] == '\n') {
                // A last line without a line break is read to the end of the log.
                const std::size_t end = command.log.find('\n', at);
                links.push_back(command.log.substr(at + marker.size(),
                                                   end == std::string::npos ? std::string::npos
                                                                            : end - at - marker.size()));
            }
            // Steps past this marker, or the search would find it again forever.
            at += marker.size();
        }
    }
    return links;
}

const std::vector<std::string>& HeadlessHost::MissingSuites() const
{
    return state->missingSuites;
}

std::vector<std::string> HeadlessHost::Faults() const
{
    // Faults of the handles come first, then the host's own, so the list as a whole is not in
    // order of time.
    std::vector<std::string> faults = state->handles.Faults();
    faults.insert(faults.end(), state->faults.begin(), state->faults.end());
    return faults;
}

std::int32_t HeadlessHost::OpenSuites() const
{
    std::int32_t open = 0;
    // Adds up the counts per name and version: one suite held twice and another once give 3.
    for (const auto& count : state->suiteCounts)
        open += count.second;
    return open;
}

std::size_t HeadlessHost::OpenStreams() const
{
    return state->streams.size();
}

std::size_t HeadlessHost::OpenEffectRefs() const
{
    return state->effectRefs.size();
}

std::int32_t HeadlessHost::OpenStreamValues() const
{
    return state->openStreamValues;
}

std::int32_t HeadlessHost::OpenParamCheckouts() const
{
    return state->openParamCheckouts;
}

std::size_t HeadlessHost::LayerConversions() const
{
    // A running total that never falls; compare it before and after a render to see whether that
    // render converted anything.
    return state->convertedLayers.Count();
}

}  // namespace headless
