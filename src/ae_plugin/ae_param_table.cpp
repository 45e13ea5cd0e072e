/*
 * Describes the effect's parameters as one table of rows and registers them with an AeParams
 * object. Small constexpr helpers fill the row fields their kind uses and set the rest to zero or
 * empty. RegisterParamTable walks the rows from first to last and turns each into the matching Add
 * call, so table order is registration order. ParamName and DefaultChoice search the same table by
 * id, which keeps names and defaults in one place.
 */
#include "ae_param_table.h"

#include <algorithm>

#include "ae_param_ids.h"

namespace {

using K = AeParamKind;
constexpr AeParamFlags none = AeParamFlags::None;

// The vector field carries the size here, as width and height; RegisterParamTable truncates both
// to int.
constexpr AeParamRow Control(std::uint32_t id, float width, float height)
{
    return {id, K::Control, "", 0, 0, 0, 0, 0, nullptr, {width, height, 0, 0}, none, false};
}

// choice counts from 1 along the choices, which are separated by bars. It is kept in the float
// value field, exact for numbers this small. Surface with choice 2 starts as Front.
constexpr AeParamRow Option(std::uint32_t id, const char* name, const char* choices, int choice,
                            AeParamFlags flags = none)
{
    return {id, K::Option, name, 0, 0, 0, 0, static_cast<float>(choice), choices, {}, flags, false};
}

// precision comes before sliderFactor in the arguments but after it in the row. Swapped at a call,
// the two would still convert: 0.1f passed as precision becomes 0.
constexpr AeParamRow Float(std::uint32_t id, const char* name, float minimum, float maximum,
                           float defaultValue, int precision, float sliderFactor)
{
    return {id, K::Float, name, minimum, maximum, sliderFactor, precision, defaultValue, nullptr, {}, none, false};
}

// Two decimals, the common case.
constexpr AeParamRow Float2(std::uint32_t id, const char* name, float minimum, float maximum,
                            float defaultValue, float sliderFactor)
{
    return Float(id, name, minimum, maximum, defaultValue, 2, sliderFactor);
}

// The default position takes the first three vector elements; the fourth stays 0.
constexpr AeParamRow Point3D(std::uint32_t id, const char* name, float x, float y, float z)
{
    return {id, K::Point3D, name, 0, 0, 0, 0, 0, nullptr, {x, y, z, 0}, none, false};
}

constexpr AeParamRow Angle(std::uint32_t id, const char* name)
{
    return {id, K::Angle, name, 0, 0, 0, 0, 0, nullptr, {}, none, false};
}

// The checked state is stored as 1 or 0 in value and read back by a test against 0.
constexpr AeParamRow Check(std::uint32_t id, const char* name, bool checked, bool label = false)
{
    return {id, K::Check, name, 0, 0, 0, 0, checked ? 1.0f : 0.0f, nullptr, {}, none, label};
}

constexpr AeParamRow Color(std::uint32_t id, const char* name)
{
    return {id, K::Color, name, 0, 0, 0, 0, 0, nullptr, {1, 1, 1, 1}, none, false};
}

constexpr AeParamRow Layer(std::uint32_t id, const char* name)
{
    return {id, K::Layer, name, 0, 0, 0, 0, 0, nullptr, {}, none, false};
}

// value holds the collapsed state as 1 or 0. Folders start collapsed unless told otherwise; only
// Material passes false.
constexpr AeParamRow Folder(std::uint32_t id, const char* name, bool collapsed = true)
{
    return {id, K::Folder, name, 0, 0, 0, 0, collapsed ? 1.0f : 0.0f, nullptr, {}, none, false};
}

qvsdk::vec4 Vector(const float (&v)[4])
{
    qvsdk::vec4 vector;
    vector.x = v[0];
    vector.y = v[1];
    vector.z = v[2];
    vector.w = v[3];
    return vector;
}

// Marks the end of the innermost open folder. It has an id of its own, apart from the folder's,
// and no name.
constexpr AeParamRow End(std::uint32_t id)
{
    return {id, K::FolderEnd, "", 0, 0, 0, 0, 0, nullptr, {}, none, false};
}

}  // namespace

// Rows between a Folder and its End belong to that folder, and pairs nest: Rotate Environment sits
// in Environment, which sits in Render. Moving a row changes the order of registration, and each
// Folder added needs its End. The gamma rows begin at 0.01, which keeps zero out of their range.
// Multisampling is the one row that passes a flag.
const AeParamRow aeParamTable[] = {
    Control(ParamBanner, 558, 84),
    Option(ParamObjectType, "3D Object", "Sphere|Hemisphere", 1),
    Float(ParamRadius, "Radius", 0, 100000, 200, 1, 0.00015f),
    Point3D(ParamPosition, "Position", 50, 50, 0),
    Angle(ParamRotationX, "Rotation X"),
    Angle(ParamRotationY, "Rotation Y"),
    Angle(ParamRotationZ, "Rotation Z"),
    Option(ParamSurface, "Surface", "All|Front|Back", 2),

    Folder(ParamMaterialFolder, "Material", false),
      Color(ParamColor, "Color"),
      Float2(ParamDiffuse, "Diffuse", 0, 10, 1, 0.1f),
      Float2(ParamGlossiness, "Glossiness", 0, 1, 1, 1),
      Float2(ParamSpecular, "Specular", 0, 10, 1, 0.1f),
      Float2(ParamReflectivity, "Reflectivity", 0, 10, 0, 0.1f),
      Color(ParamIlluminationColor, "Illumination Color"),
      Float2(ParamIllumination, "Illumination", 0, 100, 0, 0.01f),
      Folder(ParamIlluminationOptionsFolder, "Illumination Options"),
        Float2(ParamFresnel, "Fresnel", -1, 1, 0, 0.5f),
        Float2(ParamFresnelBias, "Fresnel Bias", 0, 10, 1, 0.2f),
        Float2(ParamShadowLight, "Shadow/Light", -1, 1, 0, 0.6f),
        Float2(ParamShadowLightContrast, "Shadow/Light Contrast", 0.01f, 10, 3, 1),
        Float2(ParamShadowLightExpansion, "Shadow/Light Expansion", -1, 1, 0, 0.2f),
        Float2(ParamBumpInfluence, "Bump Influence", 0, 1, 1, 1),
      End(ParamIlluminationOptionsFolderEnd),
      Float2(ParamAmbient, "Ambient", 0, 10, 1, 0.1f),
      Float2(ParamOpacity, "Opacity", 0, 1, 1, 1),
      Folder(ParamAdvancedOptionsFolder, "Advanced Options"),
        Float2(ParamEdgeFeather, "Edge Feather", 0, 1, 0, 0.2f),
        Float2(ParamEdgeShrink, "Edge Shrink", 0, 1, 0, 0.2f),
        Check(ParamUnlitOnly, "Unlit Only", false, true),
      End(ParamAdvancedOptionsFolderEnd),
    End(ParamMaterialFolderEnd),

    Folder(ParamMapsFolder, "Maps"),
      Layer(ParamDiffuseLayer, "Diffuse Layer"),
      Float2(ParamDiffuseGamma, "Diffuse Gamma", 0.01f, 10, 2.2f, 0.2f),
      Float2(ParamDiffuseBrightness, "Diffuse Brightness", 0, 10, 1, 0.2f),
      Float2(ParamDiffuseBlend, "Diffuse Blend", 0, 1, 1, 1),
      Layer(ParamGlossinessLayer, "Glossiness Layer"),
      Float2(ParamGlossinessGamma, "Glossiness Gamma", 0.01f, 10, 1, 0.2f),
      Float2(ParamGlossinessBrightness, "Glossiness Brightness", 0, 10, 1, 0.2f),
      Layer(ParamIlluminationLayer, "Illumination Layer"),
      Float2(ParamIlluminationGamma, "Illumination Gamma", 0.01f, 10, 2.2f, 0.2f),
      Float2(ParamIlluminationBrightness, "Illumination Brightness", 0, 10, 1, 0.2f),
      Layer(ParamBumpLayer, "Bump Map Layer"),
      Float2(ParamBumpIntensity, "Bump Map Intensity", -10, 10, 1, 0.05f),
      Check(ParamUseNormalMap, "Use Normal Map", false),
      Check(ParamFlipNormalChannels, "Flip Normal Channels", false),
      Float2(ParamBumpFalloff, "Bump Falloff", 0, 1, 0.8f, 1),
    End(ParamMapsFolderEnd),

    Folder(ParamUvFolder, "UV"),
      Option(ParamUvType, "UV Type", "Spherical|Box|Plane XY|Plane XZ|Plane ZY", 1),
      Option(ParamUvMode, "UV Mode", "Repeat|Mirror", 1),
      Float2(ParamUvRepeatX, "UV Repeat X", -100, 100, 1, 0.01f),
      Float2(ParamUvRepeatY, "UV Repeat Y", -100, 100, 1, 0.01f),
      Float2(ParamUvOffsetX, "UV Offset X", -100, 100, 0, 0.005f),
      Float2(ParamUvOffsetY, "UV Offset Y", -100, 100, 0, 0.005f),
      Angle(ParamUvRotation, "UV Rotation"),
      Float2(ParamBoxUvFeathering, "Box UV Feathering", 0, 1, 0.2f, 1),
    End(ParamUvFolderEnd),

    Folder(ParamRenderFolder, "Render"),
      Folder(ParamEnvironmentFolder, "Environment"),
        Layer(ParamEnvironmentLayer, "Environment Layer"),
        Float2(ParamEnvironmentGamma, "Environment Gamma", 0.01f, 10, 2.2f, 0.2f),
        Float2(ParamEnvironmentBrightness, "Environment Brightness", 0, 10, 1, 0.2f),
        Folder(ParamRotateEnvironmentFolder, "Rotate Environment"),
          Angle(ParamEnvRotationX, "Env. Rotation X"),
          Angle(ParamEnvRotationY, "Env. Rotation Y"),
          Angle(ParamEnvRotationZ, "Env. Rotation Z"),
        End(ParamRotateEnvironmentFolderEnd),
      End(ParamEnvironmentFolderEnd),
      Folder(ParamMotionBlurFolder, "Motion Blur"),
        Option(ParamMotionBlur, "Motion Blur", "Comp Settings|On|Off", 1),
        Float(ParamMotionBlurSamples, "Motion Blur Samples", 3, 200, 6, 0, 1),
        Float(ParamShutterAngle, "Shutter Angle", 1, 10000, 180, 0, 0.1f),
      End(ParamMotionBlurFolderEnd),
      Check(ParamUseDefaultLights, "Use Default Lights", true),
      Float2(ParamGamma, "Gamma", 0.01f, 10, 2.2f, 0.2f),
      Option(ParamMultisampling, "Multisampling", "0|2|4|8|16", 4, AeParamFlags::IgnoreInputsChanged),
    End(ParamRenderFolderEnd),
};

const std::size_t aeParamCount = sizeof aeParamTable / sizeof aeParamTable[0];

// The first row with the id wins. An empty result does not prove the id unknown, since Control and
// End rows have empty names too.
const char* ParamName(std::uint32_t id)
{
    for (std::size_t i = 0; i < aeParamCount; ++i) {
        if (aeParamTable[i].id == id)
            return aeParamTable[i].name;
    }
    return "";
}

std::int32_t DefaultChoice(std::uint32_t id)
{
    for (std::size_t i = 0; i < aeParamCount; ++i) {
        // The kind is tested as well, because value means something else in other rows, such as
        // the collapsed state of a folder.
        if (aeParamTable[i].id == id && aeParamTable[i].kind == K::Option)
            return static_cast<std::int32_t>(aeParamTable[i].value);
    }
    // Choices count from 1, so 0 can only mean that no Option row has this id.
    return 0;
}

unsigned MultisampleCount(std::int32_t choice)
{
    // Clamping keeps the shift within range: 0 or below counts as choice 1, 6 or above as choice
    // 5.
    choice = std::clamp(choice, 1, 5);
    // Choices 2 to 5 give 2, 4, 8 and 16, matching the list in the Multisampling row, whose
    // default of 4 gives 8. Choice 1 needs its own case, as the shift would give 1 and not 0.
    return choice == 1 ? 0u : 1u << (choice - 1);
}

void RegisterParamTable(AeParams& params)
{
    for (std::size_t i = 0; i < aeParamCount; ++i) {
        const AeParamRow& row = aeParamTable[i];
        // There is no default case: a new kind needs its own here, or its rows would be left out.
        switch (row.kind) {
        case K::Control:
            params.AddControl(row.id, row.name,
                              {static_cast<int>(row.vector[0]), static_cast<int>(row.vector[1])},
                              false, row.flags);
            break;
        case K::Option:
            params.AddOption(row.id, row.name, row.choices, static_cast<int>(row.value), row.flags);
            break;
        case K::Float:
            params.AddFloat(row.id, row.name, row.minimum, row.maximum, row.value, row.precision,
                            row.sliderFactor, false, row.flags);
            break;
        case K::Point3D:
            params.AddPoint3D(row.id, row.name, Vector(row.vector), row.flags);
            break;
        case K::Angle:
            params.AddAngle(row.id, row.name, row.value, row.flags);
            break;
        case K::Check:
            params.AddCheck(row.id, row.name, row.value != 0.0f, row.label, false, row.flags);
            break;
        case K::Color:
            params.AddColor(row.id, row.name, Vector(row.vector), row.flags);
            break;
        case K::Layer:
            params.AddLayer(row.id, row.name, row.flags);
            break;
        case K::Folder:
            // The two folder calls are given no flags, so flags set on such rows would have no
            // effect.
            params.AddFolder(row.id, row.name, row.value != 0.0f);
            break;
        case K::FolderEnd:
            params.AddFolderEnd(row.id, row.name);
            break;
        }
    }
}
