#include <CL/cl.h>
#include <CL/cl_gl.h>
#include <GL/glew.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cl_gl_sharing/next_entry.h"
#include "platform/cl_gl_sharing/texture_copy.h"

// Stand-in for OpenCL-OpenGL sharing on devices without cl_khr_gl_sharing: an
// image made "from" a texture is a plain image of the same format, filled from
// the texture when acquired and written back when released. Devices that have
// the extension are handed to the runtime's own entry points. The link puts
// these definitions ahead of the runtime's.

namespace {

// Apple's share-group context property, which the runtime here refuses.
constexpr cl_context_properties UseCglShareGroup = 0x10000000;

// Matches whole names in a space-separated list, since one name can be the start of another.
// Looking for cl_khr_gl_sharing in "cl_khr_gl_sharing_ext cl_khr_gl_sharing", the hit at 0 ends at
// 17 on an underscore and is passed over; the hit at 22 follows a space and ends at 39, the length
// of the list, so it counts.
bool HasExtension(const std::string& extensions, const std::string& name)
{
    for (std::size_t at = extensions.find(name); at != std::string::npos;
         at = extensions.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const bool startsWord = at == 0 || extensions[at - 1] == ' ';
        const bool endsWord = end == extensions.size() || extensions[end] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool DeviceHasExtension(cl_device_id device, const char* name)
{
    std::size_t size = 0;
    // The first call only asks for the length, which includes the terminating zero.
    if (clGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return false;
    std::string extensions(size, '\0');
    if (clGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, size, extensions.data(), nullptr) != CL_SUCCESS)
        return false;
    // Going through c_str drops that terminating zero from the length. If it stayed, the last name
    // in the list would be followed by a zero instead of the end and would not match.
    return HasExtension(extensions.c_str(), name);
}

bool DeviceSharesGl(cl_device_id device)
{
    return DeviceHasExtension(device, "cl_khr_gl_sharing");
}

bool ContextSharesGl(cl_context context)
{
    cl_device_id device = nullptr;
    if (clGetContextInfo(context, CL_CONTEXT_DEVICES, sizeof(device), &device, nullptr) != CL_SUCCESS)
        return false;
    return DeviceSharesGl(device);
}

bool QueueSharesGl(cl_command_queue queue)
{
    cl_device_id device = nullptr;
    if (clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(device), &device, nullptr) !=
        CL_SUCCESS)
        return false;
    return DeviceSharesGl(device);
}

// One sharing device is enough for a yes; a failed query or a platform without devices gives no.
bool PlatformSharesGl(cl_platform_id platform)
{
    cl_uint count = 0;
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count) != CL_SUCCESS || count == 0)
        return false;
    std::vector<cl_device_id> devices(count);
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, count, devices.data(), nullptr) != CL_SUCCESS)
        return false;
    for (cl_device_id device : devices) {
        if (DeviceSharesGl(device))
            return true;
    }
    return false;
}

// The images that stand in for textures, as a driver would keep them.
class image_registry {
public:
    void Add(cl_mem image, const shared_image& info)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Assigning through the subscript replaces any record already stored under this handle.
        images[image] = info;
    }
    void Remove(cl_mem image)
    {
        std::lock_guard<std::mutex> lock(mutex);
        images.erase(image);
    }
    bool Contains(cl_mem image)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return images.count(image) != 0;
    }
    // Copies the record out while the lock is held, so the caller can work with it afterwards
    // without blocking other users of the map. When the image is unknown, info is left as it was.
    bool Find(cl_mem image, shared_image& info)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = images.find(image);
        if (found == images.end())
            return false;
        info = found->second;
        return true;
    }

private:
    std::mutex mutex;
    std::unordered_map<cl_mem, shared_image> images;
};

image_registry& Registry()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static image_registry registry;
    return registry;
}

// The cast is unchecked, so Function must match the signature and calling convention of the named
// entry point exactly. The result is null when the entry point is missing, and callers have to
// test it.
template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(NextOpenClEntry(name));
}

void SetResult(cl_int* result, cl_int value)
{
    if (result)
        *result = value;
}

// Reads the size and internal format of one texture level and translates them into an OpenCL image
// format plus the pixel type and size that the copies use later. The level can only be queried
// through the 2D binding, so the texture is bound for a moment and the previous binding put back
// before anything can return.
bool TextureLevelFormat(GLuint texture, GLint level, shared_image& info, cl_image_format& format)
{
    GLint oldTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint internalFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &info.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &info.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
    // A level that has no image reports a width of 0 and is refused here.
    if (glGetError() != GL_NO_ERROR || info.width <= 0 || info.height <= 0)
        return false;

    format.image_channel_order = CL_RGBA;
    // The three formats have the same layout in both APIs, so pixels move without conversion. The
    // pixel size is four channels times the channel size: 4 * 2 = 8 bytes for half floats, 4 * 4 =
    // 16 for floats and 4 * 1 = 4 for bytes. Any other internal format is refused.
    switch (internalFormat) {
    case GL_RGBA16F:
        format.image_channel_data_type = CL_HALF_FLOAT;
        info.dataType = GL_HALF_FLOAT;
        info.pixelBytes = 8;
        return true;
    case GL_RGBA32F:
        format.image_channel_data_type = CL_FLOAT;
        info.dataType = GL_FLOAT;
        info.pixelBytes = 16;
        return true;
    case GL_RGBA8:
        format.image_channel_data_type = CL_UNORM_INT8;
        info.dataType = GL_UNSIGNED_BYTE;
        info.pixelBytes = 4;
        return true;
    default:
        return false;
    }
}

// Looks up every object first so that nothing is copied for a bad list.
cl_int FindAll(cl_uint count, const cl_mem* objects, std::vector<shared_image>& found)
{
    if (count == 0 || !objects)
        return CL_INVALID_VALUE;
    found.resize(count);
    for (cl_uint i = 0; i < count; ++i) {
        // One unknown handle fails the whole call; the records found before it stay in the vector,
        // but Transfer returns without using them.
        if (!Registry().Find(objects[i], found[i]))
            return CL_INVALID_GL_OBJECT;
    }
    return CL_SUCCESS;
}

// Acquire and release: devices that share for real go to the runtime's entry
// `name`; otherwise, once the wait list and `finishOther` are done, every image
// not marked `skipFlag` is copied with `copy`.
template <class FinishOther, class Copy>
cl_int Transfer(const char* name, cl_command_queue queue, cl_uint count, const cl_mem* objects,
                cl_uint waitCount, const cl_event* waitList, cl_event* event,
                FinishOther finishOther, cl_mem_flags skipFlag, Copy copy)
{
    // If the runtime lacks the entry point even though the device has the extension, control falls
    // through to the copying path.
    if (QueueSharesGl(queue)) {
        using next_function = cl_int(CL_API_CALL*)(cl_command_queue, cl_uint, const cl_mem*,
                                                   cl_uint, const cl_event*, cl_event*);
        if (auto next = Next<next_function>(name))
            return next(queue, count, objects, waitCount, waitList, event);
    }

    std::vector<shared_image> images;
    cl_int status = FindAll(count, objects, images);
    if (status != CL_SUCCESS)
        return status;
    // clWaitForEvents treats an empty list as an error, so it is called only when there is
    // something to wait for.
    if (waitCount > 0 && (status = clWaitForEvents(waitCount, waitList)) != CL_SUCCESS)
        return status;
    // The API that wrote last must be done before its pixels are read, so this has to come before
    // the first copy.
    if ((status = finishOther()) != CL_SUCCESS)
        return status;
    for (cl_uint i = 0; i < count; ++i) {
        // A write-only image is skipped on acquire but copied on release, a read-only image the
        // other way round, and a read-write image carries neither flag and is copied both times.
        if (images[i].flags & skipFlag)
            continue;
        // A failure stops the loop; images earlier in the list have already been copied and are
        // not restored.
        if ((status = copy(queue, objects[i], images[i])) != CL_SUCCESS)
            return status;
    }
    // With an empty wait list the marker completes after all commands queued before it, including
    // the unmaps that end each copy, so the event covers the whole transfer.
    return event ? clEnqueueMarkerWithWaitList(queue, 0, nullptr, event) : CL_SUCCESS;
}

// Answers with the platform's first device: the stand-in pretends that device
// is the one associated with any OpenGL context.
cl_int CL_API_CALL StandInGetGlContextInfo(const cl_context_properties* properties,
                                           cl_gl_context_info name, std::size_t size, void* value,
                                           std::size_t* sizeReturned)
{
    cl_platform_id platform = nullptr;
    bool hasGlContext = false;
    // The list holds name and value pairs closed by a single 0, hence the step of two.
    for (const cl_context_properties* p = properties; p && p[0] != 0; p += 2) {
        if (p[0] == CL_CONTEXT_PLATFORM)
            platform = reinterpret_cast<cl_platform_id>(p[1]);
        else if (p[0] == CL_GL_CONTEXT_KHR)
            hasGlContext = p[1] != 0;
    }
    // A context property with a null value counts the same as a missing one.
    if (!hasGlContext)
        return CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR;
    if (name != CL_CURRENT_DEVICE_FOR_GL_CONTEXT_KHR && name != CL_DEVICES_FOR_GL_CONTEXT_KHR)
        return CL_INVALID_VALUE;

    cl_device_id device = nullptr;
    cl_uint count = 0;
    // Asks for a single device, while count receives the number available. Both accepted names
    // therefore get the same one-device answer.
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, &count) != CL_SUCCESS || count == 0)
        return CL_INVALID_PLATFORM;
    // The size is reported before value is looked at, so a caller can pass a null value just to
    // learn how much room it needs.
    if (sizeReturned)
        *sizeReturned = sizeof(device);
    if (value) {
        if (size < sizeof(device))
            return CL_INVALID_VALUE;
        std::memcpy(value, &device, sizeof(device));
    }
    return CL_SUCCESS;
}

}  // namespace

// Apple's share-group property is not in this set, because clCreateContext tests it against a
// different extension.
bool IsKhrSharingProperty(cl_context_properties name)
{
    return name == CL_GL_CONTEXT_KHR || name == CL_WGL_HDC_KHR || name == CL_GLX_DISPLAY_KHR ||
           name == CL_EGL_DISPLAY_KHR || name == CL_CGL_SHAREGROUP_KHR;
}

// A context for devices without sharing is made without the sharing properties,
// as a runtime that ignores them would; some runtimes refuse them instead.
extern "C" CL_API_ENTRY cl_context CL_API_CALL
clCreateContext(const cl_context_properties* properties, cl_uint deviceCount,
                const cl_device_id* devices, void(CL_CALLBACK* notify)(const char*, const void*, std::size_t, void*),
                void* userData, cl_int* result)
{
    using next_function = cl_context(CL_API_CALL*)(
        const cl_context_properties*, cl_uint, const cl_device_id*,
        void(CL_CALLBACK*)(const char*, const void*, std::size_t, void*), void*, cl_int*);
    auto next = Next<next_function>("clCreateContext");
    if (!next) {
        SetResult(result, CL_OUT_OF_RESOURCES);
        return nullptr;
    }

    bool appleSharing = false;
    bool khrSharing = false;
    // A single capable device is enough to keep the matching properties for the whole context.
    for (cl_uint i = 0; devices && i < deviceCount; ++i) {
        appleSharing = appleSharing || DeviceHasExtension(devices[i], "cl_APPLE_gl_sharing");
        khrSharing = khrSharing || DeviceSharesGl(devices[i]);
    }
    std::vector<cl_context_properties> kept;
    for (const cl_context_properties* p = properties; p && p[0] != 0; p += 2) {
        // On a device without sharing, the list platform, P, CL_GL_CONTEXT_KHR, C, 0 becomes
        // platform, P, 0. Every pair not named here passes through unchanged and in order.
        if ((p[0] == UseCglShareGroup && !appleSharing) || (IsKhrSharingProperty(p[0]) && !khrSharing))
            continue;
        kept.push_back(p[0]);
        kept.push_back(p[1]);
    }
    kept.push_back(0);
    // A null list stays null instead of turning into a list that holds only the terminator.
    return next(properties ? kept.data() : nullptr, deviceCount, devices, notify, userData, result);
}

extern "C" CL_API_ENTRY void* CL_API_CALL
clGetExtensionFunctionAddressForPlatform(cl_platform_id platform, const char* name)
{
    // The query has to be intercepted at this lookup because callers obtain it as an extension
    // function by name. A null name skips the comparison and goes on to the runtime.
    if (name && std::strcmp(name, "clGetGLContextInfoKHR") == 0 && !PlatformSharesGl(platform))
        return reinterpret_cast<void*>(&StandInGetGlContextInfo);
    using next_function = void*(CL_API_CALL*)(cl_platform_id, const char*);
    auto next = Next<next_function>("clGetExtensionFunctionAddressForPlatform");
    return next ? next(platform, name) : nullptr;
}

extern "C" CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLTexture(cl_context context,
                                                                 cl_mem_flags flags, cl_GLenum target,
                                                                 cl_GLint level, cl_GLuint texture,
                                                                 cl_int* result)
{
    if (ContextSharesGl(context)) {
        using next_function =
            cl_mem(CL_API_CALL*)(cl_context, cl_mem_flags, cl_GLenum, cl_GLint, cl_GLuint, cl_int*);
        auto next = Next<next_function>("clCreateFromGLTexture");
        if (next)
            return next(context, flags, target, level, texture, result);
    }

    // The renderer shares two-dimensional textures only.
    if (target != GL_TEXTURE_2D) {
        SetResult(result, CL_INVALID_VALUE);
        return nullptr;
    }
    shared_image info;
    info.texture = texture;
    info.level = level;
    // Only the access bits are kept. They create the image here and later tell Transfer which
    // copies to skip. If the caller gave none, the value is 0, which OpenCL takes as read-write
    // and which Transfer never skips.
    info.flags = flags & (CL_MEM_READ_ONLY | CL_MEM_WRITE_ONLY | CL_MEM_READ_WRITE);
    cl_image_format format{};
    if (!TextureLevelFormat(texture, level, info, format)) {
        SetResult(result, CL_INVALID_GL_OBJECT);
        return nullptr;
    }

    cl_image_desc description{};
    description.image_type = CL_MEM_OBJECT_IMAGE2D;
    description.image_width = static_cast<std::size_t>(info.width);
    description.image_height = static_cast<std::size_t>(info.height);
    cl_int status = CL_SUCCESS;
    // No initial pixels are passed, so the image has no defined content until the first acquire
    // fills it from the texture.
    cl_mem image = clCreateImage(context, info.flags, &format, &description, nullptr, &status);
    if (status != CL_SUCCESS || !image) {
        SetResult(result, status != CL_SUCCESS ? status : CL_OUT_OF_RESOURCES);
        return nullptr;
    }
    // From here on acquire and release accept the handle; the record holds the texture's size as
    // it was at this moment.
    Registry().Add(image, info);
    SetResult(result, CL_SUCCESS);
    return image;
}

// An image's entry goes with its last reference, before the runtime may hand
// its address to a new object. (Not every runtime reports an object's end
// through a destructor callback.) Images are released on the render thread only,
// so the count cannot change between the query and the release.
extern "C" CL_API_ENTRY cl_int CL_API_CALL clReleaseMemObject(cl_mem object)
{
    using next_function = cl_int(CL_API_CALL*)(cl_mem);
    // Looked up once and kept, unlike the other entry points here, which are looked up on each
    // use.
    static const auto next = Next<next_function>("clReleaseMemObject");
    if (!next)
        return CL_INVALID_MEM_OBJECT;
    if (object && Registry().Contains(object)) {
        // With a count of 2 the record stays, because another holder can still acquire the image;
        // with a count of 1 the call below ends the image, so the record goes first. Memory
        // objects that are not in the registry skip the query.
        cl_uint references = 0;
        if (clGetMemObjectInfo(object, CL_MEM_REFERENCE_COUNT, sizeof(references), &references,
                               nullptr) == CL_SUCCESS &&
            references == 1)
            Registry().Remove(object);
    }
    return next(object);
}

// Brings each texture's pixels into its image so that kernels can read them. The OpenGL context
// must be current here, both for glFinish and for the copy.
extern "C" CL_API_ENTRY cl_int CL_API_CALL clEnqueueAcquireGLObjects(
    cl_command_queue queue, cl_uint count, const cl_mem* objects, cl_uint waitCount,
    const cl_event* waitList, cl_event* event)
{
    // OpenGL finishes first; a write-only image is overwritten whole by its kernel.
    return Transfer("clEnqueueAcquireGLObjects", queue, count, objects, waitCount, waitList, event,
                    [] { glFinish(); return CL_SUCCESS; }, CL_MEM_WRITE_ONLY, CopyTextureToImage);
}

// Writes each image back into its texture for OpenGL to use. The queue is drained first so that
// kernels queued earlier have finished writing.
extern "C" CL_API_ENTRY cl_int CL_API_CALL clEnqueueReleaseGLObjects(
    cl_command_queue queue, cl_uint count, const cl_mem* objects, cl_uint waitCount,
    const cl_event* waitList, cl_event* event)
{
    // OpenCL finishes first; it cannot have changed a read-only image.
    return Transfer("clEnqueueReleaseGLObjects", queue, count, objects, waitCount, waitList, event,
                    [queue] { return clFinish(queue); }, CL_MEM_READ_ONLY, CopyImageToTexture);
}
