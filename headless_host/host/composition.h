#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ae_suites.h"
#include "track.h"

namespace headless {

// Pixels as the host keeps them: four floats per pixel, alpha, red, green,
// blue, straight (not premultiplied), 0 to 1.
struct HostImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> argb;

    HostImage() = default;
    HostImage(const HostImage&) = default;
    HostImage(HostImage&&) noexcept = default;
    // Each assignment raises Assignments(): a copy may land at the old
    // buffer's address, so the address says nothing about the pixels.
    HostImage& operator=(const HostImage& other);
    HostImage& operator=(HostImage&& other) noexcept;
    std::uint64_t Assignments() const { return assignments; }

    static HostImage Filled(std::int32_t width, std::int32_t height, float alpha, float red,
                            float green, float blue);
    const float* Pixel(std::int32_t x, std::int32_t y) const { return &argb[(std::size_t(y) * width + x) * 4]; }
    float* Pixel(std::int32_t x, std::int32_t y) { return &argb[(std::size_t(y) * width + x) * 4]; }

private:
    std::uint64_t assignments = 0;
};

// The largest image the host takes from files and scenes, and the largest
// composition: the side every device of the required graphics version gives
// a texture, and a pixel count whose float pixels (16 bytes each, for the
// host's copy and again for the render targets) stay within what a machine
// can hold. Larger ones are refused before their pixels are read or made.
constexpr std::int64_t maxImageSide = 16384;
constexpr std::int64_t maxImagePixels = std::int64_t{8192} * 8192;
// Raises std::runtime_error "<what> is <w> x <h> pixels, over ..." for an
// image beyond those limits or without pixels.
void CheckImageSize(std::int64_t width, std::int64_t height, const std::string& what);

// A value of a layer stream (a light's intensity, a camera's zoom...): up to
// four numbers, as many as the stream has; a colour is red, green, blue, alpha.
struct StreamNumbers {
    double v[4] = {0, 0, 0, 0};
};

// Where a layer is and the point it looks at.
struct LayerAim {
    double position[3] = {0, 0, 0};
    double target[3] = {0, 0, 0};
};

// One layer of the composition. Times are composition seconds.
struct HostLayer {
    std::uint32_t id = 0;  // never 0
    std::string name;
    std::int32_t objectType = AEGP_ObjectType_AV;
    double inPoint = 0.0;
    double duration = 3600.0;
    bool videoActive = true;
    std::uint32_t flags = 0;  // AEGP_LayerFlag_*
    // Row vectors, translation in the last row.
    Track<A_Matrix4> toWorld;
    // When keyed, takes the place of toWorld: position and target move in
    // straight lines between keys and the layer looks from the one at the
    // other, which blending matrices would shear while the layer turns.
    Track<LayerAim> aim;
    HostImage image;  // AV layers
    // Counts changes of the pixels, so the host's parameter state and its
    // converted pixels follow them: raise it when editing pixels in place
    // (an assignment of the image counts by itself).
    std::uint32_t revision = 0;

    std::int32_t lightType = AEGP_LightType_PARALLEL;
    std::int32_t cameraType = AEGP_CameraType_PERSPECTIVE;
    std::int32_t filmSizeUnits = AEGP_FilmSizeUnits_HORIZONTAL;
    double filmSize = 36.0;
    // By the host's stream number; a stream not set reads 0.
    std::map<std::int32_t, Track<StreamNumbers>> streams;

    HostLayer();
    A_Matrix4 ToWorldAt(double seconds) const;
    StreamNumbers StreamAt(std::int32_t which, double seconds) const;
    bool ActiveAt(double seconds) const;
};

// Whether a new composition's solid gets its pixels at once or later, from
// whoever sets the composition up (a scene runner makes them for its own size).
enum class solid_pixels { made, deferred };

// What the host composes: its frame, its clock and its layers, in the host's
// layer order (index 0 is the top layer).
struct Composition {
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    A_Ratio pixelAspect{1, 1};
    // The clock: a frame lasts frameTicks of 1 / timeScale seconds. A fine
    // scale leaves room for the time of motion-blur samples within a frame.
    std::uint32_t timeScale = 3000;
    std::int32_t frameTicks = 100;
    std::uint32_t flags = 0;  // AEGP_CompFlag_*
    A_Ratio shutterAngle{180, 1};
    A_Ratio shutterPhase{-90, 1};

    std::deque<HostLayer> layers;  // stable addresses: the plug-in holds layer handles
    // The layer the effect is applied to; it starts at its offset in the
    // composition, so layer time = composition time - offset.
    std::size_t effectLayer = 0;
    double effectLayerOffset = 0.0;

    explicit Composition(solid_pixels pixels = solid_pixels::made);
    HostLayer& AddLayer(std::int32_t objectType, const std::string& name);
    HostLayer* LayerById(std::uint32_t id);
    const HostLayer* LayerById(std::uint32_t id) const;
    // The topmost camera layer active at that time; none without one.
    const HostLayer* ActiveCamera(double seconds) const;
    // The distance of the host's default camera to its image plane.
    double DefaultCameraDistance() const;

private:
    std::uint32_t nextLayerId = 1;
};

A_Matrix4 IdentityMatrix();
A_Matrix4 TranslationMatrix(double x, double y, double z);
// A layer at `position` whose z axis points at `target`, its y axis kept
// downwards as far as it can be; unrotated when the two points are one.
A_Matrix4 LookAtMatrix(const double position[3], const double target[3]);

}  // namespace headless
