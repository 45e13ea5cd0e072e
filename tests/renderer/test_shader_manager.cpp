#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "resources/shaders/shader_sources.h"
#include "src/renderer/kernel_signature.h"
#include "src/renderer/program_binary_cache.h"
#include "src/renderer/shader_compile_exception.h"
#include "src/renderer/shader_manager.h"
#include "tests/renderer/gpu_fixture.h"
#include "tests/renderer/platform_support.h"

namespace {

const char* const vertexText = R"(#version 330
layout(location = 0) in vec4 inPosition;
void main() { gl_Position = inPosition; }
)";
const char* const fragmentText = R"(#version 330
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";
const char* const geometryText = R"(#version 330
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
    EndPrimitive();
}
)";
const char* const kernelText = R"(
__kernel void fill(__global uint* out) { out[get_global_id(0)] = OUTPUT_BPC; }
)";

using ShaderManagerTest = GpuTest;

template <class Call>
std::string FailureOf(Call call)
{
    try {
        call();
    } catch (const shader_compile_exception& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST_F(ShaderManagerTest, BuildsTwoAndThreeStagePrograms)
{
    ShaderManager manager;
    const GLuint twoStages = manager.CreateProgram(vertexText, fragmentText, {});
    const GLuint threeStages = manager.CreateProgram(vertexText, fragmentText, geometryText);
    GLint attached = 0;
    glGetProgramiv(twoStages, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    glGetProgramiv(threeStages, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);
    EXPECT_EQ(glGetFragDataLocation(twoStages, "outColor"), 0);
}

TEST_F(ShaderManagerTest, ShaderFailuresCarryFixedMessages)
{
    ShaderManager manager;
    EXPECT_EQ(FailureOf([&] { manager.CreateProgram("", fragmentText, {}); }), "invalid shader code");
    EXPECT_EQ(FailureOf([&] { manager.CreateProgram(vertexText, "", {}); }), "invalid shader code");

    // Compiles, but the function it calls is defined nowhere.
    const char* const undefinedCall = "#version 330\nout vec4 outColor;\nvec4 shade();\n"
                                      "void main() { outColor = shade(); }\n";
    EXPECT_EQ(FailureOf([&] { manager.CreateProgram(vertexText, undefinedCall, geometryText); }),
              "failed to link shader program");
}

TEST_F(ShaderManagerTest, CompileFailureLogsBeforeItRaises)
{
    if (!CompilerLogsGoToStandardOutput())
        GTEST_SKIP() << "the compile log is shown in a modal box here";
    ShaderManager manager;
    testing::internal::CaptureStdout();
    const std::string failure = FailureOf(
        [&] { manager.CreateProgram(vertexText, "#version 330\nvoid main() { oops }\n", {}); });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure, "failed to compile shader source");
    EXPECT_NE(log.find("error"), std::string::npos) << log;
}

TEST_F(ShaderManagerTest, ViewsNeedNoTerminator)
{
    // Only the first part of the text is the program: the rest must not be read.
    const std::string text = std::string(fragmentText) + "garbage that does not compile";
    ShaderManager manager;
    EXPECT_NE(manager.CreateProgram(vertexText, std::string_view(text).substr(0, strlen(fragmentText)),
                                    {}),
              0u);
}

TEST_F(ShaderManagerTest, DefinesPrecedeTheOpenClSource)
{
    ShaderManager manager;
    const cl_program program = manager.CreateProgram(Device(), kernelText, {"OUTPUT_BPC 8"});
    std::size_t size = 0;
    ASSERT_EQ(clGetProgramInfo(program, CL_PROGRAM_SOURCE, 0, nullptr, &size), CL_SUCCESS);
    std::string source(size, '\0');
    ASSERT_EQ(clGetProgramInfo(program, CL_PROGRAM_SOURCE, size, source.data(), nullptr), CL_SUCCESS);
    EXPECT_EQ(source.c_str(), "#define OUTPUT_BPC 8\n" + std::string(kernelText));
    EXPECT_NE(manager.CreateKernel(program, "fill"), nullptr);
}

TEST_F(ShaderManagerTest, OpenClFailuresCarryFixedMessages)
{
    ShaderManager manager;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FailureOf([&] { manager.CreateProgram(Device(), "__kernel void broken( {", {}); }),
              "could not build program");
    const std::string log = testing::internal::GetCapturedStdout();
    if (CompilerLogsGoToStandardOutput()) {
        EXPECT_FALSE(log.empty());
    }

    const cl_program program = manager.CreateProgram(Device(), kernelText, {"OUTPUT_BPC 32"});
    EXPECT_EQ(FailureOf([&] { manager.CreateKernel(program, "missing"); }), "could not create kernel");
}

std::string ProgramSource(cl_program program)
{
    std::size_t size = 0;
    clGetProgramInfo(program, CL_PROGRAM_SOURCE, 0, nullptr, &size);
    std::string source(size, '\0');
    clGetProgramInfo(program, CL_PROGRAM_SOURCE, size, source.data(), nullptr);
    return source.c_str();
}

// What the "fill" kernel of the program writes.
cl_uint FillValue(ShaderManager& manager, cl_program program, const cl_device& device)
{
    const cl_kernel kernel = manager.CreateKernel(program, "fill");
    cl_int status = CL_SUCCESS;
    ClMemHandle buffer(clCreateBuffer(device.context.get(), CL_MEM_READ_WRITE, sizeof(cl_uint), nullptr, &status));
    const cl_mem argument = buffer.get();
    clSetKernelArg(kernel, 0, sizeof argument, &argument);
    const std::size_t one = 1;
    clEnqueueNDRangeKernel(device.queue.get(), kernel, 1, nullptr, &one, nullptr, 0, nullptr, nullptr);
    cl_uint value = 0;
    clEnqueueReadBuffer(device.queue.get(), buffer.get(), CL_TRUE, 0, sizeof value, &value, 0, nullptr, nullptr);
    return value;
}

// The binary the driver made of the program, for its one device.
std::vector<unsigned char> BinaryOf(cl_program program)
{
    cl_uint devices = 0;
    std::size_t size = 0;
    if (clGetProgramInfo(program, CL_PROGRAM_NUM_DEVICES, sizeof devices, &devices, nullptr) != CL_SUCCESS ||
        devices != 1 || clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizeof size, &size, nullptr) != CL_SUCCESS)
        return {};
    std::vector<unsigned char> binary(size);
    unsigned char* bytes = binary.data();
    if (clGetProgramInfo(program, CL_PROGRAM_BINARIES, sizeof bytes, &bytes, nullptr) != CL_SUCCESS)
        return {};
    return binary;
}

class ShaderManagerCacheTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("shader_cache_test_" + std::to_string(random()));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    ProgramBinaryCache Cache() const { return ProgramBinaryCache(qvsdk::file_path(folder.string())); }

    // The cache key of the test kernel built with the define.
    static std::string KeyOf(std::string_view define)
    {
        return ProgramBinaryCache::Key(Device(), "#define " + std::string(define) + "\n" + kernelText,
                                       "-cl-fast-relaxed-math -cl-kernel-arg-info");
    }

    // With `planted` stored under the key of the define's program, a manager
    // builds the program from source and replaces the entry, and the next one
    // takes it from the cache; both programs fill in `fill`.
    void ExpectBuiltAgainThenTaken(std::string_view define, const std::vector<unsigned char>& planted, cl_uint fill)
    {
        const std::string key = KeyOf(define);
        Cache().Store(key, planted);

        ShaderManager manager(Cache());
        const cl_program rebuilt = manager.CreateProgram(Device(), kernelText, {define});
        EXPECT_FALSE(ProgramSource(rebuilt).empty());
        EXPECT_EQ(FillValue(manager, rebuilt, Device()), fill);
        EXPECT_NE(Cache().Load(key), planted);

        ShaderManager later(Cache());
        const cl_program cached = later.CreateProgram(Device(), kernelText, {define});
        EXPECT_TRUE(ProgramSource(cached).empty());
        EXPECT_EQ(FillValue(later, cached, Device()), fill);
    }

    std::filesystem::path folder;
};

// A program built once is built from its binary by the next manager (a program
// made from a binary has no source); both run alike.
TEST_F(ShaderManagerCacheTest, ALaterBuildTakesTheStoredBinary)
{
    ShaderManager first(Cache());
    const cl_program built = first.CreateProgram(Device(), kernelText, {"OUTPUT_BPC 16"});
    EXPECT_FALSE(ProgramSource(built).empty());
    EXPECT_EQ(FillValue(first, built, Device()), 16u);

    ShaderManager second(Cache());
    const cl_program cached = second.CreateProgram(Device(), kernelText, {"OUTPUT_BPC 16"});
    EXPECT_TRUE(ProgramSource(cached).empty());
    EXPECT_EQ(FillValue(second, cached, Device()), 16u);

    // Another define is another program.
    const cl_program other = second.CreateProgram(Device(), kernelText, {"OUTPUT_BPC 8"});
    EXPECT_FALSE(ProgramSource(other).empty());
    EXPECT_EQ(FillValue(second, other, Device()), 8u);
}

// An entry whose file is sound but whose binary the driver refuses is built from
// source and replaced.
TEST_F(ShaderManagerCacheTest, ABinaryTheDriverRefusesIsBuiltAgainAndReplaced)
{
    ExpectBuiltAgainThenTaken("OUTPUT_BPC 32", std::vector<unsigned char>(4096, 0xEE), 32);
}

// The renderer's own programs match their source and stamp kernel for kernel,
// so a later start takes every one from the cache.
TEST_F(ShaderManagerCacheTest, TheRenderersProgramsAreTakenFromTheCache)
{
    const auto& table = ShaderSources::Table();
    {
        ShaderManager first(Cache());
        for (std::size_t define : {13, 15, 17}) {
            const std::string text = "#define " + std::string(table[define]) + "\n" + std::string(table[12]);
            const std::string stamp = ProgramBinaryCache::StampKernel(
                ProgramBinaryCache::Key(Device(), text, "-cl-fast-relaxed-math -cl-kernel-arg-info"));
            EXPECT_TRUE(ProgramMatchesSource(first.CreateProgram(Device(), table[12], {table[define]}),
                                             KernelsOfSource(std::string(table[12]) + stamp)));
        }
    }
    ShaderManager later(Cache());
    for (std::size_t define : {13, 15, 17}) {
        const cl_program cached = later.CreateProgram(Device(), table[12], {table[define]});
        EXPECT_TRUE(ProgramSource(cached).empty()) << table[define];
        EXPECT_NE(later.CreateKernel(cached, "output"), nullptr);
    }
}

// Programs that differ in a define only have the same kernels; a well-formed
// entry (its checksum made to match) holding a sibling's binary under this key
// is built again from source and replaced, and so is one from before the cache
// stamped its programs, which rebuilds once and is taken after.
TEST_F(ShaderManagerCacheTest, ASiblingProgramsBinaryIsBuiltAgainAndReplaced)
{
    const struct {
        const char* what;
        std::string_view from;  // the define of the program whose binary is planted
        bool stamped;           // built through the cache, as now
        std::string_view wanted;
        cl_uint fill;
    } cases[] = {
        {"the 32-bit program's under the 8-bit key", "OUTPUT_BPC 32", true, "OUTPUT_BPC 8", 8},
        {"the 8-bit program's under the 16-bit key", "OUTPUT_BPC 8", true, "OUTPUT_BPC 16", 16},
        {"an unstamped 32-bit program's under the 8-bit key", "OUTPUT_BPC 32", false, "OUTPUT_BPC 8", 8},
        {"its own program's, unstamped", "OUTPUT_BPC 16", false, "OUTPUT_BPC 16", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::vector<unsigned char> planted;
        if (c.stamped) {
            const ProgramBinaryCache elsewhere(qvsdk::file_path((folder / "elsewhere").string()));
            ShaderManager maker(elsewhere);
            maker.CreateProgram(Device(), kernelText, {c.from});
            planted = elsewhere.Load(KeyOf(c.from));
        } else {
            ShaderManager maker;
            planted = BinaryOf(maker.CreateProgram(Device(), kernelText, {c.from}));
        }
        ASSERT_FALSE(planted.empty());
        ExpectBuiltAgainThenTaken(c.wanted, planted, c.fill);
    }
}

// A well-formed entry whose binary is another program's (its checksum made to
// match under this key, and the program made to carry this key's stamp) is not
// run: kernels of other names or arguments than the source's, or a kernel more
// or fewer, are built again from source, and the entry replaced.
TEST_F(ShaderManagerCacheTest, ABinaryOfAnotherProgramIsBuiltAgainAndReplaced)
{
    const std::string stamp = ProgramBinaryCache::StampKernel(KeyOf("OUTPUT_BPC 16"));
    const struct {
        const char* what;
        const char* text;
    } others[] = {
        {"another kernel name", "__kernel void other(__global uint* out) { out[0] = 99; }"},
        {"another argument type", "__kernel void fill(__global float* out) { out[0] = 99.0f; }"},
        {"another argument name", "__kernel void fill(__global uint* values) { values[0] = 99; }"},
        {"another address space", "__kernel void fill(__constant uint* out) { }"},
        {"one argument more", "__kernel void fill(__global uint* out, uint more) { out[0] = more; }"},
        {"a kernel more", "__kernel void fill(__global uint* out) { out[0] = 99; }\n"
                          "__kernel void extra(__global uint* out) { out[0] = 98; }"},
        {"a kernel fewer", ""},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        std::filesystem::remove_all(folder);
        // The other program with this key's stamp, as the driver made it.
        ShaderManager maker;
        const std::vector<unsigned char> forged = BinaryOf(maker.CreateProgram(Device(), other.text + stamp, {}));
        ASSERT_FALSE(forged.empty());
        ExpectBuiltAgainThenTaken("OUTPUT_BPC 16", forged, 16);
    }
}

// A binary serves only the driver that made it: the key names the platform, the
// device and the driver's version, each as the system reports it, then the
// options and the program text.
TEST_F(ShaderManagerCacheTest, TheKeyNamesThePlatformDeviceAndDriverVersion)
{
    const auto info = [](auto query, auto object, cl_uint name) {
        std::size_t size = 0;
        query(object, name, 0, nullptr, &size);
        std::string text(size, '\0');
        query(object, name, size, text.data(), nullptr);
        return std::string(text.c_str());
    };
    std::string expected;
    const auto add = [&expected](const std::string& part) {
        expected += std::to_string(part.size()) + ":" + part + "\n";
    };
    add(info(clGetPlatformInfo, Device().platformId, CL_PLATFORM_NAME));
    add(info(clGetPlatformInfo, Device().platformId, CL_PLATFORM_VERSION));
    add(info(clGetDeviceInfo, Device().deviceId, CL_DEVICE_NAME));
    add(info(clGetDeviceInfo, Device().deviceId, CL_DEVICE_VENDOR));
    add(info(clGetDeviceInfo, Device().deviceId, CL_DEVICE_VERSION));
    add(info(clGetDeviceInfo, Device().deviceId, CL_DRIVER_VERSION));
    add("-O");
    add("kernel text");
    EXPECT_EQ(ProgramBinaryCache::Key(Device(), "kernel text", "-O"), expected);
}

}  // namespace
