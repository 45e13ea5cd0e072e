/*
 * Gets kernel signatures by two routes and compares them: from OpenCL C text, by cutting it into
 * tokens and scanning those for kernel headers, and from a built program, by querying the driver.
 * Both routes fill the same records and sort them by kernel name, which lets ProgramMatchesSource
 * walk the two lists index by index. The tokens are views into the source text, so names and types
 * are copied into strings before they leave KernelsOfSource.
 */
#include "src/renderer/kernel_signature.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "src/renderer/cl_handles.h"

namespace {

bool IsWordCharacter(char c)
{
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Words and single punctuation characters, without comments and preprocessor
// lines (a backslash at a line's end continues it).
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    // True until a token is seen on the line. Blanks and block comments leave it set, so an
    // indented "#" still starts a directive, while one after a token is ordinary punctuation.
    bool lineStart = true;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (text.compare(at, 2, "//") == 0 || (lineStart && c == '#')) {
            // Stops on the newline without consuming it, so that the next pass sets lineStart
            // again. Only a directive continues past a backslash, and text[at - 1] exists there
            // because the "#" itself comes before any newline reached.
            while (at < text.size() && (text[at] != '\n' || (c == '#' && text[at - 1] == '\\')))
                ++at;
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", at + 2);
            at = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == '\n') {
            lineStart = true;
            ++at;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++at;
        } else if (IsWordCharacter(c)) {
            std::size_t end = at;
            while (end < text.size() && IsWordCharacter(text[end]))
                ++end;
            tokens.push_back(text.substr(at, end - at));
            lineStart = false;
            at = end;
        } else {
            tokens.push_back(text.substr(at, 1));
            lineStart = false;
            ++at;
        }
    }
    return tokens;
}

// The address space a qualifier word names; false for any other word.
bool AddressSpace(std::string_view word, cl_kernel_arg_address_qualifier& space)
{
    struct named {
        std::string_view word;
        cl_kernel_arg_address_qualifier space;
    };
    // Both spellings of each qualifier give the same value, so a source may use either and still
    // compare equal to what the driver reports.
    static constexpr named spaces[] = {
        {"__global", CL_KERNEL_ARG_ADDRESS_GLOBAL},   {"global", CL_KERNEL_ARG_ADDRESS_GLOBAL},
        {"__constant", CL_KERNEL_ARG_ADDRESS_CONSTANT}, {"constant", CL_KERNEL_ARG_ADDRESS_CONSTANT},
        {"__local", CL_KERNEL_ARG_ADDRESS_LOCAL},     {"local", CL_KERNEL_ARG_ADDRESS_LOCAL},
        {"__private", CL_KERNEL_ARG_ADDRESS_PRIVATE}, {"private", CL_KERNEL_ARG_ADDRESS_PRIVATE},
    };
    for (const named& n : spaces) {
        if (n.word == word) {
            space = n.space;
            return true;
        }
    }
    return false;
}

// Words that qualify an argument without being part of its type name.
bool IsQualifier(std::string_view word)
{
    static constexpr std::string_view qualifiers[] = {
        "const",     "volatile",  "restrict",     "__restrict", "__read_only", "read_only",
        "__write_only", "write_only", "__read_write", "read_write",
    };
    return std::find(std::begin(qualifiers), std::end(qualifiers), word) != std::end(qualifiers);
}

// One argument's tokens: qualifiers, the type's words and stars, the name.
kernel_argument Argument(const std::vector<std::string_view>& tokens)
{
    // The space starts as private, which is what an argument without a written address space
    // keeps. For "__global const float *src" the loop sets the global space, drops "const" and
    // leaves "float", "*", "src"; the result is type "float*" and name "src".
    kernel_argument argument;
    std::vector<std::string_view> type;
    for (std::string_view token : tokens) {
        if (!AddressSpace(token, argument.space) && !IsQualifier(token))
            type.push_back(token);
    }
    // The last word left is the name. When the last token is punctuation, as in an unnamed "float
    // *", the name stays empty and the whole remainder is the type.
    if (!type.empty() && IsWordCharacter(type.back().front())) {
        argument.name = std::string(type.back());
        type.pop_back();
    }
    // Images are memory objects in the global space, whatever is written.
    if (type.size() == 1 && type[0].substr(0, 5) == "image" && type[0].size() > 7 &&
        type[0].substr(type[0].size() - 2) == "_t")
        argument.space = CL_KERNEL_ARG_ADDRESS_GLOBAL;
    // "unsigned int" is written "uint", as the driver writes it.
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (type[i] == "unsigned" && i + 1 < type.size() &&
            (type[i + 1] == "char" || type[i + 1] == "short" || type[i + 1] == "int" || type[i + 1] == "long")) {
            // Adds only the "u" and lets the next pass append the base word, so "unsigned char *"
            // becomes "uchar*".
            argument.type += 'u';
            continue;
        }
        argument.type += type[i];
    }
    return argument;
}

bool ByName(const kernel_signature& a, const kernel_signature& b)
{
    return a.name < b.name;
}

// Reads a text property in two calls, first its size and then its bytes. Any index goes between
// object and name, where clGetKernelArgInfo expects it, so the same code serves program queries
// without one. On failure `status` holds the code of the call that failed, which lets the caller
// tell missing argument information from a real error.
template <class Query, class Object, class... Index>
bool InfoText(Query query, Object object, cl_uint name, std::string& text, cl_int& status, Index... index)
{
    std::size_t size = 0;
    status = query(object, index..., name, 0, nullptr, &size);
    if (status != CL_SUCCESS)
        return false;
    text.assign(size, '\0');
    status = query(object, index..., name, size, text.data(), nullptr);
    if (status != CL_SUCCESS)
        return false;
    // The reported size counts the terminating null; this cuts the string there, as it would
    // otherwise never equal a name read from source.
    text = text.c_str();
    return true;
}

}  // namespace

std::vector<kernel_signature> KernelsOfSource(std::string_view text)
{
    const std::vector<std::string_view> tokens = Tokens(text);
    std::vector<kernel_signature> kernels;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        if (tokens[at] != "__kernel" && tokens[at] != "kernel")
            continue;
        // kernel [attributes] void name ( arguments ) {
        std::size_t i = at + 1;
        // Skips attributes until "void", a name and "(" stand in a row. Stopping at "{" or ";"
        // keeps the search from running on into a later kernel's header.
        while (i + 2 < tokens.size() && !(tokens[i] == "void" && tokens[i + 2] == "(") && tokens[i] != "{" &&
               tokens[i] != ";")
            ++i;
        if (i + 2 >= tokens.size() || tokens[i] != "void")
            continue;
        // Now at the opening parenthesis, with the kernel's name one token back.
        i += 2;
        kernel_signature kernel;
        kernel.name = std::string(tokens[i - 1]);
        std::vector<std::string_view> argument;
        // Counts parentheses nested inside one argument, so that a comma or closing parenthesis
        // within an attribute does not end it. "(__global float *src, int n)" is cut at its comma
        // and at its last parenthesis, giving two arguments.
        int depth = 0;
        for (++i; i < tokens.size(); ++i) {
            const std::string_view token = tokens[i];
            if (depth == 0 && (token == "," || token == ")")) {
                // Both "()" and "(void)" give no arguments.
                if (!argument.empty() && !(argument.size() == 1 && argument[0] == "void"))
                    kernel.arguments.push_back(Argument(argument));
                argument.clear();
                if (token == ")")
                    break;
                continue;
            }
            depth += token == "(" ? 1 : token == ")" ? -1 : 0;
            argument.push_back(token);
        }
        // A declaration without a body defines nothing.
        if (i + 1 < tokens.size() && tokens[i + 1] == "{" &&
            std::none_of(kernels.begin(), kernels.end(),
                         [&kernel](const kernel_signature& k) { return k.name == kernel.name; }))
            kernels.push_back(std::move(kernel));
        // Resumes after the argument list. If the list was never closed, i is at the end, nothing
        // was recorded and the scan finishes.
        at = i;
    }
    std::sort(kernels.begin(), kernels.end(), ByName);
    return kernels;
}

// Needs a program that has been built, since the driver lists kernel names only for one with an
// executable. When it returns false, `kernels` may be partly filled and is not to be used.
bool KernelsOfProgram(cl_program program, std::vector<kernel_signature>& kernels)
{
    kernels.clear();
    std::string names;
    cl_int status = CL_SUCCESS;
    if (!InfoText(clGetProgramInfo, program, CL_PROGRAM_KERNEL_NAMES, names, status))
        return false;
    // The driver separates names with semicolons. For "a;b" the pieces are 0 to 1 and 2 to 3, then
    // start becomes 4 and the loop ends; empty pieces are skipped, so an empty list yields no
    // kernels.
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(';', start), names.size());
        if (end > start) {
            kernel_signature kernel;
            kernel.name = names.substr(start, end - start);
            kernels.push_back(std::move(kernel));
        }
        start = end + 1;
    }
    for (kernel_signature& kernel : kernels) {
        // The signature can only be queried from a kernel object, so one is made for each name and
        // held by the handle for this pass alone.
        ClKernelHandle made(clCreateKernel(program, kernel.name.c_str(), &status));
        cl_uint count = 0;
        if (status != CL_SUCCESS || !made ||
            clGetKernelInfo(made.get(), CL_KERNEL_NUM_ARGS, sizeof count, &count, nullptr) != CL_SUCCESS)
            return false;
        kernel.arguments.resize(count);
        for (cl_uint i = 0; i < count; ++i) {
            kernel_argument& argument = kernel.arguments[i];
            // The chain stops at the first query that fails, and `status` keeps that query's code
            // for the checks below.
            if (InfoText(clGetKernelArgInfo, made.get(), CL_KERNEL_ARG_NAME, argument.name, status, i) &&
                InfoText(clGetKernelArgInfo, made.get(), CL_KERNEL_ARG_TYPE_NAME, argument.type, status, i))
                status = clGetKernelArgInfo(made.get(), i, CL_KERNEL_ARG_ADDRESS_QUALIFIER, sizeof argument.space,
                                            &argument.space, nullptr);
            // Resets whatever was partly read, so the empty name and type mark the argument as
            // unknown; this is not a failure, and the count still stands.
            if (status == CL_KERNEL_ARG_INFO_NOT_AVAILABLE)
                argument = kernel_argument{};
            else if (status != CL_SUCCESS)
                return false;
        }
    }
    std::sort(kernels.begin(), kernels.end(), ByName);
    return true;
}

// `declared` has to be sorted by name with no duplicates, as KernelsOfSource returns it, because
// entries are paired by position. A driver that cannot answer counts as no match.
bool ProgramMatchesSource(cl_program program, const std::vector<kernel_signature>& declared)
{
    std::vector<kernel_signature> built;
    if (!KernelsOfProgram(program, built) || built.size() != declared.size())
        return false;
    for (std::size_t k = 0; k < built.size(); ++k) {
        const kernel_signature& have = built[k];
        const kernel_signature& want = declared[k];
        if (have.name != want.name || have.arguments.size() != want.arguments.size())
            return false;
        for (std::size_t i = 0; i < have.arguments.size(); ++i) {
            // No information beyond the count: nothing more to compare.
            const bool unknown = have.arguments[i].name.empty() && have.arguments[i].type.empty();
            // Judged per argument: one the driver knows nothing about passes, while one it
            // describes must agree in name, type and address space.
            if (!unknown && !(have.arguments[i] == want.arguments[i]))
                return false;
        }
    }
    return true;
}
