#include "resources/shaders/shader_sources.h"
#include "src/renderer/output_levels.h"
#include "tests/shaders/cl_test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Table entries of the OpenCL source, its three defines and the kernel names.
constexpr std::size_t sourceEntry = 12;
constexpr std::size_t defineEntry[] = {13, 15, 17};
constexpr std::size_t inputEntry[] = {18, 19, 20};
constexpr std::size_t outputEntry[] = {21, 22, 23};
constexpr int bitDepths[] = {32, 16, 8};

std::size_t DepthIndex(int bpc)
{
    return bpc == 32 ? 0 : bpc == 16 ? 1 : 2;
}

std::size_t PixelBytes(int bpc)
{
    return bpc == 32 ? 16 : bpc == 16 ? 8 : 4;
}

using Channels = std::array<double, 4>; // host order: alpha, red, green, blue
using Texel = std::array<float, 4>;     // image order: red, green, blue, alpha

void EncodePixel(int bpc, const Channels& argb, unsigned char* out)
{
    for (std::size_t c = 0; c < 4; ++c) {
        if (bpc == 32) {
            const float value = static_cast<float>(argb[c]);
            std::memcpy(out + c * 4, &value, 4);
        } else if (bpc == 16) {
            const auto value = static_cast<std::uint16_t>(argb[c]);
            std::memcpy(out + c * 2, &value, 2);
        } else {
            out[c] = static_cast<unsigned char>(argb[c]);
        }
    }
}

Channels DecodePixel(int bpc, const unsigned char* in)
{
    Channels argb{};
    for (std::size_t c = 0; c < 4; ++c) {
        if (bpc == 32) {
            float value = 0;
            std::memcpy(&value, in + c * 4, 4);
            argb[c] = value;
        } else if (bpc == 16) {
            std::uint16_t value = 0;
            std::memcpy(&value, in + c * 2, 2);
            argb[c] = value;
        } else {
            argb[c] = in[c];
        }
    }
    return argb;
}

std::string Describe(const Channels& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", "
        + std::to_string(c[3]) + ")";
}

// Half-float bits of a value, its mantissa cut to the half's; enough for the
// exact test values, which are within the half's range.
std::uint16_t ToHalf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    if (!std::isfinite(value))
        return static_cast<std::uint16_t>(sign | 0x7c00u | (std::isnan(value) ? 0x200u : 0u));
    if (std::fabs(value) < 0x1p-14f)
        return static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(std::fabs(value) * 0x1p24f));
    const std::uint32_t exponent = ((bits >> 23) & 0xffu) - 112u;
    return static_cast<std::uint16_t>(sign | (exponent << 10) | ((bits >> 13) & 0x3ffu));
}

// The value of the bits of a finite half float.
float FromHalf(std::uint16_t half)
{
    const float sign = (half & 0x8000u) != 0 ? -1.0f : 1.0f;
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    if (exponent == 0)
        return sign * std::ldexp(static_cast<float>(mantissa), -24);
    return sign * std::ldexp(static_cast<float>(mantissa + 0x400), exponent - 25);
}

// A value as a half-float image holds it.
float AsHalf(float value)
{
    return FromHalf(ToHalf(value));
}

class PixelTransferKernels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cl = std::make_unique<ClTestContext>();
        const auto& table = ShaderSources::Table();
        for (std::size_t i = 0; i < 3; ++i) {
            std::string log;
            programs[i] = cl->Build(table[sourceEntry], table[defineEntry[i]], &log);
            if (!programs[i])
                buildLogs += std::string(table[defineEntry[i]]) + ":\n" + log + "\n";
        }
    }

    static void TearDownTestSuite()
    {
        for (auto& program : programs)
            program = ClProgramHandle();
        cl.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(buildLogs.empty()) << buildLogs;
    }

    static ClKernelHandle Kernel(int bpc, bool output)
    {
        const std::size_t i = DepthIndex(bpc);
        const std::string name(ShaderSources::Table()[output ? outputEntry[i] : inputEntry[i]]);
        cl_int error = CL_SUCCESS;
        ClKernelHandle kernel(clCreateKernel(programs[i].get(), name.c_str(), &error));
        EXPECT_EQ(error, CL_SUCCESS) << name;
        return kernel;
    }

    static ClMemHandle Image(int width, int height, cl_channel_type type, cl_mem_flags flags)
    {
        const cl_image_format format = {CL_RGBA, type};
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = static_cast<std::size_t>(width);
        desc.image_height = static_cast<std::size_t>(height);
        cl_int error = CL_SUCCESS;
        ClMemHandle image(clCreateImage(cl->context(), flags, &format, &desc, nullptr, &error));
        EXPECT_EQ(error, CL_SUCCESS);
        return image;
    }

    static ClMemHandle Buffer(std::size_t size, cl_mem_flags flags)
    {
        cl_int error = CL_SUCCESS;
        ClMemHandle buffer(clCreateBuffer(cl->context(), flags, size, nullptr, &error));
        EXPECT_EQ(error, CL_SUCCESS);
        return buffer;
    }

    // A buffer holding the bytes.
    static ClMemHandle BufferWith(const std::vector<unsigned char>& bytes, cl_mem_flags flags)
    {
        ClMemHandle buffer = Buffer(bytes.size(), flags);
        EXPECT_EQ(clEnqueueWriteBuffer(cl->queue(), buffer.get(), CL_TRUE, 0, bytes.size(), bytes.data(), 0, nullptr,
                                       nullptr),
                  CL_SUCCESS);
        return buffer;
    }

    // Arguments 0 to 2, shared by both kernels.
    static void SetImageAndBuffer(cl_kernel kernel, cl_mem image, cl_mem buffer, cl_uint rowBytes)
    {
        clSetKernelArg(kernel, 0, sizeof(cl_mem), &image);
        clSetKernelArg(kernel, 1, sizeof(cl_mem), &buffer);
        clSetKernelArg(kernel, 2, sizeof(cl_uint), &rowBytes);
    }

    // A read-only image holding the texels, in float or half-float channels.
    static ClMemHandle TexelImage(const std::vector<Texel>& texels, int width, int height, cl_channel_type type)
    {
        ClMemHandle image = Image(width, height, type, CL_MEM_READ_ONLY);
        const std::size_t origin[3] = {0, 0, 0};
        const std::size_t region[3] = {static_cast<std::size_t>(width), static_cast<std::size_t>(height), 1};
        std::vector<std::uint16_t> halves;
        const void* data = texels.data();
        if (type == CL_HALF_FLOAT) {
            for (const Texel& texel : texels)
                for (float value : texel)
                    halves.push_back(ToHalf(value));
            data = halves.data();
        }
        EXPECT_EQ(clEnqueueWriteImage(cl->queue(), image.get(), CL_TRUE, origin, region, 0, 0, data, 0, nullptr,
                                      nullptr),
                  CL_SUCCESS);
        return image;
    }

    static void Run(cl_kernel kernel, int width, int height)
    {
        const std::size_t global[2] = {static_cast<std::size_t>(width), static_cast<std::size_t>(height)};
        ASSERT_EQ(clEnqueueNDRangeKernel(cl->queue(), kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr),
                  CL_SUCCESS);
        ASSERT_EQ(clFinish(cl->queue()), CL_SUCCESS);
    }

    // Arguments 3 and 4 of "output": the exponent and, as the renderer gives
    // it, the level table of the depth (any table at 32 bits).
    static ClMemHandle SetExponent(cl_kernel kernel, int bpc, float exponent)
    {
        const auto bytesPerChannel = static_cast<std::uint8_t>(bpc == 16 ? 2 : 1);
        const std::vector<std::uint32_t> words =
            OutputLevelTable(bytesPerChannel, OutputLevelsServe(exponent) ? exponent : 1.0f);
        std::vector<unsigned char> bytes(words.size() * sizeof(std::uint32_t));
        std::memcpy(bytes.data(), words.data(), bytes.size());
        ClMemHandle table = BufferWith(bytes, CL_MEM_READ_ONLY);
        const cl_mem tableArgument = table.get();
        clSetKernelArg(kernel, 3, sizeof(float), &exponent);
        clSetKernelArg(kernel, 4, sizeof(cl_mem), &tableArgument);
        return table;
    }

    // Runs "output" over the texels into a buffer first filled with `fill`.
    static std::vector<unsigned char> RunOutput(int bpc, const std::vector<Texel>& texels, int width, int height,
                                                cl_uint rowBytes, float exponent, cl_channel_type type = CL_FLOAT)
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height),
                                         fill);
        ClMemHandle image = TexelImage(texels, width, height, type);
        ClMemHandle buffer = BufferWith(bytes, CL_MEM_READ_WRITE);
        ClKernelHandle kernel = Kernel(bpc, true);
        SetImageAndBuffer(kernel.get(), image.get(), buffer.get(), rowBytes);
        ClMemHandle table = SetExponent(kernel.get(), bpc, exponent);
        Run(kernel.get(), width, height);
        EXPECT_EQ(clEnqueueReadBuffer(cl->queue(), buffer.get(), CL_TRUE, 0, bytes.size(), bytes.data(), 0, nullptr,
                                      nullptr),
                  CL_SUCCESS);
        return bytes;
    }

    // Runs "input" over the host bytes and reads the image back as floats.
    static std::vector<Texel> RunInput(int bpc, const std::vector<unsigned char>& bytes, int width, int height,
                                       cl_uint rowBytes)
    {
        ClMemHandle image = Image(width, height, CL_FLOAT, CL_MEM_WRITE_ONLY);
        ClMemHandle buffer = BufferWith(bytes, CL_MEM_READ_ONLY);
        ClKernelHandle kernel = Kernel(bpc, false);
        SetImageAndBuffer(kernel.get(), image.get(), buffer.get(), rowBytes);
        Run(kernel.get(), width, height);
        return ReadImage(image.get(), width, height);
    }

    static std::vector<Texel> ReadImage(cl_mem image, int width, int height)
    {
        std::vector<Texel> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const std::size_t origin[3] = {0, 0, 0};
        const std::size_t region[3] = {static_cast<std::size_t>(width), static_cast<std::size_t>(height), 1};
        EXPECT_EQ(clEnqueueReadImage(cl->queue(), image, CL_TRUE, origin, region, 0, 0, texels.data(), 0, nullptr,
                                     nullptr),
                  CL_SUCCESS);
        return texels;
    }

    static void ExpectExactLevels(int bpc, float e, const std::vector<Texel>& texels, cl_channel_type type);

    static constexpr unsigned char fill = 0xCD;
    static inline std::unique_ptr<ClTestContext> cl;
    static inline ClProgramHandle programs[3];
    static inline std::string buildLogs;
};

TEST_F(PixelTransferKernels, EveryProgramBuildsWithBothKernels)
{
    for (int bpc : bitDepths) {
        for (bool output : {false, true}) {
            ClKernelHandle kernel = Kernel(bpc, output);
            EXPECT_TRUE(kernel) << bpc << " bits, " << (output ? "output" : "input");
        }
    }
}

struct output_case {
    const char* what;
    int bpc;
    Texel texel;
    float exponent;
    Channels expected; // alpha, red, green, blue in the host's type
};

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const output_case outputCases[] = {
    {"8 bits: straight colour, fractions dropped", 8, {0.5f, 0.25f, 0.0f, 0.5f}, 1.0f, {127, 255, 127, 0}},
    {"8 bits: opaque white", 8, {1, 1, 1, 1}, 1.0f, {255, 255, 255, 255}},
    {"8 bits: alpha 0 leaves colour undivided", 8, {0, 0, 0, 0}, 1.0f, {0, 0, 0, 0}},
    {"8 bits: exponent applies to colour only", 8, {0.25f, 1.0f, 0.0f, 1.0f}, 0.5f, {255, 127, 255, 0}},
    {"8 bits: out-of-range colour saturates", 8, {2.0f, -1.0f, 0.5f, 1.0f}, 1.0f, {255, 255, 0, 127}},
    {"8 bits: infinite colour is the top level, NaN level 0", 8, {inf, nan, -inf, 1}, 1.0f, {255, 255, 0, 0}},
    {"8 bits: the same at partial alpha and gamma", 8, {inf, -nan, -inf, 0.5f}, 1 / 2.2f, {127, 255, 0, 0}},
    {"8 bits: an even exponent takes negative infinity to the top", 8, {-inf, 0.5f, 0, 1}, 2.0f, {255, 255, 63, 0}},
    {"16 bits: opaque white is 32767", 16, {1, 1, 1, 1}, 1.0f, {32767, 32767, 32767, 32767}},
    {"16 bits: halves of the saturated value", 16, {0.5f, 0.25f, 0.0f, 0.5f}, 1.0f, {16383, 32767, 16383, 0}},
    {"16 bits: out-of-range colour saturates", 16, {2.0f, -1.0f, 0.5f, 1.0f}, 1.0f, {32767, 32767, 0, 16383}},
    {"16 bits: infinite colour is 32767, NaN 0", 16, {inf, nan, -inf, 1}, 1.0f, {32767, 32767, 0, 0}},
    {"16 bits: the same at partial alpha and gamma", 16, {inf, -nan, -inf, 0.5f}, 1 / 2.2f, {16383, 32767, 0, 0}},
    {"32 bits: colour above 1 passes, alpha clamps", 32, {3.0f, 2.0f, 0.5f, 2.0f}, 1.0f, {1.0, 3.0, 2.0, 0.5}},
    {"32 bits: alpha 0 leaves colour undivided", 32, {0.25f, 0.5f, 0.125f, 0.0f}, 1.0f, {0, 0.25, 0.5, 0.125}},
    {"32 bits: alpha clamps at 0", 32, {0.25f, 0.5f, 0.125f, -1.0f}, 1.0f, {0, 0.25, 0.5, 0.125}},
    {"32 bits: exponent", 32, {0.25f, 0.0625f, 1.0f, 1.0f}, 0.5f, {1.0, 0.5, 0.25, 1.0}},
};

TEST_F(PixelTransferKernels, OutputWritesTheHostPixel)
{
    for (const output_case& c : outputCases) {
        for (cl_channel_type type : {CL_FLOAT, CL_HALF_FLOAT}) {
            const auto bytes = RunOutput(c.bpc, {c.texel}, 1, 1, static_cast<cl_uint>(PixelBytes(c.bpc)), c.exponent,
                                         type);
            const Channels actual = DecodePixel(c.bpc, bytes.data());
            // Fast relaxed maths may leave pow a few ulps off in the float output.
            const double tolerance = c.bpc == 32 ? 1e-6 : 0.0;
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(actual[i], c.expected[i], tolerance)
                    << c.what << (type == CL_HALF_FLOAT ? " (half-float image)" : "") << ": got "
                    << Describe(actual) << ", want " << Describe(c.expected);
        }
    }
}

// Opaque texels whose channels are multiples of 1/32, so that the conversions
// of every depth are exact.
std::vector<Texel> Ramp(int width, int height)
{
    std::vector<Texel> texels;
    for (int i = 0; i < width * height; ++i)
        texels.push_back({static_cast<float>(i % 32) / 32.0f, static_cast<float>((3 * i) % 32) / 32.0f,
                          static_cast<float>((7 * i) % 32) / 32.0f, 1.0f});
    return texels;
}

Channels HostValue(int bpc, const Texel& texel)
{
    const Channels straight = {texel[3], texel[0], texel[1], texel[2]};
    Channels host{};
    for (std::size_t c = 0; c < 4; ++c)
        host[c] = bpc == 32 ? straight[c]
            : bpc == 16     ? std::floor(std::floor(straight[c] * 65535.0) / 2.0)
                            : std::floor(straight[c] * 255.0);
    return host;
}

TEST_F(PixelTransferKernels, OutputFillsPaddedRowsAndLeavesThePaddingAlone)
{
    constexpr int width = 5;
    constexpr int height = 3;
    const std::vector<Texel> texels = Ramp(width, height);
    for (int bpc : bitDepths) {
        // An odd padding also puts every row after the first off the channel alignment.
        const std::size_t rowBytes = width * PixelBytes(bpc) + 7;
        const auto bytes = RunOutput(bpc, texels, width, height, static_cast<cl_uint>(rowBytes), 1.0f);
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = bytes.data() + y * rowBytes;
            for (int x = 0; x < width; ++x) {
                const Channels expected = HostValue(bpc, texels[static_cast<std::size_t>(y * width + x)]);
                const Channels actual = DecodePixel(bpc, row + x * PixelBytes(bpc));
                for (std::size_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(actual[c], expected[c], bpc == 32 ? 1e-6 : 0.0)
                        << bpc << " bits, pixel " << x << ", " << y << ": got " << Describe(actual);
            }
            for (std::size_t i = width * PixelBytes(bpc); i < rowBytes; ++i)
                EXPECT_EQ(row[i], fill) << bpc << " bits: padding byte " << i << " of row " << y << " written";
        }
    }
}

// The host value of straight colour x at exponent e in exact arithmetic: what
// the integer depths must write byte for byte. A negative x has a real power
// only for an integer exponent; otherwise it is level 0, like NaN.
double ExactLevel(int bpc, float x, float e)
{
    const long double full = bpc == 16 ? 65535.0L : 255.0L;
    const long double power = std::pow(static_cast<long double>(x), static_cast<long double>(e));
    if (!(power > 0.0L))
        return 0.0;
    const long double value = std::floor(std::min(full * power, full));
    return static_cast<double>(bpc == 16 ? std::floor(value / 2.0L) : value);
}

// Colours on both sides of level boundaries: for each level k, the float nearest
// the exact root and its neighbours one and two ulps away, as one texel's three
// colour channels and the next, with alpha 1 so no division moves them. Roots
// below the normal floats are left out: devices may flush those to zero, and no
// half-float image holds them.
std::vector<Texel> AcrossLevelBoundaries(int bpc, float e, const std::vector<int>& levels)
{
    const long double full = bpc == 16 ? 65535.0L : 255.0L;
    const long double step = bpc == 16 ? 2.0L : 1.0L;
    std::vector<Texel> texels;
    for (int k : levels) {
        const auto root = static_cast<float>(std::pow(k * step / full, 1.0L / e));
        if (root < 4.0f * std::numeric_limits<float>::min())
            continue;
        const float down = std::nextafter(root, 0.0f);
        const float up = std::nextafter(root, 2.0f);
        texels.push_back({std::nextafter(down, 0.0f), down, root, 1.0f});
        texels.push_back({up, std::nextafter(up, 2.0f), root, 1.0f});
    }
    // Beyond the levels: zero, above 1, negative (real powers for integer
    // exponents), NaN of either sign.
    texels.push_back({0.0f, 1.5f, -0.5f, 1.0f});
    texels.push_back({-1.0f, -0.25f, 1.0f, 1.0f});
    texels.push_back({nan, -nan, 1.0f, 1.0f});
    return texels;
}

TEST_F(PixelTransferKernels, OutputLevelsAreExactAcrossEveryBoundary)
{
    std::vector<int> everyLevel8;
    for (int k = 1; k <= 255; ++k)
        everyLevel8.push_back(k);
    std::vector<int> levels16;
    for (int k = 1; k <= 32767; k += k < 64 || k > 32700 ? 1 : 37)
        levels16.push_back(k);

    const float exponents[] = {1.0f, 0.5f, 1.0f / 2.2f, 2.0f, 2.2f, 3.0f, 0.1f, 10.0f};
    for (int bpc : {8, 16}) {
        for (float e : exponents) {
            const std::vector<Texel> texels = AcrossLevelBoundaries(bpc, e, bpc == 8 ? everyLevel8 : levels16);
            const int width = static_cast<int>(texels.size());
            const auto rowBytes = static_cast<cl_uint>(width * PixelBytes(bpc));
            const auto bytes = RunOutput(bpc, texels, width, 1, rowBytes, e);
            int mismatches = 0;
            for (int x = 0; x < width && mismatches < 8; ++x) {
                const Texel& t = texels[static_cast<std::size_t>(x)];
                const Channels actual = DecodePixel(bpc, bytes.data() + x * PixelBytes(bpc));
                for (std::size_t c = 0; c < 3; ++c) {
                    const double expected = ExactLevel(bpc, t[c], e);
                    if (actual[c + 1] != expected) {
                        ++mismatches;
                        ADD_FAILURE() << bpc << " bits, exponent " << e << ": colour " << std::hexfloat << t[c]
                                      << std::defaultfloat << " gave " << actual[c + 1] << ", exactly "
                                      << expected;
                    }
                }
                EXPECT_EQ(actual[0], bpc == 16 ? 32767.0 : 255.0);
            }
        }
    }
}

// The host value of the straight colour c / a of a premultiplied colour at
// alpha a (0 leaves the colour undivided), in exact arithmetic: in integers for
// the exponent 1, whose roots k / 255 some quotients of halves equal (the test
// values are whole multiples of 2^-64, as halves and floats from 2^-40 up are);
// otherwise in long double, as those roots lie nowhere near such a quotient.
double ExactStraightLevel(int bpc, float c, float a, float e)
{
    const long double full = bpc == 16 ? 65535.0L : 255.0L;
    const float divisor = a > 0.0f ? a : 1.0f;
    long double value = 0;
    if (e == 1.0f) {
        using wide = unsigned __int128;
        const auto colour = static_cast<wide>(std::ldexp(static_cast<double>(c), 64));
        const auto alpha = static_cast<wide>(std::ldexp(static_cast<double>(divisor), 64));
        value = static_cast<long double>(std::min<wide>(static_cast<wide>(full) * colour / alpha,
                                                        static_cast<wide>(full)));
    } else {
        const long double quotient = static_cast<long double>(c) / static_cast<long double>(divisor);
        value = std::floor(std::min(full * std::pow(quotient, static_cast<long double>(e)), full));
    }
    return static_cast<double>(bpc == 16 ? std::floor(value / 2.0L) : value);
}

double ExactAlphaLevel(int bpc, float a)
{
    return bpc == 16 ? std::floor(std::floor(a * 65535.0) / 2.0) : std::floor(a * 255.0);
}

// Premultiplied half-float colours (as the accumulation image holds them) at
// alphas that are not powers of two: each channel's level is that of its exact
// quotient, so a colour equal to its alpha is the top level.
std::vector<Texel> AtPartialAlpha()
{
    std::vector<Texel> texels;
    for (float alpha : {0.3f, 0.7f, 0.1f, 1.0f / 3.0f, 0.9f, 0.55f, 0.999f, 0.01f}) {
        const float a = AsHalf(alpha);
        const float below = FromHalf(static_cast<std::uint16_t>(ToHalf(a) - 1));
        texels.push_back({a, AsHalf(0.5f * a), AsHalf(1.1f * a), a});
        texels.push_back({below, AsHalf(0.25f * a), AsHalf(0.75f * a), a});
    }
    // Quotients exactly on and beside the levels of the exponent 1: k / 256 at
    // alpha 255 / 256.
    for (int k = 1; k < 256; k += 2)
        texels.push_back({k / 256.0f, (k - 1) / 256.0f, (k + 1) / 256.0f, 255 / 256.0f});
    // Random halves: alpha from 2^-10 to 1, colours up to a little above it;
    // blue equals alpha.
    std::mt19937 random(25);
    std::uniform_int_distribution<std::uint16_t> alphaBits(ToHalf(1.0f / 1024.0f), ToHalf(1.0f));
    std::uniform_real_distribution<float> share(0.0f, 1.05f);
    while (texels.size() < 256 * 32) {
        const float a = FromHalf(alphaBits(random));
        const float red = AsHalf(share(random) * a);
        const float green = AsHalf(share(random) * a);
        texels.push_back({red, green, a, a});
    }
    return texels;
}

// Every channel of "output" at the depth and exponent against exact
// arithmetic, for texels given in rows of 256 and held in an image of the
// channel type.
void PixelTransferKernels::ExpectExactLevels(int bpc, float e, const std::vector<Texel>& texels,
                                             cl_channel_type type)
{
    const int width = 256;
    const int height = static_cast<int>(texels.size()) / width;
    const auto rowBytes = static_cast<cl_uint>(width * PixelBytes(bpc));
    const auto bytes = RunOutput(bpc, texels, width, height, rowBytes, e, type);
    int mismatches = 0;
    for (std::size_t i = 0; i < texels.size() && mismatches < 8; ++i) {
        const Texel& t = texels[i];
        const Channels actual = DecodePixel(bpc, bytes.data() + i * PixelBytes(bpc));
        const Channels expected = {ExactAlphaLevel(bpc, t[3]), ExactStraightLevel(bpc, t[0], t[3], e),
                                   ExactStraightLevel(bpc, t[1], t[3], e), ExactStraightLevel(bpc, t[2], t[3], e)};
        if (actual != expected) {
            ++mismatches;
            ADD_FAILURE() << bpc << " bits, exponent " << e << ", premultiplied (" << std::hexfloat << t[0] << ", "
                          << t[1] << ", " << t[2] << ") at alpha " << t[3] << std::defaultfloat
                          << (type == CL_HALF_FLOAT ? " (half-float image)" : " (float image)") << ": got "
                          << Describe(actual) << ", exactly " << Describe(expected);
        }
    }
}

TEST_F(PixelTransferKernels, OutputLevelsAreExactAtPartialAlpha)
{
    const std::vector<Texel> texels = AtPartialAlpha();
    for (int bpc : {8, 16})
        for (float e : {1.0f, 1.0f / 2.2f, 2.2f, 0.1f, 1.0f / 1.7f, 1.7f})
            ExpectExactLevels(bpc, e, texels, CL_HALF_FLOAT);
}

// A float image holds colours and alphas finer than a half's. At random alphas
// from 2^-6 to 1: premultiplied colours on both sides of level roots (the float
// nearest root times alpha and its neighbours an ulp away, where the rounded
// quotient falls on either side of the root), then random colours.
std::vector<Texel> FloatsAtPartialAlpha(int bpc, float e)
{
    const long double full = bpc == 16 ? 65535.0L : 255.0L;
    const long double step = bpc == 16 ? 2.0L : 1.0L;
    const int levels = bpc == 16 ? 32767 : 255;
    std::mt19937 random(33);
    std::uniform_real_distribution<float> alphas(1.0f / 64.0f, 1.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.05f);
    std::vector<Texel> texels;
    for (int k = 1; k <= levels; k += bpc == 16 ? 11 : 1) {
        const float a = alphas(random);
        const auto c = static_cast<float>(std::pow(k * step / full, 1.0L / e) * a);
        if (c < 4.0f * std::numeric_limits<float>::min())
            continue;
        texels.push_back({std::nextafter(c, 0.0f), c, std::nextafter(c, 2.0f), a});
    }
    while (texels.size() % 256 != 0 || texels.size() < 256 * 16) {
        const float a = alphas(random);
        texels.push_back({share(random) * a, share(random) * a, share(random) * a, a});
    }
    return texels;
}

TEST_F(PixelTransferKernels, OutputLevelsAreExactForFloatImages)
{
    // Gamma 10 (the exponent 0.1) and its inverse pack the levels' roots
    // closest together.
    for (int bpc : {8, 16})
        for (float e : {0.1f, 10.0f, 1.0f, 1.0f / 2.2f, 2.2f})
            ExpectExactLevels(bpc, e, FloatsAtPartialAlpha(bpc, e), CL_FLOAT);
}

// Alpha is never raised to a power: its level is floor(a * 255), or
// floor(a * 65535) / 2, of the exact product, on both sides of every level and
// for ordinary values, whether the colour goes through the level table (a
// positive exponent) or through pow (0 or a negative one).
TEST_F(PixelTransferKernels, OutputAlphaIsExact)
{
    for (int bpc : {8, 16}) {
        const int full = bpc == 16 ? 65535 : 255;
        std::vector<Texel> texels;
        for (float a : {0.3f, 0.7f, 0.1f, 0.55f, 1.0f / 3.0f, 0.999f, 0.01f, 0.0f, 1.0f})
            texels.push_back({0, 0, 0, a});
        for (int k = 1; k <= full; ++k) {
            const auto root = static_cast<float>(static_cast<double>(k) / full);
            texels.push_back({0, 0, 0, std::nextafter(root, 0.0f)});
            texels.push_back({0, 0, 0, root});
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<float> alphas(0.0f, 1.0f);
        while (texels.size() % 256 != 0 || texels.size() < 2 * static_cast<std::size_t>(full) + 4096)
            texels.push_back({0, 0, 0, alphas(random)});
        const int width = 256;
        const int height = static_cast<int>(texels.size()) / width;
        for (float e : {1.0f / 2.2f, 1.0f, 0.0f, -1.0f}) {
            const auto rowBytes = static_cast<cl_uint>(width * PixelBytes(bpc));
            const auto bytes = RunOutput(bpc, texels, width, height, rowBytes, e);
            int mismatches = 0;
            for (std::size_t i = 0; i < texels.size() && mismatches < 8; ++i) {
                const double actual = DecodePixel(bpc, bytes.data() + i * PixelBytes(bpc))[0];
                const double expected = ExactAlphaLevel(bpc, texels[i][3]);
                if (actual != expected) {
                    ++mismatches;
                    ADD_FAILURE() << bpc << " bits, exponent " << e << ": alpha " << std::hexfloat << texels[i][3]
                                  << std::defaultfloat << " gave " << actual << ", exactly " << expected;
                }
            }
        }
    }
}

struct input_case {
    const char* what;
    int bpc;
    Channels host; // alpha, red, green, blue
    Texel expected;
    float tolerance;
};

const input_case inputCases[] = {
    {"8 bits: opaque red", 8, {255, 255, 0, 0}, {1, 0, 0, 1}, 0.0f},
    {"8 bits: channels over 255", 8, {51, 0, 128, 255}, {0, 128.0f / 255.0f, 1, 0.2f}, 1e-6f},
    {"16 bits: 32767 is exactly 1", 16, {32767, 32767, 0, 32767}, {32767.0f / 32767.0f, 0, 1, 1}, 0.0f},
    {"16 bits: 32768 is above 1", 16, {32768, 16384, 65535, 0}, {16384.0f / 32767.0f, 65535.0f / 32767.0f, 0,
                                                                32768.0f / 32767.0f},
     1e-6f},
    {"32 bits: floats as they are", 32, {0.5, 2.5, -0.25, 1e-3}, {2.5f, -0.25f, 1e-3f, 0.5f}, 0.0f},
};

TEST_F(PixelTransferKernels, InputReadsTheHostPixel)
{
    for (const input_case& c : inputCases) {
        std::vector<unsigned char> bytes(PixelBytes(c.bpc));
        EncodePixel(c.bpc, c.host, bytes.data());
        const auto texels = RunInput(c.bpc, bytes, 1, 1, static_cast<cl_uint>(bytes.size()));
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(texels[0][i], c.expected[i], c.tolerance) << c.what << ", channel " << i;
    }
    // The exact cases, beyond a tolerance of zero: 1.0 itself, not a neighbour.
    std::vector<unsigned char> white(8);
    EncodePixel(16, {32767, 32767, 32767, 32767}, white.data());
    EXPECT_EQ(RunInput(16, white, 1, 1, 8)[0], (Texel{1.0f, 1.0f, 1.0f, 1.0f}));
    std::vector<unsigned char> above(8);
    EncodePixel(16, {32768, 32768, 32768, 32768}, above.data());
    EXPECT_GT(RunInput(16, above, 1, 1, 8)[0][0], 1.0f);
}

TEST_F(PixelTransferKernels, InputReadsPaddedRowsOnly)
{
    constexpr int width = 5;
    constexpr int height = 3;
    const std::vector<Texel> texels = Ramp(width, height);
    for (int bpc : bitDepths) {
        const std::size_t rowBytes = width * PixelBytes(bpc) + 7;
        // Padding full of 0xFF: a kernel reading it would show NaNs or wrong values.
        std::vector<unsigned char> bytes(rowBytes * height, 0xFF);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EncodePixel(bpc, HostValue(bpc, texels[static_cast<std::size_t>(y * width + x)]),
                            bytes.data() + y * rowBytes + x * PixelBytes(bpc));
        const auto actual = RunInput(bpc, bytes, width, height, static_cast<cl_uint>(rowBytes));
        const float scale = bpc == 32 ? 1.0f : bpc == 16 ? 32767.0f : 255.0f;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const Channels host = HostValue(bpc, texels[i]);
            const Texel expected = {float(host[1] / scale), float(host[2] / scale), float(host[3] / scale),
                                    float(host[0] / scale)};
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(actual[i][c], expected[c], 1e-6f) << bpc << " bits, pixel " << i << ", channel " << c;
        }
    }
}

// Rows so long that the second row's second pixel sits at exactly 4 GiB: in
// 32-bit offset arithmetic it would land on the first pixel. The buffer is
// left to the device's allocator, which touches only the pages written; one
// buffer serves every test, as a sanitizer makes each allocation slow.
class PixelTransferWideOffsets : public PixelTransferKernels {
protected:
    static constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;
    static constexpr std::size_t wideSize = static_cast<std::size_t>(fourGiB + 16);

    static void SetUpTestSuite()
    {
        PixelTransferKernels::SetUpTestSuite();
        cl_ulong maxAlloc = 0;
        clGetDeviceInfo(cl->device(), CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(maxAlloc), &maxAlloc, nullptr);
        cl_uint addressBits = 0;
        clGetDeviceInfo(cl->device(), CL_DEVICE_ADDRESS_BITS, sizeof(addressBits), &addressBits, nullptr);
        if (addressBits == 64 && maxAlloc >= wideSize)
            wideBuffer = Buffer(wideSize, CL_MEM_READ_WRITE);
    }

    static void TearDownTestSuite()
    {
        wideBuffer = ClMemHandle();
        PixelTransferKernels::TearDownTestSuite();
    }

    void SetUp() override
    {
        PixelTransferKernels::SetUp();
        if (!wideBuffer)
            GTEST_SKIP() << "the device cannot hold a buffer above 4 GiB";
    }

    static inline ClMemHandle wideBuffer;

    // Offsets of pixels (0, 0), (1, 0), (0, 1), (1, 1).
    static std::array<std::uint64_t, 4> Offsets(int bpc)
    {
        const std::uint64_t px = PixelBytes(bpc);
        const std::uint64_t rowBytes = fourGiB - px;
        return {0, px, rowBytes, rowBytes + px};
    }

    static void WriteAt(cl_mem buffer, std::uint64_t offset, const std::vector<unsigned char>& bytes)
    {
        ASSERT_EQ(clEnqueueWriteBuffer(cl->queue(), buffer, CL_TRUE, static_cast<std::size_t>(offset), bytes.size(),
                                       bytes.data(), 0, nullptr, nullptr),
                  CL_SUCCESS);
    }

    static std::vector<unsigned char> ReadAt(cl_mem buffer, std::uint64_t offset, std::size_t size)
    {
        std::vector<unsigned char> bytes(size);
        EXPECT_EQ(clEnqueueReadBuffer(cl->queue(), buffer, CL_TRUE, static_cast<std::size_t>(offset), size,
                                      bytes.data(), 0, nullptr, nullptr),
                  CL_SUCCESS);
        return bytes;
    }
};

TEST_F(PixelTransferWideOffsets, OutputWritesPastFourGiB)
{
    const std::vector<Texel> texels = {{0.25f, 0, 0, 1}, {0.5f, 0, 0, 1}, {0.75f, 0, 0, 1}, {1.0f, 0, 0, 1}};
    for (int bpc : bitDepths) {
        const auto offsets = Offsets(bpc);
        const std::size_t px = PixelBytes(bpc);
        const auto rowBytes = static_cast<cl_uint>(offsets[2]);
        ClMemHandle image = TexelImage(texels, 2, 2, CL_FLOAT);
        for (std::uint64_t offset : offsets)
            WriteAt(wideBuffer.get(), offset, std::vector<unsigned char>(px, fill));

        ClKernelHandle kernel = Kernel(bpc, true);
        SetImageAndBuffer(kernel.get(), image.get(), wideBuffer.get(), rowBytes);
        ClMemHandle table = SetExponent(kernel.get(), bpc, 1.0f);
        Run(kernel.get(), 2, 2);

        for (std::size_t i = 0; i < 4; ++i) {
            const Channels actual = DecodePixel(bpc, ReadAt(wideBuffer.get(), offsets[i], px).data());
            EXPECT_EQ(actual, HostValue(bpc, texels[i])) << bpc << " bits, pixel " << i << " at byte "
                                                         << offsets[i] << ": got " << Describe(actual);
        }
    }
}

TEST_F(PixelTransferWideOffsets, InputReadsPastFourGiB)
{
    const std::vector<Texel> texels = {{0.25f, 0, 0, 1}, {0.5f, 0, 0, 1}, {0.75f, 0, 0, 1}, {1.0f, 0, 0, 1}};
    for (int bpc : bitDepths) {
        const auto offsets = Offsets(bpc);
        const std::size_t px = PixelBytes(bpc);
        const auto rowBytes = static_cast<cl_uint>(offsets[2]);
        for (std::size_t i = 0; i < 4; ++i) {
            std::vector<unsigned char> bytes(px);
            EncodePixel(bpc, HostValue(bpc, texels[i]), bytes.data());
            WriteAt(wideBuffer.get(), offsets[i], bytes);
        }
        ClMemHandle image = Image(2, 2, CL_FLOAT, CL_MEM_WRITE_ONLY);

        ClKernelHandle kernel = Kernel(bpc, false);
        SetImageAndBuffer(kernel.get(), image.get(), wideBuffer.get(), rowBytes);
        Run(kernel.get(), 2, 2);

        const auto actual = ReadImage(image.get(), 2, 2);
        const double scale = bpc == 32 ? 1.0 : bpc == 16 ? 32767.0 : 255.0;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i][0], HostValue(bpc, texels[i])[1] / scale, 1e-6) << bpc << " bits, pixel " << i;
    }
}

} // namespace
