/*
 * Checks the model shaders by drawing a flat square into a small float target and comparing pixels
 * with values worked out by hand. The suite shares one context and one linked program, while each
 * test gets its own buffers and a fresh set of uniform values from SetUp. A test then switches on
 * the few terms it is about, sets lights or binds maps, calls Render and compares the result.
 * Lights travel through a uniform block whose layout the two structs below mirror byte for byte.
 */
#include "resources/shaders/shader_sources.h"
#include "tests/shaders/gl_test_context.h"
#include "tests/shaders/gl_test_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The renderer's "Lights" block image.
struct light_record {
    float position[4];
    float direction[4];
    float color[4];
    int lightType;
    int falloffType;
    float falloff;
    float spotConeCos;
    float spotFeather;
    int pad[3];
};
// Three four-float vectors take 48 bytes, the five scalars 20 and the padding 12, so each element
// of the lights array starts on a 16-byte boundary.
static_assert(sizeof(light_record) == 80);

// The padding after numLights moves ambientLights to byte 16, and the light records start at byte
// 32.
struct lights_block {
    int numLights;
    int pad[3];
    float ambientLights[4];
    light_record lights[8];
};
// 32 bytes before the records plus 8 * 80 for them.
static_assert(sizeof(lights_block) == 672);

// A white light of type 0. The vector is the direction the light travels, so (0, 0, -1) falls
// straight onto a surface whose normal is +z.
light_record ParallelLight(float x, float y, float z)
{
    return {{0, 0, 0, 0}, {x, y, z, 0}, {1, 1, 1, 1}, 0, 0, 0, 0, 0, {}};
}

constexpr double pi = 3.14159265358979;
constexpr int targetSize = 16;
// Lies outside what the tests expect from shading, so a pixel the shader did not write is
// recognisable.
const Rgba sentinel = {7, 7, 7, 7};

// Draws the model program over a square at z = 0 that fills a 16 by 16 float
// target, seen from far along +z, with identity transforms, so every pixel
// shows one point of a flat surface of known normal.
class ModelProgram : public ::testing::Test {
protected:
    // Linking happens once for the suite. A failure is not reported here but kept in log, which
    // SetUp prints for each test.
    static void SetUpTestSuite()
    {
        gl = std::make_unique<GlTestContext>();
        const auto& table = ShaderSources::Table();
        program = LinkProgram(table[10], table[11], &log);
    }

    static void TearDownTestSuite()
    {
        // The program has to go while its context still exists, hence before gl.
        program = GlProgramHandle();
        gl.reset();
    }

    // Brings the shared program to one known state, so that no test depends on what ran before it.
    // The amounts of ambient, diffuse, specular and the like stay at zero, and a test raises those
    // it needs.
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running with a program that did not link.
        ASSERT_NE(program.get(), 0u) << log;
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        vertexArray = GlVertexArrayHandle(name);
        glGenBuffers(1, &name);
        vertexBuffer = GlBufferHandle(name);
        glGenBuffers(1, &name);
        transformBuffer = GlBufferHandle(name);
        glGenBuffers(1, &name);
        lightsBuffer = GlBufferHandle(name);

        // Two 4 by 4 matrices followed by four floats left at zero. The loop sets the diagonals:
        // entries 0, 5, 10, 15 of the first and 16, 21, 26, 31 of the second.
        float transforms[36] = {};
        for (int i = 0; i < 4; ++i)
            transforms[i * 5] = transforms[16 + i * 5] = 1.0f;
        glBindBuffer(GL_UNIFORM_BUFFER, transformBuffer.get());
        glBufferData(GL_UNIFORM_BUFFER, sizeof(transforms), transforms, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, transformBuffer.get());
        // The binding points must agree with the glBindBufferBase calls: 0 for the transforms, 1
        // for the buffer that SetLights fills.
        glUniformBlockBinding(program.get(), glGetUniformBlockIndex(program.get(), "TransformMatrices"), 0);
        glUniformBlockBinding(program.get(), glGetUniformBlockIndex(program.get(), "Lights"), 1);
        SetLights({}, {0, 0, 0, 0});

        // The glUniform calls act on the program in use, so this comes before the first of them.
        glUseProgram(program.get());
        // Must precede the defaults below, which it would otherwise wipe out.
        ZeroUniforms();
        const char* samplers[] = {"diffuseSampler", "glossinessSampler", "illuminationSampler", "normalSampler",
                                  "environmentSampler"};
        // Fixes the unit of each map: tests bind the diffuse map on 0, the normal map on 3 and the
        // environment cube on 4.
        for (int unit = 0; unit < 5; ++unit)
            SetInt(samplers[unit], unit);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (const char* matrix : {"modelMatrix", "normalMatrix", "environmentRotation"})
            glUniformMatrix4fv(Location(matrix), 1, GL_FALSE, identity);
        // So far away that view directions across the square are almost parallel to z.
        glUniform3f(Location("eyePosition"), 0, 0, 1000);
        glUniform4f(Location("modelColor"), 1, 1, 1, 1);
        SetInt("uvType", 1);
        // Zero would not be neutral for these: a gamma or brightness of 1 leaves a map as it is,
        // and a diffuse blend of 1 shows it in full.
        for (const char* one : {"diffuseGamma", "glossinessGamma", "illuminationGamma", "environmentGamma",
                                "diffuseBlend", "diffuseBrightness", "glossinessBrightness", "illuminationBrightness",
                                "environmentBrightness", "normalInvertGreen", "illuminationShadowLightContrast",
                                "illuminationBumpInfluence", "uvFeathering"})
            SetFloat(one, 1.0f);
        glUniform2f(Location("uvRepeat"), 1, 1);
        glUniform2f(Location("uvRotation"), 1, 0);
        glFrontFace(GL_CCW);
    }

    // The per-test buffers are released after this, when the fixture is destroyed, and the context
    // outlives them until the suite ends.
    void TearDown() override
    {
        glUseProgram(0);
        glFrontFace(GL_CCW);
        glDisable(GL_CULL_FACE);
    }

    // Uniforms keep their values across tests: every plain value starts at zero.
    static void ZeroUniforms()
    {
        GLint count = 0;
        glGetProgramiv(program.get(), GL_ACTIVE_UNIFORMS, &count);
        const float zeros[4] = {};
        // The list also contains members of uniform blocks. Their location is -1, which glUniform
        // ignores, so the buffers are not affected. Matrices and samplers match no branch and keep
        // their values until SetUp sets them.
        for (GLint i = 0; i < count; ++i) {
            char name[128];
            GLint size = 0;
            GLenum type = GL_NONE;
            glGetActiveUniform(program.get(), static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
            const GLint location = Location(name);
            if (type == GL_FLOAT)
                glUniform1fv(location, 1, zeros);
            else if (type == GL_FLOAT_VEC2)
                glUniform2fv(location, 1, zeros);
            else if (type == GL_FLOAT_VEC3)
                glUniform3fv(location, 1, zeros);
            else if (type == GL_FLOAT_VEC4)
                glUniform4fv(location, 1, zeros);
            else if (type == GL_INT)
                glUniform1i(location, 0);
        }
    }

    // Gives -1 for a name that is not an active uniform. Setting it then does nothing and raises
    // no error, so a misspelt name shows up only as a wrong pixel.
    static GLint Location(const char* name) { return glGetUniformLocation(program.get(), name); }
    static void SetInt(const char* name, int value) { glUniform1i(Location(name), value); }
    static void SetFloat(const char* name, float value) { glUniform1f(Location(name), value); }

    // Replaces the whole block, so lights from an earlier call do not linger. The caller may pass
    // at most 8 lights, the length of the array.
    void SetLights(const std::vector<light_record>& lights, const Rgba& ambient)
    {
        lights_block block{};
        block.numLights = static_cast<int>(lights.size());
        for (std::size_t i = 0; i < lights.size(); ++i)
            block.lights[i] = lights[i];
        for (std::size_t c = 0; c < 4; ++c)
            block.ambientLights[c] = ambient[c];
        glBindBuffer(GL_UNIFORM_BUFFER, lightsBuffer.get());
        glBufferData(GL_UNIFORM_BUFFER, sizeof(block), &block, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, lightsBuffer.get());
    }

    // Renders the square with the given surface normal; rows from the bottom.
    std::vector<Rgba> Render(float nx = 0, float ny = 0, float nz = 1)
    {
        // Four slots of 16 bytes, so attribute a starts at byte a * 16.
        struct vertex {
            float position[4];
            float texCoords[4];
            float normal[4];
            float tangent[4];
        };
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        vertex vertices[4];
        for (int i = 0; i < 4; ++i)
            vertices[i] = {{corners[i][0], corners[i][1], 0, 0}, {0, 0, 0, 0}, {nx, ny, nz, 0}, {1, 0, 0, 1}};
        glBindVertexArray(vertexArray.get());
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.get());
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        // Components read from each slot. The position reads three, so the stored fourth value 0
        // is unused and OpenGL supplies w = 1.
        const GLint sizes[4] = {3, 2, 3, 4};
        for (GLuint a = 0; a < 4; ++a) {
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, sizeof(vertex),
                                  reinterpret_cast<const void*>(static_cast<std::size_t>(a) * 16));
            glEnableVertexAttribArray(a);
        }
        // A new target for each call. Clear leaves it bound with its viewport set, so the draw
        // below lands in it.
        FloatTarget target(targetSize, targetSize);
        target.Clear(sentinel);
        glUseProgram(program.get());
        // The first triangle runs (-1, -1), (1, -1), (-1, 1), which is counter-clockwise and thus
        // a front face under GL_CCW.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        return target.Read();
    }

    static void ExpectAll(const std::vector<Rgba>& pixels, const Rgba& expected, float tolerance,
                          const std::string& what)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_NEAR(pixels[i][c], expected[c], tolerance)
                    << what << ": pixel " << i << ", channel " << c << " is (" << pixels[i][0] << ", " << pixels[i][1]
                    << ", " << pixels[i][2] << ", " << pixels[i][3] << ")";
            }
        }
    }

    // A map on texture unit `unit`, one texel repeated.
    GlTextureHandle BindMap(int unit, const Rgba& texel)
    {
        // The caller has to hold the returned handle until it has drawn, since deleting a texture
        // also unbinds it.
        GlTextureHandle map = MakeTexture2D(4, 4, std::vector<Rgba>(16, texel), GL_NEAREST);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, map.get());
        // Back to unit 0, the unit on which other code here expects to bind.
        glActiveTexture(GL_TEXTURE0);
        return map;
    }

    // Shared by the tests of the suite: SetUpTestSuite fills these and TearDownTestSuite releases
    // the program and the context.
    static inline std::unique_ptr<GlTestContext> gl;
    static inline GlProgramHandle program;
    static inline std::string log;
    GlVertexArrayHandle vertexArray;
    GlBufferHandle vertexBuffer;
    GlBufferHandle transformBuffer;
    GlBufferHandle lightsBuffer;
};

// With no lights and a white model colour the ambient colour comes through unchanged.
TEST_F(ModelProgram, AmbientLightAlone)
{
    SetFloat("ambientAmount", 1.0f);
    SetLights({}, {0.2f, 0.2f, 0.2f, 1.0f});
    ExpectAll(Render(), {0.2f, 0.2f, 0.2f, 1.0f}, 1e-6f, "ambient 0.2");
}

// Colour times alpha: 0.8, 0.4 and 0.2 at alpha 0.5 give 0.4, 0.2 and 0.1. The amounts and lights
// are set to show that they have no influence.
TEST_F(ModelProgram, UnlitIsThePremultipliedModelColourWhateverTheLights)
{
    SetInt("unlitMode", 1);
    glUniform4f(Location("modelColor"), 0.8f, 0.4f, 0.2f, 0.5f);
    for (const char* amount : {"ambientAmount", "diffuseAmount", "specularAmount", "glossinessAmount"})
        SetFloat(amount, 1.0f);
    SetLights({ParallelLight(0, 0, -1), ParallelLight(1, 0, 0)}, {0.5f, 0.5f, 0.5f, 1.0f});
    ExpectAll(Render(), {0.4f, 0.2f, 0.1f, 0.5f}, 1e-6f, "unlit");
}

TEST_F(ModelProgram, HemisphereWritesNoPixelAboveTheCut)
{
    SetInt("unlitMode", 1);
    SetInt("flattenBottom", 1);
    const auto pixels = Render();
    for (int row = 0; row < targetSize; ++row) {
        // Height of the row's centre in the square. Row 7 lies at -0.0625 and row 8 at 0.0625, so
        // rows 0 to 7 are drawn and 8 to 15 keep the sentinel.
        const bool above = -1.0 + (row + 0.5) * 2.0 / targetSize > 0.0;
        const Rgba expected = above ? sentinel : Rgba{1, 1, 1, 1};
        for (int x = 0; x < targetSize; ++x)
            EXPECT_EQ(pixels[static_cast<std::size_t>(row * targetSize + x)], expected) << "row " << row;
    }
}

// The facing value falls linearly with the angle, 1 - degrees / 90, so 30 degrees give 2/3.
// Dividing by the feather width and capping at 1 gives the alpha: 60 degrees at width 0.5 give
// (1/3) / 0.5 = 2/3. The model is white and premultiplied, so all four channels equal the alpha.
TEST_F(ModelProgram, EdgeFeatherFadesWithTheViewAngle)
{
    struct edge_case {
        double degrees;
        float feather;
        float shrink;
        float alpha;
    };
    const edge_case cases[] = {
        {0, 1, 0, 1.0f},
        {30, 1, 0, 2.0f / 3.0f},
        {60, 1, 0, 1.0f / 3.0f},
        {90, 1, 0, 0.0f},
        {30, 0.5f, 0, 1.0f},                                  // inside the feather width
        {60, 0.5f, 0, 2.0f / 3.0f},                            // 1 - (0.5 - 1/3) / 0.5
        {30, 1, 0.5f, (1.0f / 6.0f) / 0.5005f}, // shrunk: (2/3 - 0.5) / (1 - 0.5 x 0.999)
        {0, 0, 0, 1.0f},                                       // neither: untouched
    };
    SetInt("unlitMode", 1);
    for (const edge_case& c : cases) {
        SetFloat("edgeFeather", c.feather);
        SetFloat("edgeShrink", c.shrink);
        const double angle = c.degrees * pi / 180.0;
        // Only the normal is tilted; the square itself stays flat and fills the target.
        const auto pixels = Render(static_cast<float>(std::sin(angle)), 0, static_cast<float>(std::cos(angle)));
        // The eye sits far but not infinitely far: view directions spread by
        // about a thousandth across the square.
        ExpectAll(pixels, {c.alpha, c.alpha, c.alpha, c.alpha}, 2e-3f,
                  "angle " + std::to_string(c.degrees) + ", feather " + std::to_string(c.feather) + ", shrink "
                      + std::to_string(c.shrink));
    }
}

// The light comes in along (-0.6, 0, -0.8), so its cosine with the normal +z is 0.8. With the
// winding rule reversed the same square counts as a back face, the normal flips to -z, and the
// cosine of -0.8 is cut to 0.
TEST_F(ModelProgram, DiffuseLightFollowsTheFacing)
{
    SetFloat("diffuseAmount", 1.0f);
    SetLights({ParallelLight(-0.6f, 0, -0.8f)}, {0, 0, 0, 0});
    ExpectAll(Render(), {0.8f, 0.8f, 0.8f, 1.0f}, 1e-5f, "front face");

    // Seen from behind the normal turns to the viewer's side, away from the light.
    glFrontFace(GL_CW);
    ExpectAll(Render(), {0, 0, 0, 1}, 1e-6f, "back face");
}

TEST_F(ModelProgram, SpotLightLightsOnlyInsideItsCone)
{
    SetFloat("diffuseAmount", 1.0f);
    // From 10 above the centre, a cone that meets the square in a circle of radius 0.5.
    light_record spot = {{0, 0, 10, 0}, {0, 0, -1, 0}, {1, 1, 1, 1}, 1, 0, 0, 0, 0, {}};
    // Cosine of the cone's half angle: adjacent side 10, opposite side 0.5, about 0.99875.
    spot.spotConeCos = static_cast<float>(10.0 / std::sqrt(100.0 + 0.25));
    SetLights({spot}, {0, 0, 0, 0});
    const auto pixels = Render();
    for (int y = 0; y < targetSize; ++y) {
        for (int x = 0; x < targetSize; ++x) {
            const double px = -1.0 + (x + 0.5) * 2.0 / targetSize;
            const double py = -1.0 + (y + 0.5) * 2.0 / targetSize;
            const double r = std::sqrt(px * px + py * py);
            const float value = pixels[static_cast<std::size_t>(y * targetSize + x)][0];
            // Pixels between 0.45 and 0.55 are not checked, as they lie too near the rim to count
            // clearly as inside or outside.
            if (r < 0.45) {
                // The cosine at a point is the light's height over its distance, so the value
                // drops slightly away from the centre.
                EXPECT_NEAR(value, 10.0 / std::sqrt(100.0 + r * r), 1e-4) << "inside at " << px << ", " << py;
            } else if (r > 0.55) {
                EXPECT_EQ(value, 0.0f) << "outside at " << px << ", " << py;
            }
        }
    }
}

// A value of 1 shows the illumination only where light falls, -1 only in shadow and 0 on both
// sides. The black model colour leaves the illumination as the only source of colour.
TEST_F(ModelProgram, SelfIlluminationShowsOnTheChosenSide)
{
    struct side_case {
        const char* what;
        float directionZ; // -1 lights the surface, 1 lights its back
        float shadowLight;
        bool shows;
    };
    const side_case cases[] = {
        {"lit side, shadow/light 1", -1, 1, true},   {"lit side, shadow/light -1", -1, -1, false},
        {"lit side, shadow/light 0", -1, 0, true},   {"shadow side, shadow/light 1", 1, 1, false},
        {"shadow side, shadow/light -1", 1, -1, true}, {"shadow side, shadow/light 0", 1, 0, true},
    };
    glUniform4f(Location("modelColor"), 0, 0, 0, 1);
    glUniform4f(Location("illuminationColor"), 0.5f, 0.25f, 0.125f, 1.0f);
    for (const side_case& c : cases) {
        SetLights({ParallelLight(0, 0, c.directionZ)}, {0, 0, 0, 0});
        SetFloat("illuminationShadowLight", c.shadowLight);
        const Rgba expected = c.shows ? Rgba{0.5f, 0.25f, 0.125f, 1.0f} : Rgba{0, 0, 0, 1};
        ExpectAll(Render(), expected, 1e-5f, c.what);
    }
}

// With everything aligned the specular term is D / 4. Glossiness 0 gives r = 1, a = 1 and a peak
// of about 0.0796; glossiness 0.5 gives r = 0.5625, a of about 0.178 and a peak of about 2.51. The
// tolerance scales with the peak because the two differ so much.
TEST_F(ModelProgram, SpecularPeakOfTheGgxTerm)
{
    glUniform4f(Location("modelColor"), 0, 0, 0, 1);
    SetFloat("specularAmount", 1.0f);
    SetLights({ParallelLight(0, 0, -1)}, {0, 0, 0, 0});
    for (float glossiness : {0.0f, 0.5f}) {
        SetFloat("glossinessAmount", glossiness);
        // Light, view and normal aligned: D = 1 / (pi a^2), both G terms 1.
        const double r = (1.0 - glossiness) * 0.875 + 0.125;
        const double a = r * r * r;
        const auto peak = static_cast<float>(1.0 / (pi * a * a) / 4.0);
        ExpectAll(Render(), {peak, peak, peak, 1.0f}, peak * 1e-3f, "glossiness " + std::to_string(glossiness));
    }
}

// A texel t stands for the direction 2t - 1: (0.5, 0.5, 1) is (0, 0, 1) and (1, 0.5, 0.5) is (1,
// 0, 0). Their cosines with the direction towards the light are 0.8 and 0.6.
TEST_F(ModelProgram, NormalMapBendsTheNormalInEveryMode)
{
    struct map_case {
        Rgba texel;
        float lit; // diffuse light from direction (0.6, 0, 0.8)
    };
    const map_case maps[] = {
        {{0.5f, 0.5f, 1.0f, 1.0f}, 0.8f}, // the unchanged normal
        {{1.0f, 0.5f, 0.5f, 1.0f}, 0.6f}, // along the tangent, +x
    };
    SetFloat("diffuseAmount", 1.0f);
    SetFloat("normalAmount", 1.0f);
    SetInt("useNormalTexture", 1);
    SetLights({ParallelLight(-0.6f, 0, -0.8f)}, {0, 0, 0, 0});
    for (const map_case& m : maps) {
        GlTextureHandle map = BindMap(3, m.texel);
        for (int uvType : {1, 3, 4, 5}) {
            SetInt("uvType", uvType);
            ExpectAll(Render(), {m.lit, m.lit, m.lit, 1.0f}, 1e-5f,
                      "texel red " + std::to_string(m.texel[0]) + ", mode " + std::to_string(uvType));
        }
    }
}

// Gamma acts on colour but not on alpha: in the last case 0.2 squared is 0.04, times the opacity
// 0.5 gives 0.02, while alpha stays 0.5. Half blending averages with white, 0.2 to 0.6. Brightness
// may exceed 1 without being clamped, as 0.6 * 2 = 1.2 shows.
TEST_F(ModelProgram, DiffuseMapGammaBlendAndBrightness)
{
    struct diffuse_case {
        const char* what;
        float gamma;
        float blend;
        float brightness;
        float alpha;
        Rgba expected;
    };
    const diffuse_case cases[] = {
        {"as it is", 1, 1, 1, 1, {0.2f, 0.4f, 0.6f, 1}},
        {"gamma 2 on colour", 2, 1, 1, 1, {0.04f, 0.16f, 0.36f, 1}},
        {"half blended with white", 1, 0.5f, 1, 1, {0.6f, 0.7f, 0.8f, 1}},
        {"brightness 2 scales value", 1, 1, 2, 1, {0.4f, 0.8f, 1.2f, 1}},
        {"brightness 0.5", 1, 1, 0.5f, 1, {0.1f, 0.2f, 0.3f, 1}},
        {"map alpha is the opacity", 2, 1, 1, 0.5f, {0.02f, 0.08f, 0.18f, 0.5f}},
    };
    SetInt("unlitMode", 1);
    SetInt("useDiffuseTexture", 1);
    for (const diffuse_case& c : cases) {
        GlTextureHandle map = BindMap(0, {0.2f, 0.4f, 0.6f, c.alpha});
        SetFloat("diffuseGamma", c.gamma);
        SetFloat("diffuseBlend", c.blend);
        SetFloat("diffuseBrightness", c.brightness);
        ExpectAll(Render(), c.expected, 1e-5f, c.what);
    }
}

// For red 0.1 the sums are 1.1 + 0.1 = 1.2 at full reflectivity and 1.1 + 0.1 * 0.01 = 1.101 at
// none. Gamma 2 turns 0.1 into 0.01 first, hence 1.01 + 0.01 = 1.02.
TEST_F(ModelProgram, EnvironmentAddsDiffuseAndReflectedLight)
{
    struct environment_case {
        const char* what;
        float reflectivity;
        float gamma;
        Rgba expected;
    };
    // Unlit white: colour = (environment + 1) + environment x reflectivity; the
    // surface faces the eye, so the fresnel term leaves the 0.01 floor alone.
    const environment_case cases[] = {
        {"full reflectivity", 1, 1, {1.2f, 1.4f, 1.6f, 1}},
        {"no reflectivity", 0, 1, {1.101f, 1.202f, 1.303f, 1}},
        {"gamma 2", 1, 2, {1.02f, 1.08f, 1.18f, 1}},
    };
    // All four levels, 8 down to 1 texel, have the same colour, so the result depends neither on
    // the level sampled nor on the direction.
    GlTextureHandle cube = MakeUniformCube(8, {{0.1f, 0.2f, 0.3f, 1}, {0.1f, 0.2f, 0.3f, 1}, {0.1f, 0.2f, 0.3f, 1},
                                        {0.1f, 0.2f, 0.3f, 1}});
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.get());
    glActiveTexture(GL_TEXTURE0);
    SetInt("unlitMode", 1);
    SetInt("useEnvironmentTexture", 1);
    for (const environment_case& c : cases) {
        SetFloat("reflectivityAmount", c.reflectivity);
        SetFloat("environmentGamma", c.gamma);
        ExpectAll(Render(), c.expected, 1e-4f, c.what);
    }
}

} // namespace
