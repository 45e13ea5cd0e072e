// The effect's 80 parameters as the host receives them, and the rows that
// parameter updates hide.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ae_params.h"
#include "plugin_fixture.h"

using headless::ParamValue;

namespace {

// The kind selects the host parameter type in TypeOf and the group of checks in the setup test, so
// a new kind needs a case in both switches.
enum Kind { Control, Option, Float, Point3D, Angle, Check, Color, Layer, Folder, End };

// One parameter as the panel shows it: its kind, its id, its name, the folder
// it sits in (for a folder end, the folder it closes), and its kind's values (float: valid and slider range, default,
// decimals; option: choices and default; check box: default and whether its
// own text is the name; folder: whether it starts collapsed).
struct Expected {
    // The member order matters: F and the braced table rows fill these fields by position.
    Kind kind;
    std::uint32_t id;
    const char* name;
    std::uint32_t folder;
    // A popup's default choice and a check box's default state are kept in value too, as doubles,
    // beside the float defaults.
    double validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0, value = 0;
    int precision = 0;
    const char* choices = nullptr;
    bool flag = false;
};

// The arguments follow the field order of Expected. Radius, for example, reads as folder 0, valid
// 0 to 100000, slider 0 to 15, default 200 and one decimal; rows that leave out the last argument
// expect two decimals.
Expected F(std::uint32_t id, const char* name, std::uint32_t folder, double validMin,
           double validMax, double sliderMin, double sliderMax, double value, int precision = 2)
{
    return {Float, id, name, folder, validMin, validMax, sliderMin, sliderMax, value, precision};
}

Expected O(std::uint32_t id, const char* name, std::uint32_t folder, const char* choices, int value)
{
    // Only the first four fields are filled by position. The range fields stay zero, and what a
    // popup needs lies beyond them, so it is set by name.
    Expected e{Option, id, name, folder};
    e.choices = choices;
    e.value = value;
    return e;
}

Expected C(std::uint32_t id, const char* name, std::uint32_t folder, bool on, bool label = false)
{
    Expected e{Check, id, name, folder};
    // The bool becomes 0 or 1, which compares directly with the host's check box value.
    e.value = on;
    e.flag = label;
    return e;
}

Expected G(std::uint32_t id, const char* name, std::uint32_t folder, bool collapsed = true)
{
    Expected e{Folder, id, name, folder};
    e.flag = collapsed;
    return e;
}

// The rows stand in registration order, since the tests match them to the host's list by position.
// Folder and End rows nest like brackets: 215 opens inside 200 and must be closed by 216 before
// 201 closes 200. The table is built on the first call and then shared, so the returned reference
// stays valid.
const std::vector<Expected>& ExpectedTable()
{
    static const std::vector<Expected> table = {
        {Control, 1, "", 0},
        O(10, "3D Object", 0, "Sphere|Hemisphere", 1),
        F(16, "Radius", 0, 0, 100000, 0, 15, 200, 1),
        {Point3D, 11, "Position", 0},
        {Angle, 12, "Rotation X", 0},
        {Angle, 13, "Rotation Y", 0},
        {Angle, 14, "Rotation Z", 0},
        O(50, "Surface", 0, "All|Front|Back", 2),
        G(200, "Material", 0, false),
        {Color, 202, "Color", 200},
        F(203, "Diffuse", 200, 0, 10, 0, 1, 1),
        F(204, "Glossiness", 200, 0, 1, 0, 1, 1),
        F(205, "Specular", 200, 0, 10, 0, 1, 1),
        F(218, "Reflectivity", 200, 0, 10, 0, 1, 0),
        {Color, 209, "Illumination Color", 200},
        F(206, "Illumination", 200, 0, 100, 0, 1, 0),
        G(215, "Illumination Options", 200),
        F(207, "Fresnel", 215, -1, 1, -0.5, 0.5, 0),
        F(208, "Fresnel Bias", 215, 0, 10, 0, 2, 1),
        F(211, "Shadow/Light", 215, -1, 1, -0.6, 0.6, 0),
        F(213, "Shadow/Light Contrast", 215, 0.01, 10, 0.01, 10, 3),
        F(220, "Shadow/Light Expansion", 215, -1, 1, -0.2, 0.2, 0),
        F(214, "Bump Influence", 215, 0, 1, 0, 1, 1),
        {End, 216, "", 215},
        F(212, "Ambient", 200, 0, 10, 0, 1, 1),
        F(210, "Opacity", 200, 0, 1, 0, 1, 1),
        G(223, "Advanced Options", 200),
        F(221, "Edge Feather", 223, 0, 1, 0, 0.2, 0),
        F(222, "Edge Shrink", 223, 0, 1, 0, 0.2, 0),
        C(2003, "Unlit Only", 223, false, true),
        {End, 224, "", 223},
        {End, 201, "", 200},
        G(500, "Maps", 0),
        {Layer, 502, "Diffuse Layer", 500},
        F(503, "Diffuse Gamma", 500, 0.01, 10, 0.01, 2, 2.2),
        F(513, "Diffuse Brightness", 500, 0, 10, 0, 2, 1),
        F(217, "Diffuse Blend", 500, 0, 1, 0, 1, 1),
        {Layer, 504, "Glossiness Layer", 500},
        F(505, "Glossiness Gamma", 500, 0.01, 10, 0.01, 2, 1),
        F(514, "Glossiness Brightness", 500, 0, 10, 0, 2, 1),
        {Layer, 506, "Illumination Layer", 500},
        F(507, "Illumination Gamma", 500, 0.01, 10, 0.01, 2, 2.2),
        F(515, "Illumination Brightness", 500, 0, 10, 0, 2, 1),
        {Layer, 508, "Bump Map Layer", 500},
        F(512, "Bump Map Intensity", 500, -10, 10, -0.5, 0.5, 1),
        C(511, "Use Normal Map", 500, false),
        C(516, "Flip Normal Channels", 500, false),
        F(219, "Bump Falloff", 500, 0, 1, 0, 1, 0.8),
        {End, 501, "", 500},
        G(700, "UV", 0),
        O(702, "UV Type", 700, "Spherical|Box|Plane XY|Plane XZ|Plane ZY", 1),
        O(708, "UV Mode", 700, "Repeat|Mirror", 1),
        F(703, "UV Repeat X", 700, -100, 100, -1, 1, 1),
        F(704, "UV Repeat Y", 700, -100, 100, -1, 1, 1),
        F(705, "UV Offset X", 700, -100, 100, -0.5, 0.5, 0),
        F(706, "UV Offset Y", 700, -100, 100, -0.5, 0.5, 0),
        {Angle, 709, "UV Rotation", 700},
        F(707, "Box UV Feathering", 700, 0, 1, 0, 1, 0.2),
        {End, 701, "", 700},
        G(2000, "Render", 0),
        G(525, "Environment", 2000),
        {Layer, 517, "Environment Layer", 525},
        F(518, "Environment Gamma", 525, 0.01, 10, 0.01, 2, 2.2),
        F(519, "Environment Brightness", 525, 0, 10, 0, 2, 1),
        G(520, "Rotate Environment", 525),
        {Angle, 522, "Env. Rotation X", 520},
        {Angle, 523, "Env. Rotation Y", 520},
        {Angle, 524, "Env. Rotation Z", 520},
        {End, 521, "", 520},
        {End, 526, "", 525},
        G(2100, "Motion Blur", 2000),
        O(2102, "Motion Blur", 2100, "Comp Settings|On|Off", 1),
        F(2103, "Motion Blur Samples", 2100, 3, 200, 3, 200, 6, 0),
        F(2104, "Shutter Angle", 2100, 1, 10000, 1, 1000, 180, 0),
        {End, 2101, "", 2100},
        C(2005, "Use Default Lights", 2000, true),
        F(2004, "Gamma", 2000, 0.01, 10, 0.01, 2, 2.2),
        O(2002, "Multisampling", 2000, "0|2|4|8|16", 4),
        {End, 2001, "", 2000},
    };
    return table;
}

PF_ParamType TypeOf(Kind kind)
{
    // Without a default case a compiler can warn about a kind that has none. The return after the
    // switch serves only values outside the enumeration.
    switch (kind) {
    case Control: return PF_Param_NO_DATA;
    case Option: return PF_Param_POPUP;
    case Float: return PF_Param_FLOAT_SLIDER;
    case Point3D: return PF_Param_POINT_3D;
    case Angle: return PF_Param_ANGLE;
    case Check: return PF_Param_CHECKBOX;
    case Color: return PF_Param_COLOR;
    case Layer: return PF_Param_LAYER;
    case Folder: return PF_Param_GROUP_START;
    case End: return PF_Param_GROUP_END;
    }
    return PF_Param_NO_DATA;
}

void ExpectNear(double actual, double expected, const char* what)
{
    // The tolerance is relative for large values and absolute for small ones: 100000 may be off by
    // 1, 2.2 by 0.000022, and an expected 0 by 0.00001, where a purely relative tolerance would
    // shrink to nothing.
    EXPECT_NEAR(actual, expected, 1e-5 * std::fmax(1.0, std::fabs(expected))) << what;
}

}  // namespace

TEST_F(PluginTest, ParameterSetupRegistersTheWholeTable)
{
    ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE);
    ASSERT_EQ(host->ParamsSetup(), PF_Err_NONE);
    // The count is one more than the 79 table rows because it includes the effect's input layer,
    // which the host holds at index 0 and the effect does not register.
    EXPECT_EQ(host->LastOutData().num_params, 80);

    const std::vector<Expected>& table = ExpectedTable();
    const std::vector<headless::RegisteredParam>& params = host->Params();
    // This has to be an assertion that stops the test: the loop below uses the table's positions
    // to index params, and a shorter list would be read past its end.
    ASSERT_EQ(params.size(), table.size());
    ASSERT_EQ(table.size() + 1, 80u);

    // A stack of the ids of the folders open at the current row, with 0 for the top level. Each
    // row is compared with the top before the stack changes, so a folder's own row is checked
    // against its parent. Folder 215 finds 200 on top and is then pushed; its end 216 finds 215
    // and pops it, which leaves 200 for the Ambient row.
    std::vector<std::uint32_t> folders{0};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Expected& e = table[i];
        const headless::RegisteredParam& p = params[i];
        const PF_ParamDef& def = p.def;
        // The trace gives the host's index, which is one above the table position because of the
        // input layer.
        SCOPED_TRACE("parameter " + std::to_string(e.id) + " at index " + std::to_string(i + 1));

        EXPECT_EQ(def.id, static_cast<std::int32_t>(e.id));
        EXPECT_EQ(def.param_type, TypeOf(e.kind));
        EXPECT_EQ(p.name, e.name);
        // A folder end's folder is the one it closes.
        EXPECT_EQ(folders.back(), e.folder);
        // The size check keeps the top-level 0 on the stack, so back() has an element to return
        // even if the table held one folder end too many.
        if (e.kind == End && folders.size() > 1)
            folders.pop_back();
        if (e.kind == Folder)
            folders.push_back(e.id);

        // Kinds and rows that set nothing here expect no flags at all.
        std::int32_t flags = 0;
        switch (e.kind) {
        case Control:
            EXPECT_EQ(def.ui_flags, PF_PUI_CONTROL);
            EXPECT_EQ(def.ui_width, 558);
            EXPECT_EQ(def.ui_height, 84);
            EXPECT_TRUE(p.customUI);
            EXPECT_EQ(p.ui.events, PF_CustomEventMask_EFFECT_CONTROLS);
            flags = PF_ParamFlag_SUPERVISE;
            break;
        case Option:
            EXPECT_EQ(p.choices, e.choices);
            // The choices are separated by bars, so there is one more choice than bars:
            // "Sphere|Hemisphere" has one bar and two choices.
            EXPECT_EQ(def.u.popup.num_choices,
                      static_cast<std::int32_t>(std::count(p.choices.begin(), p.choices.end(), '|')) + 1);
            // Popup values count from 1. Multisampling's default of 4 therefore selects the fourth
            // choice of "0|2|4|8|16", which is 8 and not 4.
            EXPECT_EQ(def.u.popup.default_value, e.value);
            EXPECT_EQ(def.u.popup.value, e.value);
            // Multisampling is the one popup expected to carry a flag.
            if (e.id == 2002)
                flags = PF_ParamFlag_EXCLUDE_FROM_INPUTS_CHANGED;
            break;
        case Float:
            ExpectNear(def.u.slider.valid_min, e.validMin, "valid minimum");
            ExpectNear(def.u.slider.valid_max, e.validMax, "valid maximum");
            ExpectNear(def.u.slider.slider_min, e.sliderMin, "slider minimum");
            ExpectNear(def.u.slider.slider_max, e.sliderMax, "slider maximum");
            ExpectNear(def.u.slider.default_value, e.value, "default");
            ExpectNear(def.u.slider.value, e.value, "value");
            EXPECT_EQ(def.u.slider.precision, e.precision);
            EXPECT_EQ(def.u.slider.display_flags, 0);
            break;
        case Point3D:
            EXPECT_EQ(def.u.point3d.x_default, 50.0);
            EXPECT_EQ(def.u.point3d.y_default, 50.0);
            EXPECT_EQ(def.u.point3d.z_default, 0.0);
            EXPECT_EQ(def.u.point3d.x_value, 50.0);
            break;
        case Angle:
            EXPECT_EQ(def.u.angle.default_value, 0);
            flags = PF_ParamFlag_START_COLLAPSED;
            break;
        case Check:
            EXPECT_EQ(def.u.checkbox.default_value, e.value);
            EXPECT_EQ(def.u.checkbox.value, e.value);
            // Where the flag is set, as for Unlit Only, the check box's own text repeats the
            // parameter name; otherwise that text must be empty.
            EXPECT_EQ(p.label, e.flag ? e.name : "");
            break;
        case Color:
            EXPECT_EQ(def.u.color.default_value.alpha, 255);
            EXPECT_EQ(def.u.color.default_value.red, 255);
            EXPECT_EQ(def.u.color.default_value.green, 255);
            EXPECT_EQ(def.u.color.default_value.blue, 255);
            break;
        case Layer:
            // With no layer chosen at first, the rows that accompany the four map layers start out
            // hidden, which the parameter update tests below rely on.
            EXPECT_EQ(def.u.layer.default_layer, PF_LayerDefault_NONE);
            break;
        case Folder:
            // Of the folders in the table, only Material is expected to start open.
            flags = e.flag ? PF_ParamFlag_START_COLLAPSED : 0;
            break;
        case End:
            break;
        }
        // The whole flag word is compared, so an extra flag fails the row just as a missing one
        // does.
        EXPECT_EQ(def.flags, flags);
        if (e.kind != Control) {
            EXPECT_FALSE(p.customUI);
        }
    }
    EXPECT_EQ(folders.size(), 1u) << "every folder is closed";
}

TEST_F(PluginTest, HostIndicesFollowTheTableOrder)
{
    StartEffect();
    const std::vector<Expected>& table = ExpectedTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(host->IndexOf(table[i].id), static_cast<std::int32_t>(i + 1)) << table[i].id;
    // These literal indices pin both ends of the list independently of the table. If the table and
    // the registration were reordered alike, the loop above would still pass, but these would fail
    // when such a row moved.
    EXPECT_EQ(host->IndexOf(1), 1);
    EXPECT_EQ(host->IndexOf(10), 2);
    EXPECT_EQ(host->IndexOf(16), 3);
    EXPECT_EQ(host->IndexOf(2001), 79);
}

namespace {

// The parameters hidden while their map layer names no layer.
const std::vector<std::uint32_t> diffuseRows{503, 513, 217};
const std::vector<std::uint32_t> glossinessRows{505, 514};
const std::vector<std::uint32_t> illuminationRows{507, 515};
// Use Normal Map and Flip Normal Channels belong to the bump map layer, 508, as well as its
// intensity and falloff.
const std::vector<std::uint32_t> bumpRows{512, 511, 516, 219};

}  // namespace

// Starts the effect and adds one 64 by 32 grey layer for tests to choose as a map. A test changes
// parameters or the time, calls Update so that the effect sets its rows' visibility, and then asks
// the host which rows are hidden.
class ParamUpdateTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        StartEffect();
        texture = host->Comp().AddLayer(AEGP_ObjectType_AV, "Texture").id;
        // back() has to be the layer just added, so no other layer may be added between these two
        // lines.
        host->Comp().layers.back().image = headless::HostImage::Filled(64, 32, 1, 0.5f, 0.5f, 0.5f);
    }

    // A failed assertion in here leaves only this helper. The calling test records the failure and
    // carries on with its own checks.
    void Update()
    {
        ASSERT_EQ(host->UpdateParamsUI(), PF_Err_NONE) << host->LastCommand().log;
        ExpectNothingOpen();
    }

    void ExpectHidden(const std::vector<std::uint32_t>& ids, bool hidden)
    {
        for (std::uint32_t id : ids)
            EXPECT_EQ(host->Hidden(id), hidden) << id;
    }

    // The id of the added layer. As a layer parameter's value, 0 means that no layer is chosen.
    std::uint32_t texture = 0;
};

TEST_F(ParamUpdateTest, DefaultsHideShutterAngleAndEveryMapsCompanions)
{
    Update();
    // Motion Blur starts at choice 1, Comp Settings, which hides Shutter Angle just as Off does.
    EXPECT_TRUE(host->Hidden(2104));
    ExpectHidden(diffuseRows, true);
    ExpectHidden(glossinessRows, true);
    ExpectHidden(illuminationRows, true);
    ExpectHidden(bumpRows, true);

    // The environment's rows are never touched, and no change makes an undo step.
    for (const headless::StreamFlagCall& call : host->StreamFlagCalls()) {
        // The host's index counts the input layer as 0, while Params() starts with the first
        // registered parameter. Index 2 is thus element 1, the 3D Object popup with id 10.
        const std::int32_t id = host->Params()[static_cast<std::size_t>(call.paramIndex) - 1].def.id;
        EXPECT_NE(id, 518);
        EXPECT_NE(id, 519);
        EXPECT_EQ(call.flag, AEGP_DynStreamFlag_HIDDEN);
        EXPECT_FALSE(call.undoable);
    }
    // Shutter Angle and the 3 diffuse, 2 glossiness, 2 illumination and 4 bump rows make 12, so
    // each row is set once and no other row is touched.
    EXPECT_EQ(host->StreamFlagCalls().size(), 12u);
}

TEST_F(ParamUpdateTest, ShutterAngleShowsOnlyWithMotionBlurOn)
{
    // The choices are 1 for Comp Settings, 2 for On and 3 for Off. On comes both first and last,
    // so the row must also reappear after having been hidden.
    const struct {
        int choice;
        bool hidden;
    } cases[] = {{2, false}, {3, true}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        host->SetParam(2102, ParamValue::Number(c.choice));
        Update();
        EXPECT_EQ(host->Hidden(2104), c.hidden) << "motion blur choice " << c.choice;
    }
}

TEST_F(ParamUpdateTest, ChoosingAMapLayerShowsItsCompanionsTogether)
{
    // Parameter 508 is the bump map layer. The other three maps still have no layer, so their rows
    // must stay hidden.
    host->SetParam(508, ParamValue::Layer(texture));
    Update();
    ExpectHidden(bumpRows, false);
    ExpectHidden(diffuseRows, true);
    ExpectHidden(glossinessRows, true);
    ExpectHidden(illuminationRows, true);

    // One map gains its layer and another loses it before a single update, which must show the
    // first group and hide the second.
    host->SetParam(502, ParamValue::Layer(texture));
    host->SetParam(508, ParamValue::Layer(0));
    Update();
    ExpectHidden(diffuseRows, false);
    ExpectHidden(bumpRows, true);

    host->SetParam(504, ParamValue::Layer(texture));
    host->SetParam(506, ParamValue::Layer(texture));
    Update();
    ExpectHidden(glossinessRows, false);
    ExpectHidden(illuminationRows, false);
}

// The layer is read at the effect's current time, carried to composition time
// through the effect layer's offset and back by the host.
TEST_F(ParamUpdateTest, TheLayerIsReadAtTheCurrentTime)
{
    // The offset makes layer time and composition time differ by two seconds, so a conversion left
    // out in one direction gives a wrong answer. Reading at 2.5 instead of 0.5 would already find
    // the texture, and reading at -0.5 instead of 1.5 would still find none.
    host->Comp().effectLayerOffset = 2.0;
    host->AddKeyframe(502, 0.0, ParamValue::Layer(0));
    host->AddKeyframe(502, 1.0, ParamValue::Layer(texture));

    host->SetTime(0.5);
    Update();
    ExpectHidden(diffuseRows, true);

    host->SetTime(1.5);
    Update();
    ExpectHidden(diffuseRows, false);
}
