/*
 * Models the scene an effect is applied to: layers with an image, a placement in the world and
 * numeric streams, each asked for at a time in seconds. A composition starts with one solid layer
 * and appends others, giving each the next id. Time-dependent answers come from keyed values, to
 * which the layer hands a function that blends two of them by a fraction. Matrices hold the axes
 * in rows 0 to 2 and the translation in row 3, so points are row vectors multiplied from the left.
 */
#include "composition.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace headless {

// Four floats a pixel, alpha first. The sides are widened before they are multiplied, so the
// product isn't formed in 32 bits.
HostImage HostImage::Filled(std::int32_t width, std::int32_t height, float alpha, float red,
                            float green, float blue)
{
    HostImage image;
    image.width = width;
    image.height = height;
    image.argb.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < image.argb.size(); i += 4) {
        image.argb[i] = alpha;
        image.argb[i + 1] = red;
        image.argb[i + 2] = green;
        image.argb[i + 3] = blue;
    }
    return image;
}

// The counter belongs to the image assigned to and is not taken from the other, so it shows that
// the image was replaced even when size and pixels stay equal.
HostImage& HostImage::operator=(const HostImage& other)
{
    width = other.width;
    height = other.height;
    argb = other.argb;
    ++assignments;
    return *this;
}

HostImage& HostImage::operator=(HostImage&& other) noexcept
{
    width = other.width;
    height = other.height;
    argb = std::move(other.argb);
    ++assignments;
    return *this;
}

// Takes 64-bit sides and bounds each before multiplying them, so a huge side is refused before it
// reaches the product.
void CheckImageSize(std::int64_t width, std::int64_t height, const std::string& what)
{
    const std::string size = what + " is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width < 1 || height < 1)
        throw std::runtime_error(size + ": an image has at least one pixel");
    if (width > maxImageSide || height > maxImageSide)
        throw std::runtime_error(size + ", over the largest side of " + std::to_string(maxImageSide) + " pixels");
    if (width * height > maxImagePixels)
        throw std::runtime_error(size + ", over the largest image of " + std::to_string(maxImagePixels) +
                                 " pixels (8192 x 8192)");
}

A_Matrix4 IdentityMatrix()
{
    A_Matrix4 m{};
    for (int i = 0; i < 4; ++i)
        m.mat[i][i] = 1.0;
    return m;
}

A_Matrix4 TranslationMatrix(double x, double y, double z)
{
    A_Matrix4 m = IdentityMatrix();
    m.mat[3][0] = x;
    m.mat[3][1] = y;
    m.mat[3][2] = z;
    return m;
}

A_Matrix4 LookAtMatrix(const double position[3], const double target[3])
{
    A_Matrix4 m = TranslationMatrix(position[0], position[1], position[2]);
    double z[3] = {target[0] - position[0], target[1] - position[1], target[2] - position[2]};
    const double length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    // With the target at the position there is no direction to normalise: the layer is placed but
    // not turned.
    if (length == 0.0)
        return m;
    for (double& c : z)
        c /= length;
    // x = hint cross z, with down (0, 1, 0) as the hint, or (0, 0, 1) when z
    // runs along it.
    double x[3] = {z[2], 0.0, -z[0]};
    // Past this limit the first hint is nearly parallel to z and the cross product nears zero.
    // Below it x is at least about 0.045 long, so the division is sound.
    if (std::fabs(z[1]) > 0.999) {
        x[0] = -z[1];
        x[1] = z[0];
        x[2] = 0.0;
    }
    const double xLength = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& c : x)
        c /= xLength;
    // z cross x, of unit length already as both are unit and perpendicular. From (0, 0, -100)
    // towards the origin, z is (0, 0, 1), x (1, 0, 0) and y (0, 1, 0): no rotation.
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 3; ++i) {
        m.mat[0][i] = x[i];
        m.mat[1][i] = y[i];
        m.mat[2][i] = z[i];
    }
    return m;
}

HostLayer::HostLayer() : toWorld(IdentityMatrix()) {}

A_Matrix4 HostLayer::ToWorldAt(double seconds) const
{
    // An animated aim takes precedence over the matrix keys. Blending the two points and building
    // the matrix afterwards keeps its axes perpendicular and of unit length, which blending
    // elements would not.
    if (aim.Animated()) {
        const LayerAim at = aim.At(seconds, [](const LayerAim& a, const LayerAim& b, double f) {
            LayerAim blend;
            for (int c = 0; c < 3; ++c) {
                blend.position[c] = a.position[c] + (b.position[c] - a.position[c]) * f;
                blend.target[c] = a.target[c] + (b.target[c] - a.target[c]) * f;
            }
            return blend;
        });
        return LookAtMatrix(at.position, at.target);
    }
    return toWorld.At(seconds, [](const A_Matrix4& a, const A_Matrix4& b, double f) {
        A_Matrix4 m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.mat[r][c] = a.mat[r][c] + (b.mat[r][c] - a.mat[r][c]) * f;
        return m;
    });
}

// A stream the layer lacks gives default numbers, not an error.
StreamNumbers HostLayer::StreamAt(std::int32_t which, double seconds) const
{
    auto stream = streams.find(which);
    if (stream == streams.end())
        return {};
    return stream->second.At(seconds, [](const StreamNumbers& a, const StreamNumbers& b, double f) {
        StreamNumbers n;
        for (int i = 0; i < 4; ++i)
            n.v[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
        return n;
    });
}

// The end is exclusive: with an in point of 2 and a duration of 3, the layer is active at 2 but
// not at 5.
bool HostLayer::ActiveAt(double seconds) const
{
    return videoActive && seconds >= inPoint && seconds < inPoint + duration;
}

Composition::Composition(solid_pixels pixels)
{
    // The layer the effect is applied to.
    HostLayer& solid = AddLayer(AEGP_ObjectType_AV, "Solid");
    if (pixels == solid_pixels::made)
        solid.image = HostImage::Filled(width, height, 1, 0, 0, 0);
}

HostLayer& Composition::AddLayer(std::int32_t objectType, const std::string& name)
{
    HostLayer& layer = layers.emplace_back();
    layer.id = nextLayerId++;
    layer.name = name;
    layer.objectType = objectType;
    return layer;
}

HostLayer* Composition::LayerById(std::uint32_t id)
{
    for (HostLayer& layer : layers)
        if (layer.id == id)
            return &layer;
    return nullptr;
}

const HostLayer* Composition::LayerById(std::uint32_t id) const
{
    for (const HostLayer& layer : layers)
        if (layer.id == id)
            return &layer;
    return nullptr;
}

// The first active camera in layer order wins where several overlap; null when there is none.
const HostLayer* Composition::ActiveCamera(double seconds) const
{
    for (const HostLayer& layer : layers)
        if (layer.objectType == AEGP_ObjectType_CAMERA && layer.ActiveAt(seconds))
            return &layer;
    return nullptr;
}

// In pixels: a width of 1920 gives about 2666.7.
double Composition::DefaultCameraDistance() const
{
    // A 50 mm lens on 36 mm film across the composition's width.
    return width * 50.0 / 36.0;
}

}  // namespace headless
