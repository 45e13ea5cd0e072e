// The kernels an OpenCL C text defines, as a driver describes them: what a
// cached binary is compared with.

#include "src/renderer/kernel_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/shaders/shader_sources.h"

namespace {

// "name(type name space, ...)" with the space as g, c, l or p.
std::string Describe(const std::vector<kernel_signature>& kernels)
{
    // Kernels are written in the order given, so the sorting that the tests expect has to come
    // from KernelsOfSource.
    std::string text;
    for (const kernel_signature& kernel : kernels) {
        text += kernel.name + "(";
        for (const kernel_argument& argument : kernel.arguments) {
            // Whatever is not global, constant or local falls through to p, which covers arguments
            // passed by value.
            const char space = argument.space == CL_KERNEL_ARG_ADDRESS_GLOBAL     ? 'g'
                               : argument.space == CL_KERNEL_ARG_ADDRESS_CONSTANT ? 'c'
                               : argument.space == CL_KERNEL_ARG_ADDRESS_LOCAL    ? 'l'
                                                                                   : 'p';
            text += argument.type + " " + argument.name + " " + space;
            // Compares addresses, not contents, so two equal arguments still get a comma between
            // them. A kernel without arguments never enters the loop, so back() is not called on
            // an empty list.
            if (&argument != &kernel.arguments.back())
                text += ", ";
        }
        // The blank follows every kernel, the last one too, which is why the expected strings end
        // in one: "a(float* table c) b() ".
        text += ") ";
    }
    return text;
}

TEST(KernelSignature, KernelsOfTheSourceAsTheDriverNamesThem)
{
    // Each row holds a label for the failure message, the source text and the expected
    // description.
    const struct {
        const char* what;
        const char* text;
        const char* kernels;
    } cases[] = {
        {"qualifiers left out of the type; images are global",
         "__kernel void k(__global const uchar* in, __read_only image2d_t image, float x) {}",
         "k(uchar* in g, image2d_t image g, float x p) "},
        {"unsigned written short, spaces dropped",
         "kernel void k(global unsigned int * out, unsigned char c, local float4* scratch) {}",
         "k(uint* out g, uchar c p, float4* scratch l) "},
        {"sorted by name; helpers and prototypes are no kernels",
         "float helper(float x) { return x; }\n__kernel void b(void);\n__kernel void b(void) {}\n"
         "__kernel void a(__constant float* table) {}",
         "a(float* table c) b() "},
        {"comments and preprocessor lines are not read",
         "// __kernel void commented(int x) {}\n/* __kernel void block(int y) {} */\n"
         "#define DECLARE __kernel void hidden(int z) {} \\\n  more\n"
         "__kernel void shown(int w) {}",
         "shown(int w p) "},
        {"attributes before the return type",
         "__kernel __attribute__((reqd_work_group_size(8, 8, 1))) void k(__global int* a, int n) {}",
         "k(int* a g, int n p) "},
        {"nothing", "", ""},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(Describe(KernelsOfSource(c.text)), c.kernels) << c.what;
}

// Parses the real kernel text, so a change to a kernel's name, argument types, names, order or
// address spaces has to be repeated in the expected string here.
TEST(KernelSignature, TheRenderersKernels)
{
    const auto& table = ShaderSources::Table();
    // Two kernels are expected and no others, in name order, with input before output.
    EXPECT_EQ(Describe(KernelsOfSource(table[12])),
              "input(image2d_t image g, uchar* buffer g, uint rowBytes p) "
              "output(image2d_t image g, uchar* buffer g, uint rowBytes p, float exponent p, uint* levels g) ");
}

}  // namespace
