#include "scene_runner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "image_file.h"

namespace headless {

namespace {

// What the plug-in wrote about the failure has reached the standard error
// stream as it was written, before this.
void Require(PF_Err result, const char* command)
{
    if (result != PF_Err_NONE)
        throw std::runtime_error(std::string(command) + " failed with " + std::to_string(result));
}

// Names compare without case, '_' and '-' standing for blanks.
std::string Normalized(const std::string& name)
{
    std::string result;
    for (char c : name)
        result += c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// What a parameter of the type takes, by how many values; none for those
// that hold no value a scene can give.
struct ValueForm {
    std::size_t least;
    std::size_t most;
    const char* text;
};

const ValueForm* FormOf(PF_ParamType type)
{
    static const ValueForm number{1, 1, "one number"};
    static const ValueForm point{2, 2, "x y"};
    static const ValueForm point3D{3, 3, "x y z"};
    static const ValueForm color{3, 4, "red green blue [alpha]"};
    static const ValueForm layer{1, 1, "one layer name or none"};
    switch (type) {
    case PF_Param_FLOAT_SLIDER:
    case PF_Param_ANGLE:
    case PF_Param_POPUP:
    case PF_Param_CHECKBOX:
        return &number;
    case PF_Param_POINT:
        return &point;
    case PF_Param_POINT_3D:
        return &point3D;
    case PF_Param_COLOR:
        return &color;
    case PF_Param_LAYER:
        return &layer;
    default:
        return nullptr;
    }
}

A_Ratio Ratio(double value)
{
    return {static_cast<std::int32_t>(std::lround(value * 100.0)), 100};
}

// Keyframed poses move position and target in straight lines; the layer
// looks from the one at the other at whatever time is asked for.
void SetPoses(HostLayer& layer, const std::vector<ScenePose>& poses)
{
    if (poses.size() == 1) {
        layer.toWorld.Set(LookAtMatrix(poses[0].position, poses[0].target));
        return;
    }
    for (const ScenePose& pose : poses) {
        LayerAim aim;
        std::copy(pose.position, pose.position + 3, aim.position);
        std::copy(pose.target, pose.target + 3, aim.target);
        layer.aim.AddKey(pose.seconds, aim);
    }
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000.0);
    return text;
}

// Why a folder could not be made: a link on the way that leads nowhere
// says the system's "exists" of its own name, not where it leads.
std::string WhyNoFolder(const std::filesystem::path& folder, const std::error_code& error)
{
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code ignored;
        if (std::filesystem::is_symlink(at, ignored) && !std::filesystem::exists(at, ignored))
            return (at == folder ? std::string("it") : at.string()) + " is a link to " +
                   std::filesystem::read_symlink(at, ignored).string() + ", which is not there";
        if (at == at.parent_path())
            break;
    }
    return error.message();
}

void SetStream(HostLayer& layer, std::int32_t which, double a, double b = 0, double c = 0, double d = 0)
{
    StreamNumbers numbers;
    numbers.v[0] = a;
    numbers.v[1] = b;
    numbers.v[2] = c;
    numbers.v[3] = d;
    layer.streams[which].Set(numbers);
}

// The effect's motion blur parameters: its choice of shutter (the
// composition's, its own, none), its sample count and its own angle.
constexpr std::uint32_t motionBlurChoice = 2102;
constexpr std::uint32_t motionBlurSamples = 2103;
constexpr std::uint32_t ownShutterAngle = 2104;
constexpr double compositionChoice = 1;
constexpr double ownChoice = 2;

// The widest motion blur any of the values the host holds gives, the effect
// reading them at each frame's start; `lines` by parameter id.
EffectBlur BlurOf(const HeadlessHost& host, const std::vector<std::pair<std::uint32_t, int>>& lines)
{
    EffectBlur blur;
    for (const ParamValue& choice : host.ParamValues(motionBlurChoice)) {
        blur.compositionShutter = blur.compositionShutter || choice.number[0] == compositionChoice;
        blur.ownShutter = blur.ownShutter || choice.number[0] == ownChoice;
    }
    for (const ParamValue& samples : host.ParamValues(motionBlurSamples))
        blur.samples = std::max(blur.samples, samples.number[0]);
    for (const ParamValue& angle : host.ParamValues(ownShutterAngle))
        blur.ownAngle = std::max(blur.ownAngle, angle.number[0]);
    for (const auto& [id, line] : lines) {
        if (id == motionBlurChoice)
            blur.choiceLines.push_back(line);
        else if (id == motionBlurSamples)
            blur.sampleLines.push_back(line);
        else if (id == ownShutterAngle)
            blur.angleLines.push_back(line);
    }
    return blur;
}

}  // namespace

SceneRunner::SceneRunner(HeadlessHost& host, const Scene& scene, std::ostream* timings)
    : host(host), scene(scene), timings(timings)
{
    // Asked before the plug-in's global setup, which sets its renderer up to measure.
    if (timings)
        host.SetStagesWanted(true);
}

void SceneRunner::Setup()
{
    const auto start = Clock::now();
    Composition& comp = host.Comp();
    comp.width = scene.width;
    comp.height = scene.height;
    comp.pixelAspect = scene.pixelAspect;
    comp.timeScale = scene.timeScale;
    comp.frameTicks = scene.frameTicks;
    HostLayer& effectLayer = comp.layers.at(comp.effectLayer);
    // An opaque black solid already there is kept: a frame-sized image is a
    // large share of a one-frame run. The layers' pixels are made on a thread
    // of their own while the plug-in sets itself up, so such a run waits for
    // the longer of the two rather than both.
    const bool newSolid = effectLayer.revision != 0 || effectLayer.image.width != scene.width ||
                          effectLayer.image.height != scene.height;
    auto layerPixels = std::async(std::launch::async, [this, newSolid] {
        std::vector<HostImage> images;
        images.reserve(scene.layers.size() + 1);
        images.push_back(newSolid ? HostImage::Filled(scene.width, scene.height, 1, 0, 0, 0) : HostImage());
        for (const SceneLayer& source : scene.layers)
            images.push_back(source.image);
        return images;
    });
    if (scene.motionBlur) {
        comp.flags |= AEGP_CompFlag_ENABLE_MOTION_BLUR;
        effectLayer.flags |= AEGP_LayerFlag_MOTION_BLUR;
        comp.shutterAngle = Ratio(scene.shutterAngle);
        comp.shutterPhase = Ratio(scene.shutterPhase);
    }

    std::vector<HostLayer*> sceneLayers;
    for (const SceneLayer& source : scene.layers)
        sceneLayers.push_back(&comp.AddLayer(AEGP_ObjectType_AV, source.name));
    if (scene.camera.present) {
        HostLayer& camera = comp.AddLayer(AEGP_ObjectType_CAMERA, "Camera");
        camera.cameraType = scene.camera.orthographic ? AEGP_CameraType_ORTHOGRAPHIC : AEGP_CameraType_PERSPECTIVE;
        SetPoses(camera, scene.camera.poses);
        SetStream(camera, AEGP_LayerStream_ZOOM, scene.camera.zoom);
    }
    for (const SceneLight& source : scene.lights) {
        HostLayer& light = comp.AddLayer(AEGP_ObjectType_LIGHT, source.name);
        light.lightType = source.type;
        SetPoses(light, source.poses);
        SetStream(light, AEGP_LayerStream_INTENSITY, source.intensity);
        SetStream(light, AEGP_LayerStream_COLOR, source.color[0], source.color[1], source.color[2], 1.0);
        SetStream(light, AEGP_LayerStream_CONE_ANGLE, source.coneAngle);
        SetStream(light, AEGP_LayerStream_CONE_FEATHER, source.coneFeather);
        SetStream(light, AEGP_LayerStream_CASTS_SHADOWS, source.castsShadows ? 1.0 : 0.0);
    }
    // Every layer lasts to the clock's end: the samples of the last frame,
    // however late and far its shutter reaches, find it, also where the
    // effect reads its end rounded to a float.
    const double end = static_cast<double>(0x7FFFFFFF - 1) / comp.timeScale;
    for (HostLayer& layer : comp.layers)
        layer.duration = std::max(layer.duration, end - layer.inPoint);

    const auto global = Clock::now();
    Require(host.GlobalSetup(), "global setup");
    const double globalSeconds = SecondsSince(global);
    std::vector<HostImage> images = layerPixels.get();
    if (newSolid)
        effectLayer.image = std::move(images[0]);
    for (std::size_t i = 0; i < sceneLayers.size(); ++i)
        sceneLayers[i]->image = std::move(images[i + 1]);
    Require(host.ParamsSetup(), "parameter setup");
    Require(host.SequenceSetup(host.AddInstance()), "sequence setup");
    std::vector<std::pair<std::uint32_t, int>> lines;
    for (const SceneParam& param : scene.params)
        lines.emplace_back(SetParam(param), param.line);
    // Every sample of the last frame, however far the effect's values make
    // them reach, within the clock.
    scene.CheckFrames(BlurOf(host, lines));
    if (timings)
        *timings << "setup " << Milliseconds(SecondsSince(start)) << " (global setup "
                 << Milliseconds(globalSeconds) << ")\n";
}

ResolvedParam ResolveParam(const SceneParam& param, const std::vector<RegisteredParam>& params,
                           const Composition& comp)
{
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error("scene line " + std::to_string(param.line) + ": " + what);
    };

    // By id, or by name among the parameters that hold a value. Names map
    // one to one on their normalized form, so a name of another length is
    // passed over without normalizing it.
    const RegisteredParam* found = nullptr;
    const bool byId = std::all_of(param.parameter.begin(), param.parameter.end(),
                                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    for (const RegisteredParam& candidate : params) {
        const PF_ParamType type = candidate.def.param_type;
        if (type == PF_Param_GROUP_START || type == PF_Param_GROUP_END)
            continue;
        if (byId ? std::to_string(candidate.def.id) == param.parameter
                 : candidate.name.size() == param.parameter.size() &&
                       Normalized(candidate.name) == Normalized(param.parameter)) {
            found = &candidate;
            break;
        }
    }
    if (!found)
        fail("the effect has no parameter " + TextStart(param.parameter));

    ResolvedParam resolved;
    resolved.id = static_cast<std::uint32_t>(found->def.id);
    resolved.name = found->name.empty() ? "parameter " + std::to_string(found->def.id) : found->name;
    const ValueForm* form = FormOf(found->def.param_type);
    if (!form)
        fail(resolved.name + " holds no value a scene can set");
    const std::size_t count = param.values.size();
    if (count < form->least || count > form->most)
        fail(resolved.name + " takes " + form->text + ", not " + std::to_string(count) +
             (count == 1 ? " value" : " values"));

    ParamValue& value = resolved.value;
    if (found->def.param_type == PF_Param_LAYER) {
        const std::string& name = param.values[0];
        if (name != "none") {
            auto layer = std::find_if(comp.layers.begin(), comp.layers.end(), [&](const HostLayer& l) {
                return l.name == name && l.objectType == AEGP_ObjectType_AV && &l != &comp.layers.at(comp.effectLayer);
            });
            if (layer == comp.layers.end())
                fail("no image layer named " + TextStart(name));
            value.layerId = layer->id;
        }
        return resolved;
    }
    // A colour given as red, green, blue is opaque.
    if (found->def.param_type == PF_Param_COLOR)
        value.number[3] = 1.0;
    for (std::size_t i = 0; i < count; ++i)
        if (!DecimalNumber(param.values[i], value.number[i]))
            fail("'" + TextStart(param.values[i]) + "' is no number");
    // A choice or a check box is a whole number in its range: another would
    // be taken as some choice it does not name.
    const double number = value.number[0];
    const std::string written = TextStart(param.values[0]);
    if (found->def.param_type == PF_Param_POPUP) {
        const std::int32_t choices = std::max<std::int32_t>(found->def.u.popup.num_choices, 1);
        if (number != std::floor(number) || number < 1 || number > choices)
            fail(resolved.name + ": a choice is a whole number from 1 to " + std::to_string(choices) + ", not " +
                 written);
    }
    if (found->def.param_type == PF_Param_CHECKBOX && number != 0 && number != 1)
        fail(resolved.name + ": a check box is 0 or 1, not " + written);
    return resolved;
}

std::uint32_t SceneRunner::SetParam(const SceneParam& param)
{
    const ResolvedParam resolved = ResolveParam(param, host.Params(), host.Comp());
    // The host clamps to the parameter's range; a value its storage cannot
    // hold is refused, quoted as written.
    try {
        if (param.keyframe)
            host.AddKeyframe(resolved.id, param.seconds, resolved.value);
        else
            host.SetParam(resolved.id, resolved.value);
    } catch (const ValueOutOfRange& refused) {
        throw std::runtime_error("scene line " + std::to_string(param.line) + ": " + resolved.name + ": " +
                                 refused.Range() + ", not " +
                                 TextStart(param.values.at(static_cast<std::size_t>(refused.Index()))));
    }
    return resolved.id;
}

std::string SceneRunner::RenderFrame(std::int32_t frame)
{
    const auto start = Clock::now();
    RenderRequest request;
    request.seconds = static_cast<double>(frame) * host.Comp().frameTicks / host.Comp().timeScale;
    request.bitDepth = static_cast<std::int16_t>(scene.bitsPerChannel);
    // Files are made from the output's own bytes.
    request.keepPixels = true;
    request.downsampleX = scene.downsampleX;
    request.downsampleY = scene.downsampleY;
    // The downsampled pixels that cover the region.
    const PF_LRect& r = scene.region;
    request.region = {r.left / request.downsampleX, r.top / request.downsampleY,
                      Downsampled(r.right, request.downsampleX), Downsampled(r.bottom, request.downsampleY)};
    lastRender = host.Render(request);
    const RenderResult& result = lastRender;
    Require(result.preRenderError, "smart pre-render");
    Require(result.renderError, "smart render");
    if (result.pixels.width <= 0 || result.pixels.height <= 0)
        throw std::runtime_error("frame " + std::to_string(frame) + " rendered no image");

    const std::string path = scene.FramePath(frame);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw std::runtime_error("cannot make the folder " + folder.string() + ": " +
                                     WhyNoFolder(folder, error));
    }
    // What writers killed before left behind for this file; the folder is
    // listed once.
    if (!stale || folder != staleFolder) {
        stale.emplace(folder.empty() ? std::filesystem::path(".") : folder);
        staleFolder = folder;
    }
    stale->RemoveFor(std::filesystem::path(path).filename().string());
    const auto encoding = Clock::now();
    const std::vector<std::uint8_t> bytes = EncodeImage(result.pixels, path);
    const double encodeSeconds = SecondsSince(encoding);
    const auto writing = Clock::now();
    WriteFileBytes(bytes, path);
    if (timings) {
        const RenderTimes& times = result.times;
        *timings << "frame " << frame << ": conversion " << Milliseconds(times.conversion) << ", render "
                 << Milliseconds(times.plugin) << ", read-back " << Milliseconds(times.readBack) << ", encode "
                 << Milliseconds(encodeSeconds) << ", write " << Milliseconds(SecondsSince(writing))
                 << ", frame " << Milliseconds(SecondsSince(start)) << "\n";
        // The plug-in's own split of its render, which it reports when asked.
        if (!result.stages.empty()) {
            *timings << "frame " << frame << " stages: ";
            for (std::size_t i = 0; i < result.stages.size(); ++i)
                *timings << (i ? ", " : "") << result.stages[i].name << " "
                         << Milliseconds(result.stages[i].milliseconds / 1000.0);
            *timings << "\n";
        }
    }
    return path;
}

void SceneRunner::RenderAll(std::ostream& out, bool terminal)
{
    constexpr int barWidth = 30;
    const std::int32_t count = scene.lastFrame - scene.firstFrame + 1;
    const auto start = std::chrono::steady_clock::now();
    std::string first;
    std::string last;
    for (std::int32_t i = 0; i < count; ++i) {
        last = RenderFrame(scene.firstFrame + i);
        if (i == 0)
            first = last;
        if (terminal && !timings) {
            const int done = static_cast<int>(std::int64_t{barWidth} * (i + 1) / count);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            out << "\r[" << std::string(done, '#') << std::string(barWidth - done, '-') << "] " << (i + 1)
                << "/" << count << " frames, " << std::fixed;
            out.precision(2);
            out << spent.count() / (i + 1) << " s a frame" << std::flush;
        }
    }
    if (terminal && !timings)
        out << "\n";
    const auto where = [](const std::string& path) { return std::filesystem::absolute(path).string(); };
    if (count == 1)
        out << "wrote " << where(first) << "\n";
    else
        out << "wrote " << count << " frames, " << where(first) << " to " << where(last) << "\n";
}

}  // namespace headless
