// AeParams on its own, over a stand-in for the host's parameter callbacks:
// what each Add operation hands the host and what each Read makes of a value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ae_param_ids.h"
#include "ae_param_table.h"
#include "ae_params.h"
#include "ae_suites.h"

namespace {

// The host side of these tests: what was added, and the value a checkout gives.
struct ParamHost {
    // Copies of the records in the order they were added; pointers inside them still lead to
    // memory owned by the code under test.
    std::vector<PF_ParamDef> added;
    std::vector<PF_CustomUIInfo> customUI;
    // Given out by each checkout, whatever index is asked for, so a test sets it just before the
    // read it checks.
    PF_ParamDef value{};
    std::int32_t lastIndex = 0;
    std::int32_t checkouts = 0;
    std::int32_t checkins = 0;
    std::int32_t aspectQueries = 0;
};

// The callbacks are plain function pointers and get no pointer to the test, so they reach the
// running test's host through this; SetUp sets it and TearDown clears it.
ParamHost* current = nullptr;

PF_Err AddParam(PF_EffectRef, std::int32_t, PF_ParamDef* def)
{
    current->added.push_back(*def);
    return PF_Err_NONE;
}

PF_Err Checkout(PF_EffectRef, std::int32_t index, std::int32_t, std::int32_t, std::uint32_t,
                PF_ParamDef* param)
{
    current->lastIndex = index;
    ++current->checkouts;
    *param = current->value;
    return PF_Err_NONE;
}

PF_Err Checkin(PF_EffectRef, PF_ParamDef*)
{
    ++current->checkins;
    return PF_Err_NONE;
}

PF_Err RegisterUI(PF_EffectRef, PF_CustomUIInfo* info)
{
    current->customUI.push_back(*info);
    return PF_Err_NONE;
}

PF_Err CopyString(const char* source, char* destination, std::size_t capacity)
{
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand. The capacity must be at least 1, or the subtraction wraps around.
    std::strncpy(destination, source, capacity - 1);
    destination[capacity - 1] = '\0';
    return PF_Err_NONE;
}

// The suites ReadPoint reaches for the composition's pixel aspect ratio.
PF_Err EffectLayer(PF_EffectRef, AEGP_LayerH* layer)
{
    *layer = reinterpret_cast<AEGP_LayerH>(1);
    return PF_Err_NONE;
}
PF_Err ParentComp(AEGP_LayerH, AEGP_CompH* comp)
{
    *comp = reinterpret_cast<AEGP_CompH>(2);
    return PF_Err_NONE;
}
PF_Err CompItem(AEGP_CompH, AEGP_ItemH* item)
{
    *item = reinterpret_cast<AEGP_ItemH>(3);
    return PF_Err_NONE;
}
PF_Err PixelAspect(AEGP_ItemH, A_Ratio* ratio)
{
    ++current->aspectQueries;
    *ratio = {3, 2};
    return PF_Err_NONE;
}

// The four suites form a chain: effect to layer, layer to composition, composition to item, item
// to pixel aspect. Handles 1, 2 and 3 are mere non-null markers and must not be dereferenced. The
// null slots mean the code under test may call only the first entry of each suite.
const AEGP_PFInterfaceSuite1 interfaceSuite{EffectLayer, nullptr, nullptr, nullptr, nullptr};
const AEGP_LayerSuite11 layerSuite{ParentComp, nullptr, nullptr, nullptr, nullptr,
                                   nullptr,    nullptr, nullptr, nullptr, nullptr};
const AEGP_CompSuite11 compSuite{CompItem, nullptr, nullptr};
const AEGP_ItemSuite10 itemSuite{PixelAspect};

// Matches on the name alone and ignores the version. An unknown name gives a null suite together
// with an error.
PF_Err Acquire(const char* name, std::int32_t, const void** suite)
{
    const std::string n = name;
    *suite = n == AEGP_PFInterfaceSuite1::suite_name ? static_cast<const void*>(&interfaceSuite)
             : n == AEGP_LayerSuite11::suite_name    ? static_cast<const void*>(&layerSuite)
             : n == AEGP_CompSuite11::suite_name     ? static_cast<const void*>(&compSuite)
             : n == AEGP_ItemSuite10::suite_name     ? static_cast<const void*>(&itemSuite)
                                                     : nullptr;
    return *suite ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

// Releases are not counted, so these tests do not show whether suites are given back.
PF_Err Release(const char*, std::int32_t)
{
    return PF_Err_NONE;
}

const PF_UtilCallbacks utils{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, CopyString};
const PF_BasicSuite basicSuite{Acquire, Release};

// Ids are registered once per process, as once per plug-in load: each test
// takes ids of its own.
class AeParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        current = &host;
        in.inter = {AddParam, Checkout, Checkin, RegisterUI};
        in.utils = &utils;
        in.basic_suite = &basicSuite;
        in.time_scale = 30;
    }
    void TearDown() override
    {
        // Holds for every test of the fixture: each checkout, even one that reports an error, must
        // be paired with a checkin.
        EXPECT_EQ(host.checkouts, host.checkins);
        current = nullptr;
    }

    const PF_ParamDef& Last() const { return host.added.back(); }

    ParamHost host;
    PF_InData in{};
    PF_OutData out{};
    // Holds the addresses of in and out, so changes a test makes to them later are seen through
    // it.
    AeData data{&in, &out, nullptr, nullptr, 0};
};

}  // namespace

TEST_F(AeParamsTest, OptionsCountTheirChoicesAndStayValid)
{
    AeParams params(&data);
    // Five choices come from four separators, and the default counts from 1, so 4 selects "8".
    params.AddOption(3001, "Multisampling", "0|2|4|8|16", 4, AeParamFlags::None);
    EXPECT_EQ(Last().u.popup.num_choices, 5);
    EXPECT_EQ(Last().u.popup.default_value, 4);
    EXPECT_EQ(Last().u.popup.value, 4);
    // The pointer itself is saved, not the record: Last() returns a reference into a vector that
    // may move as more parameters are added.
    const char* kept = Last().u.popup.choices;

    params.AddOption(3002, "Empty", "", 1, AeParamFlags::None);
    EXPECT_EQ(Last().u.popup.num_choices, 1);

    // The host keeps the address of the first list while more are added.
    for (std::uint32_t id = 3003; id < 3013; ++id)
        params.AddOption(id, "More", "A|B", 1, AeParamFlags::None);
    EXPECT_STREQ(kept, "0|2|4|8|16");
}

TEST_F(AeParamsTest, ColoursAreTruncatedToEightBitsWithFullAlpha)
{
    AeParams params(&data);
    qvsdk::vec4 white;
    white.red = white.green = white.blue = white.alpha = 1.0f;
    params.AddColor(3101, "White", white, AeParamFlags::None);
    EXPECT_EQ(Last().u.color.default_value.alpha, 255);
    EXPECT_EQ(Last().u.color.default_value.red, 255);
    EXPECT_EQ(Last().u.color.value.blue, 255);

    qvsdk::vec4 half;
    // Channels are multiplied by 255 and cut off, not rounded: 0.5 gives 127.5 and so 127, 0.999
    // gives 254.745 and so 254. The alpha of 0.2 is ignored and becomes 255.
    half.red = 0.5f;
    half.green = 0.0f;
    half.blue = 0.999f;
    half.alpha = 0.2f;
    params.AddColor(3102, "Half", half, AeParamFlags::None);
    EXPECT_EQ(Last().u.color.default_value.red, 127);
    EXPECT_EQ(Last().u.color.default_value.green, 0);
    EXPECT_EQ(Last().u.color.default_value.blue, 254);
    EXPECT_EQ(Last().u.color.default_value.alpha, 255);
}

TEST_F(AeParamsTest, AnglesTravelAsFixedPointDegreesAndReadAsRadians)
{
    AeParams params(&data);
    params.AddAngle(3201, "Angle", 90.0f, AeParamFlags::None);
    // The host's angles are 16.16 fixed point, in which 65536 is one degree; 90 degrees is
    // therefore 5898240.
    EXPECT_EQ(Last().u.angle.default_value, 90 * 65536);
    EXPECT_EQ(Last().u.angle.value, 90 * 65536);
    EXPECT_EQ(Last().flags, PF_ParamFlag_START_COLLAPSED);

    // Feeds the registered record back as the checked-out value, so the default makes the round
    // trip from degrees to fixed point to radians.
    host.value = Last();
    EXPECT_NEAR(params.ReadAngle(3201), 1.5707963f, 1e-6f);
    host.value.u.angle.value = -45 * 65536 - 32768;  // -45.5 degrees
    EXPECT_NEAR(params.ReadAngle(3201), -0.7941248f, 1e-6f);
}

TEST_F(AeParamsTest, FloatSlidersScaleTheirSliderRange)
{
    AeParams params(&data);
    params.AddFloat(3301, "Negative", -10, 10, 1, 2, 0.05f, false, AeParamFlags::None);
    EXPECT_FLOAT_EQ(Last().u.slider.valid_min, -10);
    // The factor 0.05 shrinks the slider's range from -10..10 to -0.5..0.5, while the valid range
    // keeps its full width.
    EXPECT_FLOAT_EQ(Last().u.slider.slider_min, -0.5f);
    EXPECT_FLOAT_EQ(Last().u.slider.slider_max, 0.5f);
    EXPECT_EQ(Last().u.slider.display_flags, 0);

    params.AddFloat(3302, "Positive", 0.01f, 10, 2.2f, 2, 0.2f, true, AeParamFlags::None);
    // A positive minimum is not scaled: 0.01 x 0.2 would be 0.002, below the valid minimum. Only
    // the upper end shrinks, from 10 to 2.
    EXPECT_FLOAT_EQ(Last().u.slider.slider_min, 0.01f);
    EXPECT_FLOAT_EQ(Last().u.slider.slider_max, 2);
    EXPECT_EQ(Last().u.slider.display_flags, PF_ValueDisplay_PERCENT);
    // Compared with a tolerance because the default passes through a float, and 2.2f widened to
    // double is not exactly 2.2.
    EXPECT_NEAR(Last().u.slider.default_value, 2.2, 1e-6);
}

TEST_F(AeParamsTest, FlagsOfEachKindAndTheInputsChangedFlag)
{
    AeParams params(&data);
    const qvsdk::_vec2<int> size{100, 20};
    // One row for each Add call below, in the same order; the loop pairs them by position, so a
    // new call needs its row at the same place.
    const struct {
        const char* what;
        std::int32_t flags;
        std::int32_t uiFlags;
        bool customUI;
    } expected[] = {
        {"button", PF_ParamFlag_SUPERVISE, 0, false},
        {"supervised check box ignoring input changes",
         PF_ParamFlag_SUPERVISE | PF_ParamFlag_EXCLUDE_FROM_INPUTS_CHANGED, 0, false},
        {"control with flag", PF_ParamFlag_SUPERVISE | PF_ParamFlag_START_COLLAPSED, PF_PUI_CONTROL, true},
        {"control", PF_ParamFlag_SUPERVISE, PF_PUI_CONTROL, true},
        {"data", PF_ParamFlag_CANNOT_TIME_VARY, PF_PUI_NO_EFFECT_CONTROLS, false},
        {"data control with flag", 98, PF_PUI_CONTROL, true},
        {"data control", 66, PF_PUI_CONTROL, true},
        {"collapsed folder", PF_ParamFlag_START_COLLAPSED, 0, false},
        {"open folder", 0, 0, false},
    };
    params.AddButton(3401, "Button", "Press", AeParamFlags::None);
    params.AddCheck(3402, "Check", true, false, true, AeParamFlags::IgnoreInputsChanged);
    params.AddControl(3403, "Control", size, true, AeParamFlags::None);
    params.AddControl(3404, "Control", size, false, AeParamFlags::None);
    params.AddData(3405, "Data", nullptr, AeParamFlags::None);
    params.AddDataControl(3406, "Data", size, true, nullptr, AeParamFlags::None);
    params.AddDataControl(3407, "Data", size, false, nullptr, AeParamFlags::None);
    params.AddFolder(3408, "Folder", true);
    params.AddFolder(3409, "Folder", false);

    // Stops the test on a mismatch, since the loop would otherwise read past the end of the table.
    ASSERT_EQ(host.added.size(), std::size(expected));
    for (std::size_t i = 0; i < host.added.size(); ++i) {
        EXPECT_EQ(host.added[i].flags, expected[i].flags) << expected[i].what;
        EXPECT_EQ(host.added[i].ui_flags, expected[i].uiFlags) << expected[i].what;
    }
    // The two controls and the two data controls each register a custom UI; the other five calls
    // register none.
    EXPECT_EQ(host.customUI.size(), 4u);
    EXPECT_STREQ(host.added[0].u.button.label, "Press");
    EXPECT_STREQ(host.added[1].u.checkbox.label, "");
    EXPECT_EQ(host.added[2].ui_width, 100);
    EXPECT_EQ(host.added[4].u.arbitrary.id, 3405);
}

TEST_F(AeParamsTest, IdsMapToHostIndicesInRegistrationOrder)
{
    out.num_params = 0;
    AeParams params(&data);
    params.AddLayer(3501, "Layer", AeParamFlags::None);
    params.AddMask(3502, "Mask", AeParamFlags::None);
    params.AddFolderEnd(3503, "");
    EXPECT_EQ(out.num_params, 3);
    // Host indices begin at 1, as index 0 is the effect's input layer. The ids 3501, 3502 and 3503
    // get 1, 2 and 3, and reverseIndices leads back from 2 to 3502.
    EXPECT_EQ(AeParams::HostIndex(3501), 1);
    EXPECT_EQ(AeParams::HostIndex(3503), 3);
    EXPECT_EQ(AeParams::reverseIndices[2], 3502u);
    EXPECT_EQ(host.added[1].id, 3502);
    EXPECT_EQ(host.added[1].param_type, PF_Param_PATH);
}

TEST_F(AeParamsTest, ReadsConvertTheCheckedOutValue)
{
    AeParams params(&data);
    params.AddFloat(3601, "Float", -10, 10, 0, 2, 1, false, AeParamFlags::None);
    PF_ParamDef value{};

    value.u.slider.value = 6.9;
    host.value = value;
    EXPECT_FLOAT_EQ(params.ReadFloat(3601), 6.9f);
    // Integers are cut towards zero, not rounded or floored: 6.9 gives 6, and -2.7 gives -2.
    EXPECT_EQ(params.ReadInt(3601), 6);
    host.value.u.slider.value = -2.7;
    EXPECT_EQ(params.ReadInt(3601), -2);

    host.value.u.popup.value = 3;
    EXPECT_EQ(params.ReadOption(3601), 3);
    // Any value other than zero counts as checked, not just 1.
    host.value.u.checkbox.value = 7;
    EXPECT_TRUE(params.ReadCheck(3601));

    // The host's pixel starts with alpha: 51 / 255 is alpha 0.2, 255 is red 1, 0 is green 0 and
    // 102 / 255 is blue 0.4.
    host.value.u.color.value = {51, 255, 0, 102};
    const qvsdk::vec4 color = params.ReadColor(3601);
    EXPECT_FLOAT_EQ(color.red, 1.0f);
    EXPECT_FLOAT_EQ(color.green, 0.0f);
    EXPECT_FLOAT_EQ(color.blue, 0.4f);
    EXPECT_FLOAT_EQ(color.alpha, 0.2f);

    host.value.u.point3d = {10.5, -20.25, 3.0, 0, 0, 0};
    const qvsdk::vec4 point = params.ReadPoint3D(3601);
    EXPECT_FLOAT_EQ(point.x, 10.5f);
    EXPECT_FLOAT_EQ(point.y, -20.25f);
    EXPECT_FLOAT_EQ(point.z, 3.0f);

    host.value.u.path.path_id = 42;
    EXPECT_EQ(params.ReadMask(3601), 42u);
    // Shows that the id was translated to its host index before the checkout.
    EXPECT_EQ(host.lastIndex, AeParams::HostIndex(3601));
}

TEST_F(AeParamsTest, PointsScaleXByTheCompositionsPixelAspectFetchedOnce)
{
    AeParams params(&data);
    qvsdk::_vec2<float> origin{0, 0};
    params.AddPoint(3701, "Point", origin, AeParamFlags::None);
    // In fixed point this is (10, 4.5). With the aspect of 3 / 2 from PixelAspect, x becomes 10 x
    // 1.5 = 15, while y stays at 4.5.
    host.value.u.point = {10 * 65536, 4 * 65536 + 32768, 0, 0};

    for (int i = 0; i < 3; ++i) {
        const qvsdk::_vec2<float> point = params.ReadPoint(3701);
        EXPECT_FLOAT_EQ(point.x, 15.0f);
        EXPECT_FLOAT_EQ(point.y, 4.5f);
    }
    // Three reads cause a single query, so the ratio is kept after the first one.
    EXPECT_EQ(host.aspectQueries, 1);
}

// A failed checkout leaves the zeroed record: reads give zeros, not garbage.
TEST_F(AeParamsTest, ReadsOfAFailedCheckoutAreZero)
{
    AeParams params(&data);
    params.AddFloat(3801, "Float", 0, 1, 0.5f, 2, 1, false, AeParamFlags::None);
    // Replaced after params was built, which works because the callbacks are reached through data.
    // The lambda captures nothing, as it must to become a function pointer, and leaves the record
    // unwritten. It still counts the checkout, so TearDown expects a checkin for each of the three
    // failed reads.
    in.inter.checkout_param = [](PF_EffectRef, std::int32_t, std::int32_t, std::int32_t,
                                 std::uint32_t, PF_ParamDef*) -> PF_Err {
        ++current->checkouts;
        return PF_Err_BAD_CALLBACK_PARAM;
    };
    EXPECT_EQ(params.ReadFloat(3801), 0.0f);
    EXPECT_EQ(params.ReadOption(3801), 0);
    EXPECT_FALSE(params.ReadCheck(3801));
}

// What the plug-in reads of the table itself (the warm-up's multisampling): an
// option's registered default, and nothing for a row of another kind, whatever
// its value.
TEST(AeParamTable, DefaultChoiceIsTheOptionsRegisteredDefault)
{
    // ParamMultisampling and ParamMotionBlur give their defaults, 4 and 1; the remaining ids give
    // 0, which cannot be mistaken for a choice because choices count from 1.
    const struct {
        std::uint32_t id;
        std::int32_t choice;
    } cases[] = {
        {ParamMultisampling, 4}, {ParamMotionBlur, 1}, {ParamGamma, 0}, {ParamUseDefaultLights, 0}, {0xffffffffu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultChoice(c.id), c.choice) << c.id;
    // A choice is a position in the list, not a number of samples: choice 4 has to pass through
    // MultisampleCount to become 8.
    EXPECT_EQ(MultisampleCount(DefaultChoice(ParamMultisampling)), 8u);
}
