#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ae_records.h"
#include "composition.h"
#include "host_handles.h"
#include "host_records.h"

namespace headless {

struct HostState;

// Drives the plug-in as the compositing host would, one command at a time, on
// the calling thread, over a scripted composition; and records what the
// plug-in asked of it so that tests can check it. Its records are its own,
// not the real host's.
//
// One host at a time may be inside a command on a thread: the plug-in's
// callbacks find the host through the thread they run on.
class HeadlessHost {
public:
    // Raises std::runtime_error when the plug-in does not load. With
    // solid_pixels::deferred the composition's solid has no pixels until given.
    explicit HeadlessHost(const std::string& pluginPath, solid_pixels pixels = solid_pixels::made);
    // Sends sequence setdown for every live instance and global setdown if the
    // plug-in is still set up, then unloads it.
    ~HeadlessHost();

    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Composition& Comp();

    // Commands. Instances are numbered from 0 in the order AddInstance made
    // them; an instance takes the parameters registered so far.
    PF_Err GlobalSetup();
    // Sent once per load of the plug-in, as a host does: a later host over the
    // same load takes the parameters the plug-in registered then.
    PF_Err ParamsSetup();
    std::size_t AddInstance();
    PF_Err SequenceSetup(std::size_t instance = 0);
    PF_Err SequenceResetup(std::size_t instance = 0);
    PF_Err SequenceFlatten(std::size_t instance = 0);
    PF_Err SequenceSetdown(std::size_t instance = 0);
    PF_Err UpdateParamsUI(std::size_t instance = 0);
    PF_Err About();
    PF_Err GlobalSetdown();
    // The host fills in the context; the plug-in's answer comes back in event.
    PF_Err SendEvent(PF_EventExtra& event, std::size_t instance = 0);
    // A custom-UI event of event.e_type at a point of the control of
    // parameter `id`, given from the control's top-left corner. The host
    // fills in the rest as its Effect Controls panel lays the control out
    // (ControlFrame): the panel point, the frames, the panel area; it keeps
    // the cursor the plug-in sets (Cursors).
    PF_Err SendControlEvent(PF_EventExtra& event, std::uint32_t id, PF_Point point, std::size_t instance = 0);
    // Smart pre-render, then smart render unless pre-render failed.
    RenderResult Render(const RenderRequest& request, std::size_t instance = 0);
    // Any command code, with the instance's records (none for an instance not
    // made) and the given extra record.
    PF_Err Send(std::int32_t command, std::size_t instance = 0, void* extra = nullptr);

    PF_PluginVersion PluginVersion() const;
    const std::string& PluginPath() const;

    // Gives an instance the sequence data a project brought along, as when the
    // host opens a saved project: a handle from Handles().
    void SetSequenceData(PF_Handle handle, std::size_t instance = 0);

    // The effect layer's time that commands other than render carry.
    void SetTime(double seconds);

    // Parameter values by parameter id; a constant value drops the keyframes.
    // Values are clamped to the range the plug-in registered; one the
    // parameter's storage cannot hold raises std::out_of_range.
    void SetParam(std::uint32_t id, const ParamValue& value, std::size_t instance = 0);
    void AddKeyframe(std::uint32_t id, double seconds, const ParamValue& value,
                     std::size_t instance = 0);
    // A parameter's values as stored: at each of its keys, or its constant.
    std::vector<ParamValue> ParamValues(std::uint32_t id, std::size_t instance = 0) const;

    // Switches that make the host behave the ways a real one may.
    void WithholdSuite(const std::string& name, std::int32_t version);
    void SetNoDrawingReference(bool none);
    void SetFailPixelCheckouts(bool fail);
    void SetRowPadding(std::int32_t bytes);
    // Off: a layer parameter's state follows only which layer it names, not
    // that layer's pixels or size, as a host that tracks no sources would.
    void SetStateCoversPixels(bool covers);
    // On: the plug-in is told, at global setup, that the host wants the
    // stages of its renders (RenderResult::stages).
    void SetStagesWanted(bool wanted);

    // What the plug-in told and asked.
    const PF_OutData& LastOutData() const;
    const std::vector<CommandRecord>& Commands() const;
    const CommandRecord& LastCommand() const;
    PF_Handle GlobalData() const;
    PF_Handle SequenceData(std::size_t instance = 0) const;
    HostHandles& Handles();
    const std::string& RegisteredName() const;
    std::int32_t RegistrationCount() const;
    // Host index 1 is element 0; index 0 is the host's own input layer.
    const std::vector<RegisteredParam>& Params() const;
    std::int32_t IndexOf(std::uint32_t id) const;  // -1 when not registered
    bool Hidden(std::uint32_t id, std::size_t instance = 0) const;
    const std::vector<StreamFlagCall>& StreamFlagCalls() const;
    const std::vector<DrawImage>& DrawImages() const;
    const std::vector<DrawCall>& DrawCalls() const;
    // Where the panel puts the control of a parameter, in panel coordinates,
    // and the parameter's title row above it.
    PF_LRect ControlFrame(std::uint32_t id) const;
    PF_LRect TitleFrame(std::uint32_t id) const;
    // The cursors the plug-in set in cursor events, in order.
    const std::vector<std::int32_t>& Cursors() const;
    // Links the plug-in opened: a test build of the plug-in reports each as a
    // line "open_link <url>" on the standard error stream.
    std::vector<std::string> LinksOpened() const;
    // The main window the plug-in gets when it asks for it.
    void* MainWindow();
    // "name version" of every suite asked for that the host did not give.
    const std::vector<std::string>& MissingSuites() const;
    // Misuse the host noticed: unknown or doubly given back handles, streams,
    // effect references, drawing objects; calls outside their command.
    std::vector<std::string> Faults() const;
    // What the plug-in holds of the host right now; all 0 between commands
    // when it gives everything back.
    std::int32_t OpenSuites() const;
    std::size_t OpenStreams() const;
    std::size_t OpenEffectRefs() const;
    std::int32_t OpenStreamValues() const;
    std::int32_t OpenParamCheckouts() const;
    // How often the host converted a layer's pixels into a render's bit
    // depth; it keeps each conversion until the layer's pixels (its revision
    // or image), the depth, the downsample factors or the row padding change.
    std::size_t LayerConversions() const;

private:
    std::unique_ptr<HostState> state;
};

}  // namespace headless
