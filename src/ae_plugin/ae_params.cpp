/*
 * Registers effect parameters with the host and reads their values back, while callers work with
 * fixed ids throughout. An Add method builds a zeroed definition through NewDef, fills in the
 * fields of its kind and hands it to AddParamDef, which appends it to the host's list and records
 * its index in the two static tables. A Read method finds that index through HostIndex and keeps
 * the parameter checked out while it converts the value. Registration therefore has to come before
 * any read, and the order of the Add calls decides the host indices.
 */
#include "ae_params.h"

#include <algorithm>
#include <cstring>

#include "aegp_suite_handler.h"
#include "qvsdk/utils/qv_assert.h"

std::vector<std::uint32_t> AeParams::indices;
std::vector<std::uint32_t> AeParams::reverseIndices;
std::vector<std::string> AeParams::paramOptions;

namespace {

constexpr float fixedOne = 65536.0f;
constexpr float radiansPerDegree = 0.017453292f;

// Checked out for the length of one read, at the time the input record names.
class ParamCheckout {
public:
    // The definition starts zeroed and is filled by the host. An id that was never registered goes
    // out as index -1, because HostIndex does the lookup.
    ParamCheckout(AeData* data, std::uint32_t id) : data(data), def()
    {
        const PF_InData* in = data->inData;
        in->inter.checkout_param(in->effect_ref, AeParams::HostIndex(id), in->current_time,
                                 in->time_step, in->time_scale, &def);
    }
    // Hands back the same definition that the constructor checked out, so each read is balanced on
    // every way out of its method.
    ~ParamCheckout() { data->inData->inter.checkin_param(data->inData->effect_ref, &def); }

    // A copy would check the same parameter in twice.
    ParamCheckout(const ParamCheckout&) = delete;
    ParamCheckout& operator=(const ParamCheckout&) = delete;

    // The reference points into this object, so a reader has to copy or convert what it needs
    // before the checkout goes out of scope.
    const PF_ParamDefUnion& value() const { return def.u; }

private:
    AeData* data;
    PF_ParamDef def;
};

// Clamps first, so components outside 0 to 1 saturate instead of wrapping, then drops the
// fraction: 0.5 gives 127.5 and is stored as 127.
std::uint8_t ToChannel(float component)
{
    return static_cast<std::uint8_t>(std::clamp(component * 255.0f, 0.0f, 255.0f));
}

// Truncates toward zero, so 1.5 becomes 98304. The input has to stay below 32768 in magnitude for
// the product to fit in 32 bits.
std::int32_t ToFixed(float value)
{
    return static_cast<std::int32_t>(value * fixedOne);
}

}  // namespace

// Reserves room in the shared tables. Once the capacity is there these calls change nothing, so
// the objects made for later host calls leave the tables as they are.
AeParams::AeParams(AeData* data) : data(data)
{
    indices.reserve(500);
    reverseIndices.reserve(100);
    paramOptions.reserve(100);
}

std::int32_t AeParams::HostIndex(std::uint32_t id)
{
    // Index 0 can mark an unregistered id because the host's own input layer holds it and
    // AddParamDef hands out indices from 1.
    QV_ASSERT(id < indices.size() && indices[id] != 0);
    // An unknown id reaches the host as an index it rejects.
    if (id >= indices.size() || indices[id] == 0)
        return -1;
    return static_cast<std::int32_t>(indices[id]);
}

PF_ParamDef AeParams::NewDef(PF_ParamType type, const char* name) const
{
    PF_ParamDef def;
    // Clears the whole definition, union included, so any field an Add method leaves alone reaches
    // the host as zero.
    std::memset(&def, 0, sizeof def);
    def.param_type = type;
    data->inData->utils->copy_string(name, def.name, sizeof def.name);
    return def;
}

// The last step of every Add method. Flags are merged into those the caller has already set, so a
// caller must assign def.flags before calling this.
void AeParams::AddParamDef(PF_ParamDef& def, std::uint32_t pid, AeParamFlags flags)
{
    if (flags == AeParamFlags::IgnoreInputsChanged)
        def.flags |= PF_ParamFlag_EXCLUDE_FROM_INPUTS_CHANGED;

    def.id = static_cast<std::int32_t>(pid);
    // Index -1 appends the parameter at the end, which is what keeps the host's order in step with
    // the running count below.
    data->inData->inter.add_param(data->inData->effect_ref, -1, &def);

    PF_OutData* out = data->outData;
    if (indices.size() < pid + 1)
        indices.resize(pid + 1);
    // The count has not been raised yet, so two extra entries make room for index 0 and for the
    // new index, count + 1.
    reverseIndices.resize(static_cast<std::size_t>(out->num_params) + 2);

    // An id may be registered once per plug-in load.
    QV_ASSERT(indices[pid] == 0);

    // The first parameter of a setup finds a count of 0 and gets host index 1. With id 7,
    // indices[7] becomes 1, reverseIndices[1] becomes 7 and the count becomes 1. The count must
    // start at 0 for this to match the host.
    const std::int32_t n = out->num_params;
    reverseIndices[n + 1] = pid;
    indices[pid] = static_cast<std::uint32_t>(n + 1);
    out->num_params = n + 1;
}

// Asks the host for events in the Effect Controls panel. Both methods that add a self-drawn
// control call it after their parameter is registered.
void AeParams::RegisterCustomUI()
{
    PF_CustomUIInfo info{};
    info.events = PF_CustomEventMask_EFFECT_CONTROLS;
    data->inData->inter.register_ui(data->inData->effect_ref, &info);
}

const char* AeParams::KeepOption(const char* text)
{
    // Stores a copy, so the caller's text may go away after the call. A short string can keep its
    // characters inside the string object itself, which is why moving the elements would change
    // the address returned here.
    paramOptions.emplace_back(text);
    // Below the reserved room the vector never moves the strings the host holds.
    QV_ASSERT(paramOptions.size() < 100);
    return paramOptions.back().c_str();
}

void AeParams::AddButton(std::uint32_t id, const char* name, const char* label, AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_BUTTON, name);
    def.u.button.label = KeepOption(label);
    def.flags = PF_ParamFlag_SUPERVISE;
    AddParamDef(def, id, flags);
}

void AeParams::AddLayer(std::uint32_t id, const char* name, AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_LAYER, name);
    def.u.layer.default_layer = PF_LayerDefault_NONE;
    AddParamDef(def, id, flags);
}

void AeParams::AddMask(std::uint32_t id, const char* name, AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_PATH, name);
    def.u.path.default_path_id = 0;
    AddParamDef(def, id, flags);
}

void AeParams::AddFloat(std::uint32_t id, const char* name, float minimum, float maximum,
                        float defaultValue, int precision, float sliderFactor, bool percent,
                        AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_FLOAT_SLIDER, name);
    PF_FloatSliderParam& slider = def.u.slider;
    slider.valid_min = minimum;
    slider.valid_max = maximum;
    // Only a negative minimum is scaled. With a range of -10 to 100 and a factor of 0.5 the slider
    // runs from -5 to 50, while a minimum of 1 stays 1. Typed values are still bounded by the full
    // valid range.
    slider.slider_min = minimum < 0.0f ? minimum * sliderFactor : minimum;
    slider.slider_max = maximum * sliderFactor;
    slider.default_value = slider.value = defaultValue;
    slider.precision = static_cast<std::int16_t>(precision);
    slider.display_flags = percent ? PF_ValueDisplay_PERCENT : 0;
    AddParamDef(def, id, flags);
}

void AeParams::AddPoint(std::uint32_t id, const char* name, qvsdk::_vec2<float> defaultValue,
                        AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_POINT, name);
    // Default and current value are set together, here and in the other Add methods that take a
    // default, so a new effect starts at its default.
    def.u.point.x_default = def.u.point.x_value = ToFixed(defaultValue.x);
    def.u.point.y_default = def.u.point.y_value = ToFixed(defaultValue.y);
    AddParamDef(def, id, flags);
}

void AeParams::AddPoint3D(std::uint32_t id, const char* name, const qvsdk::vec4& defaultValue,
                          AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_POINT_3D, name);
    PF_Point3DParam& point = def.u.point3d;
    point.x_default = point.x_value = defaultValue.x;
    point.y_default = point.y_value = defaultValue.y;
    point.z_default = point.z_value = defaultValue.z;
    AddParamDef(def, id, flags);
}

void AeParams::AddOption(std::uint32_t id, const char* name, const char* options,
                         int defaultChoice, AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_POPUP, name);
    def.u.popup.choices = KeepOption(options);
    // Counts separators and adds one: "0|2|4|8|16" has four, giving five choices. An empty list
    // still counts as one choice.
    def.u.popup.num_choices =
        static_cast<std::int32_t>(std::count(options, options + std::strlen(options), '|')) + 1;
    def.u.popup.default_value = def.u.popup.value = defaultChoice;
    AddParamDef(def, id, flags);
}

void AeParams::AddAngle(std::uint32_t id, const char* name, float defaultDegrees,
                        AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_ANGLE, name);
    def.u.angle.default_value = def.u.angle.value = ToFixed(defaultDegrees);
    // Shows the angle folded up at first; AddParamDef adds its own flag to this one.
    def.flags = PF_ParamFlag_START_COLLAPSED;
    AddParamDef(def, id, flags);
}

void AeParams::AddCheck(std::uint32_t id, const char* name, bool defaultValue, bool label,
                        bool supervise, AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_CHECKBOX, name);
    def.u.checkbox.default_value = def.u.checkbox.value = defaultValue ? 1 : 0;
    // The label is the caller's own pointer, not a copy kept in paramOptions as button labels are.
    def.u.checkbox.label = label ? name : "";
    if (supervise)
        def.flags = PF_ParamFlag_SUPERVISE;
    AddParamDef(def, id, flags);
}

void AeParams::AddColor(std::uint32_t id, const char* name, const qvsdk::vec4& defaultValue,
                        AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_COLOR, name);
    // The pixel's first component is alpha, which is fixed at opaque; the alpha of defaultValue is
    // ignored.
    const PF_Pixel8 color{255, ToChannel(defaultValue.red), ToChannel(defaultValue.green),
                          ToChannel(defaultValue.blue)};
    def.u.color.default_value = def.u.color.value = color;
    AddParamDef(def, id, flags);
}

void AeParams::AddFolder(std::uint32_t id, const char* name, bool startCollapsed)
{
    PF_ParamDef def = NewDef(PF_Param_GROUP_START, name);
    if (startCollapsed)
        def.flags = PF_ParamFlag_START_COLLAPSED;
    AddParamDef(def, id, AeParamFlags::None);
}

void AeParams::AddFolderEnd(std::uint32_t id, const char* name)
{
    // Closes the group opened by AddFolder, so the calls have to nest. It takes an id and a host
    // index of its own, like any other parameter.
    PF_ParamDef def = NewDef(PF_Param_GROUP_END, name);
    AddParamDef(def, id, AeParamFlags::None);
}

void AeParams::AddControl(std::uint32_t id, const char* name, qvsdk::_vec2<int> size, bool flag,
                          AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_NO_DATA, name);
    def.ui_flags = PF_PUI_CONTROL;
    // The host's size fields are 16 bits wide, so both sizes have to fit that range.
    def.ui_width = static_cast<std::int16_t>(size.x);
    def.ui_height = static_cast<std::int16_t>(size.y);
    def.flags = PF_ParamFlag_SUPERVISE | (flag ? PF_ParamFlag_START_COLLAPSED : 0);
    AddParamDef(def, id, flags);
    RegisterCustomUI();
}

void AeParams::AddData(std::uint32_t id, const char* name, PF_Handle defaultData,
                       AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_ARBITRARY_DATA, name);
    // The data gets no row in the Effect Controls panel and cannot be keyframed.
    def.ui_flags = PF_PUI_NO_EFFECT_CONTROLS;
    def.flags = PF_ParamFlag_CANNOT_TIME_VARY;
    def.u.arbitrary.id = static_cast<std::int32_t>(id);
    def.u.arbitrary.default_value = defaultData;
    AddParamDef(def, id, flags);
}

void AeParams::AddDataControl(std::uint32_t id, const char* name, qvsdk::_vec2<int> size,
                              bool flag, PF_Handle defaultData, AeParamFlags flags)
{
    PF_ParamDef def = NewDef(PF_Param_ARBITRARY_DATA, name);
    def.ui_flags = PF_PUI_CONTROL;
    def.ui_width = static_cast<std::int16_t>(size.x);
    def.ui_height = static_cast<std::int16_t>(size.y);
    def.flags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY |
                (flag ? PF_ParamFlag_START_COLLAPSED : 0);
    // The parameter id also serves as the id of the arbitrary data, so data callbacks can be
    // matched to their parameter.
    def.u.arbitrary.id = static_cast<std::int32_t>(id);
    def.u.arbitrary.default_value = defaultData;
    AddParamDef(def, id, flags);
    RegisterCustomUI();
}

float AeParams::ReadFloat(std::uint32_t id)
{
    ParamCheckout param(data, id);
    return static_cast<float>(param.value().slider.value);
}

std::int32_t AeParams::ReadInt(std::uint32_t id)
{
    ParamCheckout param(data, id);
    // Reads a float slider and drops the fraction toward zero, so 2.9 gives 2.
    return static_cast<std::int32_t>(param.value().slider.value);
}

float AeParams::ReadAngle(std::uint32_t id)
{
    ParamCheckout param(data, id);
    // Fixed point to degrees, then to radians: 5898240 / 65536 is 90 degrees, about 1.5708.
    return static_cast<float>(param.value().angle.value) / fixedOne * radiansPerDegree;
}

std::int32_t AeParams::ReadOption(std::uint32_t id)
{
    ParamCheckout param(data, id);
    return param.value().popup.value;
}

bool AeParams::ReadCheck(std::uint32_t id)
{
    ParamCheckout param(data, id);
    return param.value().checkbox.value != 0;
}

qvsdk::vec4 AeParams::ReadColor(std::uint32_t id)
{
    ParamCheckout param(data, id);
    const PF_Pixel8& c = param.value().color.value;
    qvsdk::vec4 color;
    color.red = c.red / 255.0f;
    color.green = c.green / 255.0f;
    color.blue = c.blue / 255.0f;
    color.alpha = c.alpha / 255.0f;
    return color;
}

qvsdk::vec4 AeParams::ReadPoint3D(std::uint32_t id)
{
    ParamCheckout param(data, id);
    const PF_Point3DParam& p = param.value().point3d;
    qvsdk::vec4 point;
    point.x = static_cast<float>(p.x_value);
    point.y = static_cast<float>(p.y_value);
    point.z = static_cast<float>(p.z_value);
    point.w = 0.0f;
    return point;
}

qvsdk::_vec2<float> AeParams::ReadPoint(std::uint32_t id)
{
    // Fetched before the checkout, so the suite calls do not run while the parameter is held.
    const float aspect = CompPixelAspect();
    ParamCheckout param(data, id);
    const PF_PointParam& p = param.value().point;
    // Only x is scaled: a stored x of 6553600 is 100, which an aspect of 2 turns into 200.
    return {p.x_value / fixedOne * aspect, p.y_value / fixedOne};
}

std::uint32_t AeParams::ReadMask(std::uint32_t id)
{
    ParamCheckout param(data, id);
    return param.value().path.path_id;
}

float AeParams::CompPixelAspect()
{
    // Kept for the life of this object, so several point reads within one host call query the
    // suites once.
    if (!pixelAspectFetched) {
        AEGP_SuiteHandler suites(data->inData->basic_suite);
        AEGP_LayerH layer = nullptr;
        AEGP_CompH comp = nullptr;
        AEGP_ItemH item = nullptr;
        A_Ratio ratio{1, 1};
        // Walks from the effect to its layer, the layer's composition and that composition's item,
        // each step needing the handle from the one before.
        suites.Get<AEGP_PFInterfaceSuite1>().get_effect_layer(data->inData->effect_ref, &layer);
        suites.Get<AEGP_LayerSuite11>().get_layer_parent_comp(layer, &comp);
        suites.Get<AEGP_CompSuite11>().get_item_from_comp(comp, &item);
        suites.Get<AEGP_ItemSuite10>().get_item_pixel_aspect_ratio(item, &ratio);
        // A zero denominator counts as square pixels.
        pixelAspect = ratio.den ? static_cast<float>(ratio.num) / static_cast<float>(ratio.den) : 1.0f;
        pixelAspectFetched = true;
    }
    return pixelAspect;
}
