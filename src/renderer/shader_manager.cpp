/*
 * Builds OpenGL programs from shader texts and OpenCL programs from source or a cached binary, and
 * records them in lists of owning handles while the caller gets the raw object. An OpenCL build
 * first assembles its full text and tries ProgramFromCache; on a miss it compiles the source and
 * passes the result to StoreInCache. Kernels are made afterwards from the built program. A failed
 * compile, link or build reports its log just before throwing. The OpenCL lists are appended to
 * under the mutex, the OpenGL list without it.
 */
#include "src/renderer/shader_manager.h"

#include <string>
#include <utility>

#include "src/renderer/cl_context.h"
#include "src/renderer/kernel_signature.h"
#include "src/renderer/shader_compile_exception.h"
#include "src/renderer/shader_log.h"

namespace {

// Resets the handles one by one from the front, because a vector does not promise the order in
// which clear() destroys its elements.
template <class Handles>
void ReleaseInOrder(Handles& handles)
{
    for (auto& handle : handles)
        handle.reset();
    handles.clear();
}

// The info log of a shader or a program, read with that object's two queries.
template <class GetParameter, class GetLog>
std::string InfoLog(GLuint object, GetParameter getParameter, GetLog getLog)
{
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // Zero means there is no log; length also stays zero if the query fails.
    if (length <= 0)
        return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    getLog(object, length, nullptr, log.data());
    // The reported length counts the closing zero, so "error" arrives as 6 characters; going
    // through c_str() cuts the string back to 5.
    return log.c_str();
}

// Asks twice, first for the size alone and then for the text. A failed query gives an empty log,
// so the caller still reaches its own exception.
std::string BuildLog(cl_program program, cl_device_id device)
{
    std::size_t size = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) != CL_SUCCESS)
        return {};
    std::string log(size, '\0');
    if (size > 0 &&
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr) !=
            CL_SUCCESS)
        return {};
    return log.c_str();
}

// Argument information kept in the binaries, where a driver needs to be asked
// for it: a cached binary is checked against its source by its kernels.
constexpr const char* BuildOptions = "-cl-fast-relaxed-math -cl-kernel-arg-info";

}  // namespace

// Inside the initialiser's parentheses the name means the parameter, which hides the member, so
// the argument is what gets moved.
ShaderManager::ShaderManager(ProgramBinaryCache programCache) : programCache(std::move(programCache)) {}

// The order is spelled out because the members alone would go in reverse of their declaration,
// with the OpenGL programs last. No lock is taken: no other call may still be running.
ShaderManager::~ShaderManager()
{
    ReleaseInOrder(programs);
    ReleaseInOrder(kernels);
    ReleaseInOrder(clPrograms);
}

GLuint ShaderManager::CreateProgram(std::string_view vertex, std::string_view fragment,
                                    std::string_view geometry)
{
    if (vertex.empty() || fragment.empty())
        throw shader_compile_exception("invalid shader code");

    // Recorded at once: a program whose later step fails is deleted with the manager.
    programs.emplace_back(glCreateProgram());
    // The raw name is copied out, so it stays usable when a later program makes the vector
    // reallocate.
    const GLuint program = programs.back().get();

    const struct {
        GLenum stage;
        std::string_view text;
    } stages[] = {{GL_VERTEX_SHADER, vertex}, {GL_GEOMETRY_SHADER, geometry},
                  {GL_FRAGMENT_SHADER, fragment}};
    // An empty geometry text is skipped here, so the program links with the vertex and fragment
    // stages only.
    for (const auto& stage : stages) {
        if (stage.text.empty())
            continue;
        // Attaching keeps the shader alive with the program; the holder only marks it.
        GlShaderHandle shader(glCreateShader(stage.stage));
        // The length is passed: a view need not end in a zero character.
        const GLchar* text = stage.text.data();
        const GLint length = static_cast<GLint>(stage.text.size());
        glShaderSource(shader.get(), 1, &text, &length);
        glCompileShader(shader.get());
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            ReportShaderCompileLog(InfoLog(shader.get(), glGetShaderiv, glGetShaderInfoLog));
            throw shader_compile_exception("failed to compile shader source");
        }
        glAttachShader(program, shader.get());
    }

    // The binding takes effect at the next link, so it has to come before glLinkProgram.
    glBindFragDataLocation(program, 0, "outColor");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        ReportShaderLinkLog(InfoLog(program, glGetProgramiv, glGetProgramInfoLog));
        throw shader_compile_exception("failed to link shader program");
    }
    return program;
}

// The order matters: the key is computed from the text without the stamp, and the stamp is
// appended afterwards, since it is derived from that key. Both the cache check and the source
// build then see the same stamped text.
cl_program ShaderManager::CreateProgram(const cl_device& device, std::string_view source,
                                        const std::vector<std::string_view>& defines)
{
    std::string text;
    for (std::string_view define : defines) {
        // A define is given as name and value in one string: "N 4" becomes the line "#define N 4".
        text += "#define ";
        text += define;
        text += "\n";
    }
    text += source;

    // Stays empty when the cache is off; it is then not read again.
    std::string key;
    if (programCache.Enabled()) {
        key = ProgramBinaryCache::Key(device, text, BuildOptions);
        // The binary then holds the stamp among its kernels, and the kernel
        // check below takes only the build of this very key.
        text += ProgramBinaryCache::StampKernel(key);
        if (cl_program cached = ProgramFromCache(device, key, text))
            return cached;
    }

    // Taken only once the text is final, as appending could move the characters. The null lengths
    // argument below makes OpenCL read up to the closing zero.
    const char* textStart = text.c_str();
    cl_int status = CL_SUCCESS;
    ClProgramHandle made(
        clCreateProgramWithSource(device.context.get(), 1, &textStart, nullptr, &status));
    if (status != CL_SUCCESS || !made)
        throw shader_compile_exception("could not create program");
    // Read before the move below, which leaves the handle empty.
    const cl_program program = made.get();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before the build, so a program that fails to build is kept until the manager
        // goes, though its caller only sees the exception.
        clPrograms.push_back(std::move(made));
    }

    // No device list means a build for all devices of the program, which is why StoreInCache has
    // to pick out the one it wants.
    if (clBuildProgram(program, 0, nullptr, BuildOptions, nullptr, nullptr) != CL_SUCCESS) {
        ReportKernelBuildLog(BuildLog(program, device.deviceId));
        throw shader_compile_exception("could not build program");
    }
    if (programCache.Enabled())
        StoreInCache(program, device, key);
    return program;
}

// Every failure here is a miss and not an error: the null result sends CreateProgram on to the
// source. A rejected program is released by its handle and never enters the list. The checks below
// run left to right, so the kernels are compared only once the binary has been built.
cl_program ShaderManager::ProgramFromCache(const cl_device& device, const std::string& key, std::string_view text)
{
    const std::vector<unsigned char> binary = programCache.Load(key);
    if (binary.empty())
        return nullptr;
    const unsigned char* bytes = binary.data();
    const std::size_t size = binary.size();
    // OpenCL reports on the binary for the device separately from the call as a whole, and both
    // must succeed.
    cl_int binaryStatus = CL_SUCCESS;
    cl_int status = CL_SUCCESS;
    ClProgramHandle made(clCreateProgramWithBinary(device.context.get(), 1, &device.deviceId, &size, &bytes,
                                                   &binaryStatus, &status));
    // A binary the driver refuses, or one of another program stored under the
    // key (its kernels, the stamp among them, are not those of the text), is
    // built again from source, which replaces it.
    if (status != CL_SUCCESS || binaryStatus != CL_SUCCESS || !made ||
        clBuildProgram(made.get(), 1, &device.deviceId, BuildOptions, nullptr, nullptr) != CL_SUCCESS ||
        !ProgramMatchesSource(made.get(), KernelsOfSource(text)))
        return nullptr;
    const cl_program program = made.get();
    std::lock_guard<std::mutex> lock(mutex);
    clPrograms.push_back(std::move(made));
    return program;
}

// Failing to store is silent, because the program is already built and usable; a query that fails
// just leaves the cache without the new entry.
void ShaderManager::StoreInCache(cl_program program, const cl_device& device, const std::string& key)
{
    cl_uint deviceCount = 0;
    if (clGetProgramInfo(program, CL_PROGRAM_NUM_DEVICES, sizeof deviceCount, &deviceCount, nullptr) != CL_SUCCESS ||
        deviceCount == 0)
        return;
    std::vector<cl_device_id> devices(deviceCount);
    std::vector<std::size_t> sizes(deviceCount);
    if (clGetProgramInfo(program, CL_PROGRAM_DEVICES, deviceCount * sizeof(cl_device_id), devices.data(),
                         nullptr) != CL_SUCCESS ||
        clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, deviceCount * sizeof(std::size_t), sizes.data(),
                         nullptr) != CL_SUCCESS)
        return;
    // OpenCL writes each binary through a pointer supplied by the caller, so every buffer must
    // already have its reported size. The binaries come in the order of the device list, which
    // lets one index serve both.
    std::vector<std::vector<unsigned char>> binaries(deviceCount);
    std::vector<unsigned char*> pointers(deviceCount);
    for (cl_uint i = 0; i < deviceCount; ++i) {
        binaries[i].resize(sizes[i]);
        pointers[i] = binaries[i].data();
    }
    if (clGetProgramInfo(program, CL_PROGRAM_BINARIES, deviceCount * sizeof(unsigned char*), pointers.data(),
                         nullptr) != CL_SUCCESS)
        return;
    for (cl_uint i = 0; i < deviceCount; ++i) {
        if (devices[i] == device.deviceId)
            programCache.Store(key, binaries[i]);
    }
}

// Each call makes a new kernel object, even for a name used before, so arguments set on one do not
// show in another.
cl_kernel ShaderManager::CreateKernel(cl_program program, const char* name)
{
    cl_int status = CL_SUCCESS;
    ClKernelHandle made(clCreateKernel(program, name, &status));
    const cl_kernel kernel = made.get();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A null handle is not recorded, so the list holds real kernels only; the throw comes
        // after the lock is released.
        if (made)
            kernels.push_back(std::move(made));
    }
    if (status != CL_SUCCESS || !kernel)
        throw shader_compile_exception("could not create kernel");
    return kernel;
}
