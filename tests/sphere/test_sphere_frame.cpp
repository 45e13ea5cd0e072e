#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "src/sphere/sphere.h"

// Whole frames through the real render thread and renderer: the built-in mesh,
// placed by the model matrix, must cover exactly the disc the sphere projects to.

namespace {

constexpr int size = 64;

qvsdk::vec4 Vec4(float x, float y, float z, float w) { return {{{x, y, z, w}}}; }

// 32-bit host pixels, channels alpha, red, green, blue.
struct HostFrame {
    std::vector<float> pixels = std::vector<float>(size * size * 4, -1.0f);

    render_data Data()
    {
        render_data data;
        data.output.rowBytes = size * 16;
        data.output.bytesPerChannel = 4;
        data.output.width = size;
        data.output.height = size;
        data.output.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        data.input = data.output;
        data.width = size;
        data.height = size;
        data.bytesPerChannel = 4;
        return data;
    }
    float Alpha(int x, int y) const { return pixels[(y * size + x) * 4]; }
    float Red(int x, int y) const { return pixels[(y * size + x) * 4 + 1]; }
};

// One world unit per pixel, the origin in the middle of the frame, no perspective.
render_properties Camera()
{
    render_properties camera;
    camera.viewWidth = size;
    camera.viewHeight = size;
    for (int i = 0; i < 16; i += 5)
        camera.viewMatrix[i] = 1.0f;
    camera.projectionMatrix[0] = 2.0f / size;
    camera.projectionMatrix[5] = 2.0f / size;
    camera.projectionMatrix[10] = -1.0f / size;
    camera.projectionMatrix[15] = 1.0f;
    camera.eyePosition = Vec4(0, 0, 1000, 0);
    return camera;
}

sphere_properties WhiteSphere(float x, float radius)
{
    sphere_properties settings;
    settings.position = Vec4(x, 0, 0, 0);
    settings.radius = radius;
    settings.material.surfaceMode = 1;
    settings.material.unlitOnly = true;
    settings.material.modelColor = Vec4(1, 1, 1, 1);
    settings.material.illuminationColor = Vec4(0, 0, 0, 0);
    settings.material.shadowLightContrast = 1.0f;
    settings.material.uvType = 3;
    return settings;
}

// Distance of the pixel centre (px, py) from the frame point of world x, y 0.
double Distance(int px, int py, float x)
{
    return std::hypot(px + 0.5 - (size / 2 + x), py + 0.5 - size / 2);
}

class SphereFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite() { sphere = std::make_unique<Sphere>(8); }
    static void TearDownTestSuite() { sphere.reset(); }

    // One frame of one sample per entry of `samples`, each weighted 1 / k.
    static HostFrame Render(const std::vector<sphere_properties>& samples)
    {
        HostFrame frame;
        instance_properties instance;
        sphere->InputRender(0, frame.Data(), &instance);
        for (std::size_t k = 1; k <= samples.size(); ++k) {
            sphere->UpdateRenderProperties(Camera());
            sphere->UpdateProperties(samples[k - 1]);
            sphere->PreRender();
            sphere->Render(1.0f / static_cast<float>(k));
        }
        sphere->OutputRender();
        return frame;
    }

    static inline std::unique_ptr<Sphere> sphere;
};

struct disc_case {
    const char* name;
    float x;
    float radius;
};

TEST_F(SphereFrameTest, CoversTheDiscOfItsPositionAndRadius)
{
    const disc_case cases[] = {
        {"centred", 0.0f, 16.0f},
        {"moved along x", 10.0f, 12.0f},
        {"moved the other way", -14.0f, 9.0f},
    };
    for (const disc_case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostFrame frame = Render({WhiteSphere(c.x, c.radius)});
        int inside = 0, outside = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double d = Distance(x, y, c.x);
                // Allow for the facets of the mesh and the pixel grid at the rim.
                if (d < c.radius - 1.5) {
                    ASSERT_NEAR(frame.Alpha(x, y), 1.0f, 1e-3f) << x << "," << y;
                    ASSERT_NEAR(frame.Red(x, y), 1.0f, 1e-3f) << x << "," << y;
                    ++inside;
                } else if (d > c.radius + 1.0) {
                    ASSERT_EQ(frame.Alpha(x, y), 0.0f) << x << "," << y;
                    ++outside;
                }
            }
        }
        EXPECT_GT(inside, 0);
        EXPECT_GT(outside, 0);
    }
}

TEST_F(SphereFrameTest, RadiusZeroDrawsNothing)
{
    const HostFrame frame = Render({WhiteSphere(0.0f, 0.0f)});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(frame.Alpha(x, y), 0.0f) << x << "," << y;
    }
}

// Weights 1, 1/2 and 1/3 leave the plain average of three samples: each of
// three separate discs keeps a third of its coverage.
TEST_F(SphereFrameTest, SamplesAverageIntoTheFrame)
{
    const float centres[] = {-20.0f, 0.0f, 20.0f};
    const HostFrame frame =
        Render({WhiteSphere(centres[0], 6.0f), WhiteSphere(centres[1], 6.0f), WhiteSphere(centres[2], 6.0f)});
    for (float centre : centres) {
        SCOPED_TRACE(centre);
        const int x = size / 2 + static_cast<int>(centre), y = size / 2;
        EXPECT_NEAR(frame.Alpha(x, y), 1.0f / 3.0f, 2e-3f);
        EXPECT_NEAR(frame.Red(x, y), 1.0f, 5e-3f);  // straight colour: divided by alpha
    }
}

}  // namespace
