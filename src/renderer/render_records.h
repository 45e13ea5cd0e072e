#pragma once

#include <cstdint>
#include <vector>

#include "qvsdk/utils/vector_math.h"

// Plain records that carry one frame's data from the host side through the
// render thread to the renderer. They hold no behaviour. Nothing is owned by
// pointer except the light list of sphere_properties; a layer's pixels are
// borrowed from the host for the length of one render call.

// One host pixel buffer. A layer that was not filled has no pixels; its width
// and height are then meaningless, so consumers test `pixels` first.
struct layer {
    std::int32_t rowBytes = 0;          // may exceed width times pixel size
    std::uint8_t bytesPerChannel = 1;   // 1, 2 or 4; four channels in host order
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* pixels = nullptr;
};

struct render_data {
    layer input;
    layer output;
    float scaleX = 1.0f;  // downsample denominator over numerator
    float scaleY = 1.0f;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    float pixelAspect = 1.0f;  // denominator over numerator
    std::uint8_t bytesPerChannel = 1;
};

// The camera of one motion-blur sample.
struct render_properties {
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    qvsdk::mat4 viewMatrix{};
    qvsdk::mat4 projectionMatrix{};
    qvsdk::vec4 eyePosition{};
    bool orthographic = false;
    float imagePlaneDistance = 0.0f;
    float filmSize = 0.0f;
    float blurLevel = 0.0f;
    float aperture = 0.0f;
    float focusDistance = 0.0f;
    float focalLength = 0.0f;
    bool depthOfField = false;
    float time = 0.0f;
};

// Everything the shading pass needs for one draw; each field becomes one
// uniform of the model program.
struct material_properties {
    std::int32_t surfaceMode = 1;  // 1 all faces, 2 front, 3 back
    bool hemisphere = false;
    bool unlitOnly = false;
    std::uint32_t diffuseTexture = 0;
    std::uint32_t glossinessTexture = 0;
    std::uint32_t illuminationTexture = 0;
    std::uint32_t environmentTexture = 0;  // a cube map
    std::uint32_t bumpTexture = 0;         // a normal map once converted
    float diffuseBlend = 0.0f;
    float edgeFeather = 0.0f;
    float edgeShrink = 0.0f;
    float diffuseGamma = 1.0f;
    float glossinessGamma = 1.0f;
    float illuminationGamma = 1.0f;
    float environmentGamma = 1.0f;
    float diffuseBrightness = 1.0f;
    float glossinessBrightness = 1.0f;
    float illuminationBrightness = 1.0f;
    float environmentBrightness = 1.0f;
    float bumpIntensity = 0.0f;
    float bumpFalloff = 0.0f;
    bool bumpIsHeightMap = false;
    bool flipNormalChannels = false;
    qvsdk::_vec2<int> bumpMapSize{0, 0};
    float fresnel = 0.0f;
    float fresnelBias = 0.0f;
    float shadowLight = 0.0f;
    float shadowLightContrast = 0.0f;
    float shadowLightExpansion = 0.0f;
    float bumpInfluence = 0.0f;
    qvsdk::vec4 modelColor{};
    qvsdk::vec4 illuminationColor{};
    float reflectivity = 0.0f;
    float ambient = 0.0f;
    float diffuse = 0.0f;
    float glossiness = 0.0f;
    float specular = 0.0f;
    qvsdk::quat environmentRotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t uvType = 1;  // 1 spherical, 2 box, 3 plane XY, 4 plane XZ, 5 plane ZY
    std::int32_t uvMode = 1;  // 1 repeat, 2 mirror
    qvsdk::_vec2<float> uvRepeat{1.0f, 1.0f};
    qvsdk::_vec2<float> uvOffset{0.0f, 0.0f};
    float uvFeathering = 0.0f;
    float uvRotation = 0.0f;  // radians
};

// One light. Every record starts zeroed before it is filled.
struct light_properties {
    std::uint32_t layerId = 0;  // 0 for a default light
    qvsdk::vec4 position{};
    qvsdk::vec4 direction{};  // zero for point and ambient lights
    qvsdk::vec4 color{};      // colour times intensity; alpha 1
    qvsdk::mat4 viewMatrix{};
    qvsdk::mat4 projectionMatrix{};
    bool castsShadows = false;
    std::int32_t type = 0;  // 0 parallel, 1 spot, 2 point, 3 ambient
    std::int32_t falloffType = 0;
    float falloff = 0.0f;
    float coneAngle = 0.0f;    // degrees, spot lights only
    float coneFeather = 0.0f;  // fraction, spot lights only
};

// The effect's settings for one sample.
struct sphere_properties {
    std::int32_t objectType = 1;  // 1 sphere, 2 hemisphere
    qvsdk::vec4 position{};
    qvsdk::quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    float inverseGamma = 1.0f;
    material_properties material;
    std::vector<light_properties> lights;
};

// The per-instance record as the scene object sees it; it carries no data in use.
struct instance_properties {};

// One cached map layer of an effect instance.
struct instance_map_slot {
    std::uint32_t texture = 0;  // renderer texture after conversion; 0 none
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t parameterState[16] = {};  // the host's opaque layer-parameter state
    std::int32_t mode = 0;  // 0 plain, 1 bump converted to normals, 2 environment cube
};

// The effect instance's sequence data: five map slots in the order diffuse,
// glossiness, illumination, bump, environment.
struct ae_instance_properties : instance_properties {
    instance_map_slot slots[5];
};

// One mesh vertex; the renderer reads three components of position and
// normal, two of the texture coordinates and all four of the tangent.
struct model_vertex {
    qvsdk::vec4 position;
    qvsdk::vec4 texCoords;
    qvsdk::vec4 normal;
    qvsdk::vec4 tangent;  // w: handedness, plus or minus one
};

static_assert(sizeof(model_vertex) == 64, "the vertex layout is bound at a 64-byte stride");

// An uploaded mesh; owned by whoever asked for the upload.
struct model_ref {
    std::uint32_t vertexArray = 0;
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
    std::uint32_t indexCount = 0;
};
