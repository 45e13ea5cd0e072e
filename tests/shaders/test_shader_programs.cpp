/*
 * Links the renderer's shader programs in a real GL context and checks them from outside: first
 * the names, types, locations and block offsets that the driver reports, then pixels drawn into
 * small targets, compared with values worked out on the CPU. The context, the linked programs and
 * one unit-square quad are built once for the suite and shared by its tests. A pixel test binds
 * its texture, makes the program current, sets the uniforms, draws the quad and reads the target
 * back. Uniform values stay in a program object between draws, so each pixel test sets those its
 * result depends on.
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

// The two numbers are indices into ShaderSources::Table(), so moving an entry of that table means
// changing them here too.
struct program_entry {
    const char* name;
    std::size_t vertex;
    std::size_t fragment;
};

// The position in this array is also the position in the fixture's list of linked programs;
// Program() relies on the two running in parallel.
const program_entry programEntries[] = {
    {"copyProgram", 0, 1},      {"bumpProgram", 2, 3},      {"cubeProgram", 4, 5},
    {"prefilterProgram", 6, 7}, {"cubeLevelProgram", 8, 9}, {"modelProgram", 10, 11},
};

struct uniform_entry {
    const char* name;
    GLenum type;
};

struct program_interface {
    const char* program;
    std::vector<uniform_entry> uniforms;
};

// Every uniform the renderer sets, with the type it sets it as.
const program_interface programInterfaces[] = {
    {"copyProgram", {{"textureSampler", GL_SAMPLER_2D}}},
    {"bumpProgram", {{"textureSampler", GL_SAMPLER_2D}, {"pixelSize", GL_FLOAT_VEC2}, {"scaleFactor", GL_FLOAT_VEC2}}},
    {"cubeProgram",
     {{"textureSampler", GL_SAMPLER_2D},
      {"initialCoord", GL_FLOAT_VEC3},
      {"coordIncX", GL_FLOAT_VEC3},
      {"coordIncY", GL_FLOAT_VEC3}}},
    {"prefilterProgram",
     {{"textureSampler", GL_SAMPLER_CUBE},
      {"initialCoord", GL_FLOAT_VEC3},
      {"coordIncX", GL_FLOAT_VEC3},
      {"coordIncY", GL_FLOAT_VEC3},
      {"numSamples", GL_INT},
      {"samples[0]", GL_FLOAT_VEC4}}},
    {"cubeLevelProgram",
     {{"textureSampler", GL_SAMPLER_CUBE},
      {"initialCoord", GL_FLOAT_VEC3},
      {"coordIncX", GL_FLOAT_VEC3},
      {"coordIncY", GL_FLOAT_VEC3},
      {"sampleLod", GL_FLOAT}}},
    {"modelProgram",
     {{"modelMatrix", GL_FLOAT_MAT4},
      {"normalMatrix", GL_FLOAT_MAT4},
      {"eyePosition", GL_FLOAT_VEC3},
      {"modelColor", GL_FLOAT_VEC4},
      {"uvType", GL_INT},
      {"edgeFeather", GL_FLOAT},
      {"edgeShrink", GL_FLOAT},
      {"diffuseGamma", GL_FLOAT},
      {"glossinessGamma", GL_FLOAT},
      {"illuminationGamma", GL_FLOAT},
      {"environmentGamma", GL_FLOAT},
      {"useDiffuseTexture", GL_INT},
      {"useGlossinessTexture", GL_INT},
      {"useIlluminationTexture", GL_INT},
      {"useNormalTexture", GL_INT},
      {"useEnvironmentTexture", GL_INT},
      {"diffuseBlend", GL_FLOAT},
      {"diffuseBrightness", GL_FLOAT},
      {"glossinessBrightness", GL_FLOAT},
      {"illuminationBrightness", GL_FLOAT},
      {"environmentBrightness", GL_FLOAT},
      {"ambientAmount", GL_FLOAT},
      {"diffuseAmount", GL_FLOAT},
      {"glossinessAmount", GL_FLOAT},
      {"specularAmount", GL_FLOAT},
      {"reflectivityAmount", GL_FLOAT},
      {"illuminationColor", GL_FLOAT_VEC4},
      {"normalAmount", GL_FLOAT},
      {"normalInvertGreen", GL_FLOAT},
      {"clipLighting", GL_FLOAT},
      {"environmentRotation", GL_FLOAT_MAT4},
      {"illuminationFresnel", GL_FLOAT},
      {"illuminationFresnelBias", GL_FLOAT},
      {"illuminationShadowLight", GL_FLOAT},
      {"illuminationShadowLightContrast", GL_FLOAT},
      {"illuminationShadowLightExpand", GL_FLOAT},
      {"illuminationBumpInfluence", GL_FLOAT},
      {"uvFeathering", GL_FLOAT},
      {"uvRepeat", GL_FLOAT_VEC2},
      {"uvOffset", GL_FLOAT_VEC2},
      {"uvRotation", GL_FLOAT_VEC2},
      {"unlitMode", GL_INT},
      {"flattenBottom", GL_INT},
      {"diffuseSampler", GL_SAMPLER_2D},
      {"glossinessSampler", GL_SAMPLER_2D},
      {"illuminationSampler", GL_SAMPLER_2D},
      {"normalSampler", GL_SAMPLER_2D},
      {"environmentSampler", GL_SAMPLER_CUBE}}},
};

// Returns GL_NONE for a name the linked program has no active uniform for, which includes one the
// linker dropped because nothing reads it. No interface entry expects GL_NONE, so a missing
// uniform shows up as a type mismatch.
GLenum UniformType(GLuint program, const char* name)
{
    // Preset because a failing GL call writes nothing: with program 0 the index stays invalid and
    // the function still ends in GL_NONE.
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    if (index == GL_INVALID_INDEX)
        return GL_NONE;
    GLint type = 0;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
    return static_cast<GLenum>(type);
}

// Byte offset of a uniform from the start of its block. GL itself reports -1 for a uniform outside
// a block, so an unknown name and a loose uniform both give a value that no expected offset has.
GLint UniformOffset(GLuint program, const char* name)
{
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    if (index == GL_INVALID_INDEX)
        return -1;
    GLint offset = -1;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
    return offset;
}

// GoogleTest makes a new fixture object for each test, so what the tests share is static. Setup
// and teardown depend on order: the context comes first and goes last.
class ShaderPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the GL calls below, as they need a current context.
        gl = std::make_unique<GlTestContext>();
        for (const program_entry& entry : programEntries) {
            std::string log;
            const auto& table = ShaderSources::Table();
            GlProgramHandle program = LinkProgram(table[entry.vertex], table[entry.fragment], &log);
            // The name is logged even when the driver leaves the log empty, so a failed link
            // cannot leave logs blank and slip past SetUp().
            if (!program.get())
                logs += std::string(entry.name) + ":\n" + log + "\n";
            // A failed program is stored as well; skipping it would shift the later ones away from
            // their entries in programEntries.
            programs.push_back(std::move(program));
        }
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        quadArray = GlVertexArrayHandle(name);
        glGenBuffers(1, &name);
        quadBuffer = GlBufferHandle(name);
        // Strip order: corners 0, 1, 2 and 1, 2, 3 form the two triangles of the unit square. The
        // pixel tests count on this square filling the whole target.
        const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glBindVertexArray(quadArray.get());
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer.get());
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        // Two floats per corner, 8 bytes apart, fed to location 0, where AttributesAndOutput
        // expects inPosition. The call records the bound buffer in the vertex array, so drawing
        // needs only the array bound.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);
        glBindVertexArray(0);
    }

    static void TearDownTestSuite()
    {
        // Programs, array and buffer are released while the context still exists; resetting gl
        // first would leave their handles nothing to delete them with.
        programs.clear();
        quadArray = GlVertexArrayHandle();
        quadBuffer = GlBufferHandle();
        gl.reset();
    }

    // A fatal failure here skips the test body, so one program that does not link fails each test
    // with the collected logs instead of with misleading pixel differences.
    void SetUp() override { ASSERT_TRUE(logs.empty()) << logs; }

    // Gives 0 both for an unknown name and for a program that failed to link.
    static GLuint Program(const std::string& name)
    {
        for (std::size_t i = 0; i < std::size(programEntries); ++i)
            if (name == programEntries[i].name)
                return programs[i].get();
        return 0;
    }

    // Makes the program current with its "textureSampler" reading the texture on unit 0.
    static GLuint UseWithTexture(const char* name, GLenum target, GLuint texture)
    {
        const GLuint program = Program(name);
        // glUniform* writes to the current program, so this has to precede the sampler assignment.
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "textureSampler"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(target, texture);
        return program;
    }

    // Draws into whichever framebuffer is bound, so callers create their FloatTarget first. It
    // leaves no program current: a caller that sets uniforms for another draw must call
    // glUseProgram again, though the values set earlier remain in the program.
    static void DrawQuad(GLuint program)
    {
        glUseProgram(program);
        glBindVertexArray(quadArray.get());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        glUseProgram(0);
    }

    // Declared static inline so that these need no definitions outside the class.
    static inline std::unique_ptr<GlTestContext> gl;
    static inline std::vector<GlProgramHandle> programs;
    // Build logs of the programs that failed, joined; stays empty when all of them linked.
    static inline std::string logs;
    static inline GlVertexArrayHandle quadArray;
    static inline GlBufferHandle quadBuffer;
};

TEST_F(ShaderPrograms, ContextIsFourOneCoreOrLater)
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Folds the version into one number: 4.1 gives 41 and 4.6 gives 46, while 3.3 gives 33 and
    // fails.
    EXPECT_GE(major * 10 + minor, 41);
}

TEST_F(ShaderPrograms, EveryProgramCompilesAndLinks)
{
    for (std::size_t i = 0; i < std::size(programEntries); ++i)
        EXPECT_NE(programs[i].get(), 0u) << programEntries[i].name;
}

TEST_F(ShaderPrograms, UniformsTheRendererSetsAreActiveWithTheirTypes)
{
    for (const program_interface& entry : programInterfaces) {
        const GLuint program = Program(entry.program);
        // EXPECT rather than ASSERT, so one run lists all the mismatches instead of stopping at
        // the first.
        for (const uniform_entry& uniform : entry.uniforms)
            EXPECT_EQ(UniformType(program, uniform.name), uniform.type) << entry.program << " " << uniform.name;
    }
}

TEST_F(ShaderPrograms, AttributesAndOutput)
{
    for (const program_entry& entry : programEntries) {
        const GLuint program = Program(entry.name);
        // Location 0 is what the shared quad feeds. An attribute or output that is not active
        // reports -1, so these checks also prove that both are present.
        EXPECT_EQ(glGetAttribLocation(program, "inPosition"), 0) << entry.name;
        EXPECT_EQ(glGetFragDataLocation(program, "outColor"), 0) << entry.name;
    }
    const GLuint model = Program("modelProgram");
    EXPECT_EQ(glGetAttribLocation(model, "inNormal"), 2);
    EXPECT_EQ(glGetAttribLocation(model, "inTangent"), 3);
}

TEST_F(ShaderPrograms, UniformBlocksHaveTheRenderersLayout)
{
    const GLuint model = Program("modelProgram");
    struct block_entry {
        const char* name;
        GLint size;
    };
    // The light block is a 32-byte head plus 8 lights of 80 bytes: 32 + 8 * 80 = 672. The matrix
    // block has 16 bytes left after its two 64-byte matrices, which end at 128.
    for (const block_entry& block : {block_entry{"TransformMatrices", 144}, block_entry{"Lights", 672}}) {
        const GLuint index = glGetUniformBlockIndex(model, block.name);
        // Fatal, because the size query below needs a valid block index.
        ASSERT_NE(index, GL_INVALID_INDEX) << block.name;
        GLint size = 0;
        glGetActiveUniformBlockiv(model, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        EXPECT_EQ(size, block.size) << block.name;
    }

    struct offset_entry {
        const char* name;
        GLint offset;
    };
    // Offsets restart at 0 in each block, hence the two zeros. Members are looked up without a
    // block prefix, which works only while the blocks are declared without an instance name. A
    // light starts 80 bytes after the one before it (32, then 112): its last listed member begins
    // at byte 64 and ends at 68, rounded up to a multiple of 16. The last row gives 32 + 560 + 64
    // = 656.
    const offset_entry offsets[] = {
        {"viewMatrix", 0},
        {"projMatrix", 64},
        {"numLights", 0},
        {"ambientLights", 16},
        {"lights[0].position", 32},
        {"lights[0].direction", 48},
        {"lights[0].color", 64},
        {"lights[0].lightType", 80},
        {"lights[0].spotConeCos", 92},
        {"lights[0].spotFeather", 96},
        {"lights[1].position", 112},
        {"lights[7].spotFeather", 32 + 7 * 80 + 64},
    };
    for (const offset_entry& entry : offsets)
        EXPECT_EQ(UniformOffset(model, entry.name), entry.offset) << entry.name;
}

// Used for both the height texture and the target, so each texel has exactly one pixel.
constexpr int bumpSize = 16;

// Heights h(x, y) of a 16 by 16 bump texture, as grey texels.
std::vector<Rgba> Heights(float (*height)(int x, int y))
{
    std::vector<Rgba> texels;
    // Row by row with x running fastest, the order in which the tests index pixels as y * bumpSize
    // + x. The texel alpha of 0.25 differs from the expected output alpha of 1, so a shader that
    // passed it through would be caught.
    for (int y = 0; y < bumpSize; ++y)
        for (int x = 0; x < bumpSize; ++x)
            texels.push_back({height(x, y), height(x, y), height(x, y), 0.25f});
    return texels;
}

// Draws one bump pass and returns its pixels; the texture and target live only for this call. The
// scale is a reference to an array of two, which fixes its length and still lets callers pass a
// braced list.
std::vector<Rgba> RenderBump(GLuint program, const std::vector<Rgba>& heights, const float (&scale)[2], GLuint quad)
{
    // GL_NEAREST returns the stored heights unblended, which the tight tolerances of the callers
    // need.
    GlTextureHandle bump = MakeTexture2D(bumpSize, bumpSize, heights, GL_NEAREST);
    FloatTarget target(bumpSize, bumpSize);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, bump.get());
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "textureSampler"), 0);
    // One texel in texture coordinates, 1 / 16 = 0.0625, so that neighbour reads land on adjacent
    // texels.
    glUniform2f(glGetUniformLocation(program, "pixelSize"), 1.0f / bumpSize, 1.0f / bumpSize);
    glUniform2f(glGetUniformLocation(program, "scaleFactor"), scale[0], scale[1]);
    glBindVertexArray(quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    return target.Read();
}

// Normalises the vector and maps each component from -1..1 to 0..1. For (-0.125, 0, 0.5) the
// length is about 0.5154, giving about (0.379, 0.5, 0.985). A zero vector would divide by zero;
// the callers always pass z = 0.5.
Rgba NormalColour(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {(x / length + 1) * 0.5f, (y / length + 1) * 0.5f, (z / length + 1) * 0.5f, 1.0f};
}

// Compares all four channels and prints the whole pixel with each failure. A tolerance of 0
// demands exact equality.
void ExpectNear(const Rgba& actual, const Rgba& expected, float tolerance, const std::string& where)
{
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance)
            << where << ", channel " << c << ": got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
            << ", " << actual[3] << ")";
}

TEST_F(ShaderPrograms, BumpOfConstantHeightIsFlat)
{
    const auto pixels = RenderBump(Program("bumpProgram"), Heights([](int, int) { return 0.4f; }), {1.0f, 1.0f},
                                   quadArray.get());
    // Border pixels are included here: clamping repeats the same height, so the gradients vanish
    // there as well and the normal stays (0, 0, 1).
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ExpectNear(pixels[i], {0.5f, 0.5f, 1.0f, 1.0f}, 1e-6f, "pixel " + std::to_string(i));
}

TEST_F(ShaderPrograms, BumpSlopesTiltTheNormalAwayFromTheRise)
{
    // The height is a plain function pointer, so only lambdas without captures fit. The expected
    // normal is minus the gradient times the scale, with z held at 0.5: a scale of 2 turns -0.125
    // into -0.25 and leaves z alone.
    struct slope_case {
        const char* what;
        float (*height)(int x, int y);
        float scale[2];
        Rgba expected;
    };
    // A rise of 1/64 per texel gives Sobel gradients of 4 x 2/64 = 0.125.
    const slope_case cases[] = {
        {"rising in x", [](int x, int) { return x / 64.0f; }, {1, 1}, NormalColour(-0.125f, 0, 0.5f)},
        {"rising in y", [](int, int y) { return y / 64.0f; }, {1, 1}, NormalColour(0, -0.125f, 0.5f)},
        {"rising in x, scaled by 2", [](int x, int) { return x / 64.0f; }, {2, 2}, NormalColour(-0.25f, 0, 0.5f)},
        {"falling in x", [](int x, int) { return 1.0f - x / 64.0f; }, {1, 1}, NormalColour(0.125f, 0, 0.5f)},
        // Each axis takes its own scale.
        {"rising in x and y, x scaled by 2", [](int x, int y) { return (x + y) / 64.0f; }, {2, 1},
         NormalColour(-0.25f, -0.125f, 0.5f)},
        {"rising in x and y, y scaled by 2", [](int x, int y) { return (x + y) / 64.0f; }, {1, 2},
         NormalColour(-0.125f, -0.25f, 0.5f)},
    };
    for (const slope_case& c : cases) {
        const auto pixels = RenderBump(Program("bumpProgram"), Heights(c.height), c.scale, quadArray.get());
        // Inner pixels only: at the border the clamped texture flattens the slope.
        for (int y = 1; y < bumpSize - 1; ++y)
            for (int x = 1; x < bumpSize - 1; ++x)
                ExpectNear(pixels[static_cast<std::size_t>(y * bumpSize + x)], c.expected, 1e-5f,
                           std::string(c.what) + " at " + std::to_string(x) + ", " + std::to_string(y));
    }
}

// A face as a corner direction plus the change in direction across its full width and height. The
// first entry at its centre gives (0.5, 0.5, 0.5) + 0.5 * (0, 0, -1) + 0.5 * (0, -1, 0) = (0.5, 0,
// 0), the +X direction.
struct face_entry {
    float initial[3];
    float incX[3];
    float incY[3];
};

// The renderer's cube face table, in the standard face order.
const face_entry faces[6] = {
    {{0.5f, 0.5f, 0.5f}, {0, 0, -1}, {0, -1, 0}},    {{-0.5f, 0.5f, -0.5f}, {0, 0, 1}, {0, -1, 0}},
    {{-0.5f, 0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}},    {{-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 0, -1}},
    {{-0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, -1, 0}},    {{0.5f, 0.5f, -0.5f}, {-1, 0, 0}, {0, -1, 0}},
};

// The program must already be current, since glUniform3fv does not take it as an argument.
void SetFace(GLuint program, const face_entry& face)
{
    glUniform3fv(glGetUniformLocation(program, "initialCoord"), 1, face.initial);
    glUniform3fv(glGetUniformLocation(program, "coordIncX"), 1, face.incX);
    glUniform3fv(glGetUniformLocation(program, "coordIncY"), 1, face.incY);
}

TEST_F(ShaderPrograms, CubeFacesLookUpLatitudeAndLongitude)
{
    // Red holds the image's horizontal coordinate, green its vertical one, so
    // each face pixel shows where it read the image.
    constexpr int imageWidth = 256;
    constexpr int imageHeight = 128;
    // Each texel stores the coordinate of its own centre, so linear filtering between texels
    // returns the sampled coordinate itself.
    std::vector<Rgba> texels;
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
            texels.push_back({(x + 0.5f) / imageWidth, (y + 0.5f) / imageHeight, 0, 1});
    GlTextureHandle image = MakeTexture2D(imageWidth, imageHeight, texels, GL_LINEAR);

    const GLuint program = UseWithTexture("cubeProgram", GL_TEXTURE_2D, image.get());
    constexpr int faceSize = 32;
    FloatTarget target(faceSize, faceSize);
    for (int f = 0; f < 6; ++f) {
        // Needed in each pass, because DrawQuad() ends with no program current and SetFace()
        // writes to the current one.
        glUseProgram(program);
        SetFace(program, faces[f]);
        DrawQuad(program);
        const auto pixels = target.Read();
        for (int py = 0; py < faceSize; ++py) {
            for (int px = 0; px < faceSize; ++px) {
                // Pixel centres, not corners: the first of 32 lies at 0.5 / 32 = 0.015625.
                const double u = (px + 0.5) / faceSize;
                const double v = (py + 0.5) / faceSize;
                double d[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = faces[f].initial[c] + u * faces[f].incX[c] + v * faces[f].incY[c];
                // Only the ratios of d matter to atan2, so it needs no normalising. Direction +Z
                // gives s = 0.5 and +X gives 0.25 + 0.5 = 0.75; t runs from 0 straight down to 1
                // straight up. Using 3.1415 for pi moves t by no more than about 1.5e-5, far below
                // the tolerance.
                const double s = std::atan2(d[0], d[2]) / 6.28318531 + 0.5;
                const double t = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])) / 3.1415 + 0.5;
                // Away from the seam and the poles, where the clamped image bends the ramp.
                if (s < 0.02 || s > 0.98 || t < 0.02 || t > 0.98)
                    continue;
                const Rgba& pixel = pixels[static_cast<std::size_t>(py * faceSize + px)];
                EXPECT_NEAR(pixel[0], s, 2e-3) << "face " << f << " pixel " << px << ", " << py;
                EXPECT_NEAR(pixel[1], t, 2e-3) << "face " << f << " pixel " << px << ", " << py;
            }
        }
    }
}

// Each sample reads its own level, in its direction from the texel's normal,
// and counts with its weight as given.
TEST_F(ShaderPrograms, PrefilterSumsItsSamplesAtTheirLevels)
{
    // One colour per mip level, sizes 8, 4, 2 and 1. As a level has the same colour in all
    // directions, the result depends on weights and levels, not on where a sample points.
    const std::vector<Rgba> levels = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};
    GlTextureHandle cube = MakeUniformCube(8, levels);
    const GLuint program = UseWithTexture("prefilterProgram", GL_TEXTURE_CUBE_MAP, cube.get());
    // Expected values are weighted sums of level colours. In the third case two samples give 2 *
    // 0.25 green; level 1.5 lies halfway between green and blue, so its weight of 0.5 adds 0.25 of
    // each, making 0.75 green and 0.25 blue. The last case scales alpha as well: 0.5 * 1 = 0.5.
    const struct {
        std::vector<Rgba> samples;  // x, y, weight, level
        Rgba expected;
    } cases[] = {
        {{{0, 0, 1, 0}}, levels[0]},
        {{{0, 0, 0.3f, 0}, {0.6f, 0, 0.7f, 2}}, {0.3f, 0, 0.7f, 1}},
        {{{0, 0.6f, 0.25f, 1}, {-0.6f, 0, 0.25f, 1}, {0, 0, 0.5f, 1.5f}}, {0, 0.75f, 0.25f, 1}},
        // Weights are not rescaled: those of a level add up to 1.
        {{{0, 0, 0.5f, 3}}, {0.25f, 0.25f, 0.25f, 0.5f}},
    };
    FloatTarget target(4, 4);
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "numSamples"), static_cast<GLint>(cases[c].samples.size()));
        // Uploads the vector's four-float entries in one call, as they lie back to back. Elements
        // beyond this case's count keep the previous case's values: the last case, with one sample
        // after three, comes out right only if numSamples bounds the sum.
        glUniform4fv(glGetUniformLocation(program, "samples"), static_cast<GLsizei>(cases[c].samples.size()),
                     cases[c].samples.front().data());
        for (int f = 0; f < 6; ++f) {
            glUseProgram(program);
            SetFace(program, faces[f]);
            DrawQuad(program);
            for (const Rgba& pixel : target.Read())
                ExpectNear(pixel, cases[c].expected, 1e-5f, "case " + std::to_string(c) + ", face " + std::to_string(f));
        }
    }
}

TEST_F(ShaderPrograms, CubeLevelCopyReadsTheGivenLevel)
{
    // Whole levels need no blending and these colours are exact in floating point, which is why
    // the comparison below allows no tolerance. The alpha of 0.5 shows that alpha is copied too.
    const std::vector<Rgba> levels = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    GlTextureHandle cube = MakeUniformCube(8, levels);
    const GLuint program = UseWithTexture("cubeLevelProgram", GL_TEXTURE_CUBE_MAP, cube.get());
    FloatTarget target(4, 4);
    for (std::size_t level = 0; level < levels.size(); ++level) {
        for (int f = 0; f < 6; ++f) {
            glUseProgram(program);
            SetFace(program, faces[f]);
            glUniform1f(glGetUniformLocation(program, "sampleLod"), static_cast<float>(level));
            DrawQuad(program);
            for (const Rgba& pixel : target.Read())
                ExpectNear(pixel, levels[level], 0.0f, "level " + std::to_string(level) + ", face " + std::to_string(f));
        }
    }
}

TEST_F(ShaderPrograms, CopyWritesTheTexel)
{
    // The values 2 and -1 lie outside 0..1, so clamping anywhere between source and target would
    // fail the exact comparison.
    const std::vector<Rgba> texels = {{0.1f, 0.2f, 0.3f, 0.4f}, {2.0f, -1.0f, 0.5f, 1.0f}};
    GlTextureHandle source = MakeTexture2D(2, 1, texels, GL_NEAREST);
    const GLuint program = UseWithTexture("copyProgram", GL_TEXTURE_2D, source.get());
    FloatTarget target(2, 1);
    DrawQuad(program);
    const auto pixels = target.Read();
    ExpectNear(pixels[0], texels[0], 0.0f, "left");
    ExpectNear(pixels[1], texels[1], 0.0f, "right");
}

} // namespace
