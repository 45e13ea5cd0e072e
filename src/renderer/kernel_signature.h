#pragma once

#include <CL/cl.h>

#include <string>
#include <string_view>
#include <vector>

// What a program's kernels take: their names and, for each argument, its name,
// its type as the driver writes it (no spaces, "uint" for "unsigned int") and
// its address space. A binary taken from the program cache is the program asked
// for only when its kernels are those its source declares, the cache's stamp
// among them; one of another program, stored under the key, would be run with
// arguments it was never made for.
struct kernel_argument {
    std::string name;
    std::string type;
    cl_kernel_arg_address_qualifier space = CL_KERNEL_ARG_ADDRESS_PRIVATE;

    bool operator==(const kernel_argument& other) const
    {
        return name == other.name && type == other.type && space == other.space;
    }
};

struct kernel_signature {
    std::string name;
    std::vector<kernel_argument> arguments;
};

// The kernels the OpenCL C text defines, sorted by name. The text is read
// without its preprocessor: a kernel inside a conditional block counts as
// declared (a binary then never matches, which costs only the build).
std::vector<kernel_signature> KernelsOfSource(std::string_view text);

// The kernels a built program holds, sorted by name. A driver that keeps no
// argument information for the program gives each kernel's argument count
// only: arguments with empty names and types. False when the driver cannot
// tell.
bool KernelsOfProgram(cl_program program, std::vector<kernel_signature>& kernels);

// Whether the built program holds exactly the kernels of the source; argument
// names, types and spaces are compared where the driver gives them.
bool ProgramMatchesSource(cl_program program, const std::vector<kernel_signature>& declared);
