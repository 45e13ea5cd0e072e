/*
 * Turns effect parameters into values over time and runs plug-in commands against a composition.
 * DefaultValue reads a definition's default, Stored brings a value into the range its kind allows,
 * and ValueAt reads a track at a time and writes the plug-in's own units into a copy of the
 * definition. Dispatch fills the input and output records, adds each parameter's value when there
 * is an instance, calls the plug-in, then checks what came back and records the result. Parameter
 * indexes start at 1: definitions sit at index - 1, while an instance's tracks are addressed by
 * the index itself.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "host_bridge.h"
#include "log_capture.h"

namespace headless {

ParamValue ParamValue::Number(double value)
{
    ParamValue v;
    v.number[0] = value;
    return v;
}

ParamValue ParamValue::Point(double x, double y)
{
    ParamValue v;
    v.number[0] = x;
    v.number[1] = y;
    return v;
}

ParamValue ParamValue::Point3D(double x, double y, double z)
{
    ParamValue v;
    v.number[0] = x;
    v.number[1] = y;
    v.number[2] = z;
    return v;
}

// Components are kept as red, green, blue, alpha from 0 to 1. ValueAt moves alpha to the front
// when it fills the 8-bit colour.
ParamValue ParamValue::Color(double red, double green, double blue, double alpha)
{
    ParamValue v;
    v.number[0] = red;
    v.number[1] = green;
    v.number[2] = blue;
    v.number[3] = alpha;
    return v;
}

// An id of 0 means no layer: ChosenLayer and ValueAt both test for it before they look the id up.
ParamValue ParamValue::Layer(std::uint32_t layerId)
{
    ParamValue v;
    v.layerId = layerId;
    return v;
}

ParamValue DefaultValue(const PF_ParamDef& def)
{
    const PF_ParamDefUnion& u = def.u;
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        return ParamValue::Number(u.slider.default_value);
    case PF_Param_ANGLE:
        return ParamValue::Number(u.angle.default_value / 65536.0);
    case PF_Param_POPUP:
        return ParamValue::Number(u.popup.default_value);
    case PF_Param_CHECKBOX:
        return ParamValue::Number(u.checkbox.default_value);
    case PF_Param_PATH:
        return ParamValue::Number(u.path.default_path_id);
    case PF_Param_POINT:
        return ParamValue::Point(u.point.x_default / 65536.0, u.point.y_default / 65536.0);
    case PF_Param_POINT_3D:
        return ParamValue::Point3D(u.point3d.x_default, u.point3d.y_default, u.point3d.z_default);
    case PF_Param_COLOR:
        return ParamValue::Color(u.color.default_value.red / 255.0, u.color.default_value.green / 255.0,
                                 u.color.default_value.blue / 255.0, u.color.default_value.alpha / 255.0);
    default:
        return {};
    }
}

namespace {

// Values of these kinds move between keyframes; the others hold.
bool Continuous(PF_ParamType type)
{
    return type == PF_Param_FLOAT_SLIDER || type == PF_Param_ANGLE || type == PF_Param_POINT ||
           type == PF_Param_POINT_3D || type == PF_Param_COLOR;
}

// fmax returns the other operand for a NaN, so a NaN becomes 0 before lround sees it. Halves round
// away from zero: 0.5 gives 127.5 and then 128.
std::uint8_t Channel(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(value, 0.0), 1.0) * 255.0));
}

}  // namespace

// The first request for a path creates its record. The map is static and its nodes do not move, so
// a returned reference stays good while other paths are added and after any one HostState is gone.
PluginLoad& LoadOf(const std::string& path)
{
    static std::map<std::string, PluginLoad> loads;
    return loads[path];
}

HostState::HostState(const std::string& pluginPath, solid_pixels pixels)
    : module(pluginPath), composition(pixels), globalInstance(std::make_unique<EffectInstance>())
{
    // Dispatch passes this ref for commands that have no instance. It holds the host's address, so
    // the host must stay where it was built.
    globalInstance->ref = {this, nullptr};
    if (module.FirstLoad())
        LoadOf(module.Path()) = PluginLoad();
}

HostState::~HostState() = default;

EffectInstance& HostState::Instance(std::size_t instance)
{
    if (instance >= instances.size())
        throw std::out_of_range("no effect instance " + std::to_string(instance));
    return *instances[instance];
}

std::int32_t HostState::Ticks(double seconds) const
{
    // Rounds to the nearest tick, because a product can fall just short of a whole number: 0.29 *
    // 100 is 28.999999999999996, which truncation would turn into 28.
    return static_cast<std::int32_t>(std::lround(seconds * composition.timeScale));
}

double HostState::Seconds(std::int32_t ticks, std::uint32_t scale)
{
    return scale ? static_cast<double>(ticks) / scale : 0.0;
}

// Gives the 1-based index of the first parameter with this id, or -1 when there is none, so the
// result can go straight to ValueAt only after a check.
std::int32_t HostState::IndexOf(std::uint32_t id) const
{
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].def.id == static_cast<std::int32_t>(id))
            return static_cast<std::int32_t>(i + 1);
    return -1;
}

bool HostState::ParamIndex(std::int32_t index) const
{
    return index >= 1 && index <= static_cast<std::int32_t>(params.size());
}

// Runs one command and returns the plug-in's own result. A null instance means a global command:
// it gets the global ref, no sequence data and no parameter array.
PF_Err HostState::Dispatch(std::int32_t command, EffectInstance* instance, void* extra,
                           std::int32_t timeTicks)
{
    const HostLayer& effectLayer = composition.layers.at(composition.effectLayer);

    PF_InData in{};
    in.inter = HostBridge::interactCallbacks;
    in.utils = &HostBridge::utilCallbacks;
    in.effect_ref = instance ? &instance->ref : &globalInstance->ref;
    in.basic_suite = &HostBridge::basicSuite;
    in.num_params = static_cast<std::int32_t>(params.size()) + 1;
    in.current_time = timeTicks;
    in.time_step = composition.frameTicks;
    in.local_time_step = composition.frameTicks;
    in.total_time = Ticks(effectLayer.duration);
    in.time_scale = composition.timeScale;
    in.width = effectLayer.image.width;
    in.height = effectLayer.image.height;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    // The scale is 1/1 unless a render is in progress; a downsample factor of 2 then gives 1/2.
    if (renderInstance) {
        in.downsample_x.den = static_cast<std::uint32_t>(renderRequest.downsampleX);
        in.downsample_y.den = static_cast<std::uint32_t>(renderRequest.downsampleY);
    }
    in.pixel_aspect_ratio = {composition.pixelAspect.num, composition.pixelAspect.den};
    in.global_data = globalData;
    in.sequence_data = instance ? instance->sequenceData : nullptr;

    // The output record starts with the current data pointers, so a command that leaves them alone
    // hands the same ones back.
    PF_OutData out{};
    out.global_data = globalData;
    out.sequence_data = in.sequence_data;

    // The parameters' values at this time, for the commands of an instance.
    std::vector<PF_ParamDef> values;
    std::vector<PF_ParamDef*> valuePointers;
    if (instance && !params.empty()) {
        values.resize(params.size() + 1);
        // Slot 0 belongs to no entry of params and stays zero. Two parameters therefore make three
        // slots, which agrees with num_params above.
        std::memset(&values[0], 0, sizeof values[0]);
        for (std::int32_t i = 1; ParamIndex(i); ++i)
            values[static_cast<std::size_t>(i)] = ValueAt(*instance, i, Seconds(timeTicks, in.time_scale));
        // Pointers are taken only once values has its final size; growing it later would leave
        // them dangling.
        for (PF_ParamDef& value : values)
            valuePointers.push_back(&value);
    }

    CommandRecord record;
    record.command = command;
    {
        HostBridge::Scope scope(*this);
        LogCapture log;
        record.result = module.Main()(static_cast<PF_Cmd>(command), &in, &out,
                                      valuePointers.empty() ? nullptr : valuePointers.data(), nullptr,
                                      extra);
        record.log = log.Finish();
    }

    // What the plug-in borrowed for the command it gives back before returning.
    if (in.current_time != timeTicks)
        Fault("command " + std::to_string(command) + " left the input record's current time changed");
    if (handles.LockedCount() != 0)
        Fault("command " + std::to_string(command) + " left a handle locked");

    // Only these two commands may replace the global data. The output record's pointer is the one
    // kept.
    if (command == PF_Cmd_GLOBAL_SETUP || command == PF_Cmd_GLOBAL_SETDOWN) {
        if (in.global_data != out.global_data)
            Fault("global data differs between the input and output records");
        globalData = out.global_data;
    }
    // The test relies on the numeric order of the command constants: each command from setup to
    // setdown may replace the instance's sequence data.
    if (instance && command >= PF_Cmd_SEQUENCE_SETUP && command <= PF_Cmd_SEQUENCE_SETDOWN) {
        if (in.sequence_data != out.sequence_data)
            Fault("sequence data differs between the input and output records");
        instance->sequenceData = out.sequence_data;
    }
    lastOut = out;
    commands.push_back(record);
    return record.result;
}

// Scales positions from full to render resolution and leaves other kinds alone. Depth has no
// factor of its own and uses the horizontal one: with factors 2 and 4, the 3D point (100, 100,
// 100) becomes (50, 25, 50).
void HostState::ToRenderResolution(PF_ParamDef& param) const
{
    const double x = renderRequest.downsampleX;
    const double y = renderRequest.downsampleY;
    if (param.param_type == PF_Param_POINT_3D) {
        param.u.point3d.x_value /= x;
        param.u.point3d.y_value /= y;
        param.u.point3d.z_value /= x;
    } else if (param.param_type == PF_Param_POINT) {
        param.u.point.x_value = static_cast<std::int32_t>(param.u.point.x_value / x);
        param.u.point.y_value = static_cast<std::int32_t>(param.u.point.y_value / y);
    }
}

// Compares addresses and never reads through the pointer, so it can be asked about any handle.
// Null matches nothing.
bool HostState::ValidLayer(const HostLayer* layer) const
{
    for (const HostLayer& candidate : composition.layers)
        if (&candidate == layer)
            return true;
    return false;
}

// Returns null for an index out of range, a parameter that is not a layer, or an id of 0. The
// track is read without blending, since ids have no values in between.
const HostLayer* HostState::ChosenLayer(const EffectInstance& instance, std::int32_t index,
                                        double seconds) const
{
    if (!ParamIndex(index) || params[static_cast<std::size_t>(index) - 1].def.param_type != PF_Param_LAYER)
        return nullptr;
    const ParamValue value = instance.values[static_cast<std::size_t>(index)].At(seconds);
    return value.layerId ? composition.LayerById(value.layerId) : nullptr;
}

namespace {

// The shortest text that reads back as the value: -32768.001, not -32768.
std::string Exactly(double value)
{
    // The shortest form of a double needs at most 24 characters, so the buffer always suffices.
    // to_chars writes no terminator; the length comes from written.ptr.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

// The index is the position of the offending component, 0 for x or an angle and 1 for y, not the
// parameter's index.
ValueOutOfRange::ValueOutOfRange(const std::string& range, int index, double value)
    : std::out_of_range(range + ", not " + Exactly(value)), range(range), index(index)
{
}

// Sliders, popups, checkboxes and colours are adjusted to fit, while angles and 2D points out of
// range throw. An index of 0 wraps to a huge position, which at() rejects.
ParamValue HostState::Stored(std::int32_t index, ParamValue value) const
{
    const PF_ParamDef& def = params.at(static_cast<std::size_t>(index) - 1).def;
    const auto fixed = [&](int count, const char* what) {
        // 16.16 fixed point in 32 bits.
        constexpr double limit = 32768.0;
        // The upper bound is tested after scaling because 32768 * 65536 is 2147483648, one more
        // than 32 bits hold, while -32768 still fits. Writing the test as a negated "in range"
        // also rejects NaN.
        for (int i = 0; i < count; ++i)
            if (!(value.number[i] >= -limit && value.number[i] * 65536.0 <= 2147483647.0))
                throw ValueOutOfRange(std::string(what) + " is -32768 to 32767.99998", i, value.number[i]);
    };
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        value.number[0] = std::clamp(value.number[0], static_cast<double>(def.u.slider.valid_min),
                                     static_cast<double>(def.u.slider.valid_max));
        break;
    case PF_Param_POPUP:
        // Choices count from 1 and fractions are dropped, so 2.9 becomes 2 and 0 becomes 1. The
        // inner max keeps the upper bound from falling below the lower, which std::clamp requires.
        value.number[0] = std::clamp(std::trunc(value.number[0]), 1.0,
                                     static_cast<double>(std::max(def.u.popup.num_choices, 1)));
        break;
    case PF_Param_CHECKBOX:
        value.number[0] = value.number[0] != 0.0 ? 1.0 : 0.0;
        break;
    case PF_Param_COLOR:
        for (double& channel : value.number)
            channel = std::clamp(channel, 0.0, 1.0);
        break;
    case PF_Param_ANGLE:
        fixed(1, "an angle in degrees");
        break;
    case PF_Param_POINT:
        fixed(2, "a point in pixels");
        break;
    default:
        break;
    }
    return value;
}

PF_ParamDef HostState::ValueAt(const EffectInstance& instance, std::int32_t index,
                               double seconds) const
{
    PF_ParamDef def = params.at(static_cast<std::size_t>(index) - 1).def;
    const Track<ParamValue>& track = instance.values.at(static_cast<std::size_t>(index));
    const ParamValue v =
        Continuous(def.param_type)
            ? track.At(seconds, [](const ParamValue& a, const ParamValue& b, double f) {
                  // Starting from the earlier key keeps its other members; only the four numbers
                  // blend. Between 10 and 20 at f = 0.25 the result is 12.5.
                  ParamValue m = a;
                  for (int i = 0; i < 4; ++i)
                      m.number[i] = a.number[i] + (b.number[i] - a.number[i]) * f;
                  return m;
              })
            : track.At(seconds);

    PF_ParamDefUnion& u = def.u;
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        u.slider.value = v.number[0];
        break;
    case PF_Param_ANGLE:
        // Truncates toward zero after scaling, so 90.0 becomes 5898240. The cast is defined only
        // for the range that Stored enforces.
        u.angle.value = static_cast<std::int32_t>(v.number[0] * 65536.0);
        break;
    case PF_Param_POPUP:
        u.popup.value = static_cast<std::int32_t>(v.number[0]);
        break;
    case PF_Param_CHECKBOX:
        u.checkbox.value = static_cast<std::int32_t>(v.number[0]);
        break;
    case PF_Param_PATH:
        u.path.path_id = static_cast<std::uint32_t>(v.number[0]);
        break;
    case PF_Param_POINT:
        u.point.x_value = static_cast<std::int32_t>(v.number[0] * 65536.0);
        u.point.y_value = static_cast<std::int32_t>(v.number[1] * 65536.0);
        break;
    case PF_Param_POINT_3D:
        u.point3d.x_value = v.number[0];
        u.point3d.y_value = v.number[1];
        u.point3d.z_value = v.number[2];
        break;
    case PF_Param_COLOR:
        u.color.value = {Channel(v.number[3]), Channel(v.number[0]), Channel(v.number[1]),
                         Channel(v.number[2])};
        break;
    case PF_Param_LAYER:
        // The chosen layer's size; its pixels come only through smart render.
        std::memset(&u.layer.world, 0, sizeof u.layer.world);
        // With an id of 0, or one that finds no layer, the size stays 0 by 0.
        if (const HostLayer* chosen = v.layerId ? composition.LayerById(v.layerId) : nullptr) {
            u.layer.world.width = chosen->image.width;
            u.layer.world.height = chosen->image.height;
        }
        break;
    default:
        break;
    }
    return def;
}

}  // namespace headless
