// The headless host's command line: loads a plug-in and runs a host script
// over it (see script_runner.h), from a file or the standard input; or
// renders a scene file, or the built-in scene, into image files (see
// README.md). What the host noticed the plug-in do wrong ends the report.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "headless_host.h"
#include "host_application.h"
#include "image_file.h"
#include "scene_file.h"
#include "scene_runner.h"
#include "script_runner.h"

namespace {

int Usage(const char* program)
{
    std::cerr << "usage: " << program << " <plug-in module> [script]\n"
              << "       " << program << " <plug-in module> [--timings] --scene <scene file>\n"
              << "       " << program << " <plug-in module> [--timings] --default-scene <image file>\n";
    return 2;
}

int Faults(const headless::HeadlessHost& host)
{
    for (const std::string& fault : host.Faults())
        std::cout << "fault: " << fault << "\n";
    return host.Faults().empty() ? 0 : 1;
}

// PoCL keeps the kernels it compiles in POCL_CACHE_DIR; where it cannot write
// there, it fails a build or ends the process without naming the folder.
void CheckKernelCache()
{
    const char* folder = std::getenv("POCL_CACHE_DIR");
    if (!folder || !*folder)
        return;
    const std::string what = std::string("PoCL's kernel cache ") + folder + ": ";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error(what + "cannot make the folder: " + error.message());
    // Room for a compiled kernel or two.
    const std::string probe = std::string(folder) + "/.write-check";
    try {
        headless::WriteFileBytes(std::vector<std::uint8_t>(256 * 1024), probe);
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error(what + failure.what());
    }
    std::filesystem::remove(probe, error);
}

int RenderScene(const std::string& pluginPath, const headless::Scene& scene, bool timings)
{
    CheckKernelCache();
    // The runner makes the solid at the scene's size, beside the plug-in's global setup.
    headless::HeadlessHost host(pluginPath, headless::solid_pixels::deferred);
    headless::SceneRunner runner(host, scene, timings ? &std::cout : nullptr);
    runner.Setup();
    runner.RenderAll(std::cout, headless::StandardOutputIsTerminal());
    return Faults(host);
}

int RunScript(const std::string& pluginPath, std::istream& script)
{
    headless::HeadlessHost host(pluginPath);
    headless::ScriptRunner runner(host, std::cout);
    const bool ran = runner.Run(script);
    return Faults(host) == 0 && ran ? 0 : 1;
}

int Run(int argc, char** argv)
{
    // --timings, after the plug-in: the time of each stage of a scene's setup
    // and frames.
    std::vector<std::string> args(argv, argv + argc);
    const bool timings = args.size() > 2 && args[2] == "--timings";
    if (timings)
        args.erase(args.begin() + 2);
    if (args.size() < 2 || args.size() > 4)
        return Usage(argv[0]);
    const std::string option = args.size() > 2 ? args[2] : "";
    headless::StartHostApplication();
    try {
        if (option == "--scene" && args.size() == 4)
            return RenderScene(args[1], headless::LoadScene(args[3]), timings);
        if (option == "--default-scene" && args.size() == 4) {
            std::istringstream text(headless::defaultSceneText);
            headless::Scene scene = headless::ParseScene(text, "");
            headless::SetOutput(scene, args[3], "the built-in scene");
            return RenderScene(args[1], scene, timings);
        }
        if (timings || args.size() == 4 || option.rfind("--", 0) == 0)
            return Usage(argv[0]);
        if (args.size() == 3) {
            std::ifstream script(args[2]);
            if (!script) {
                std::cerr << "cannot read " << args[2] << "\n";
                return 2;
            }
            return RunScript(args[1], script);
        }
        return RunScript(args[1], std::cin);
    } catch (const std::exception& failure) {
        std::cerr << "headless host: " << failure.what() << "\n";
        return 1;
    }
}

// The standard output, written through stdout's own buffer, keeping the
// system's reason for the first write that failed: a script's answers are
// written as it runs, and what runs after would overwrite errno before the
// failure is reported.
class StandardOutput : public std::streambuf {
public:
    int Error() const { return error; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (std::fputc(c, stdout) == EOF) {
            Failed();
            return traits_type::eof();
        }
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), stdout);
        if (written < static_cast<std::size_t>(count))
            Failed();
        return static_cast<std::streamsize>(written);
    }

    int sync() override
    {
        if (std::fflush(stdout) == 0)
            return 0;
        Failed();
        return -1;
    }

private:
    void Failed()
    {
        if (error == 0)
            error = errno != 0 ? errno : EIO;
    }

    int error = 0;
};

// Output that cannot be written (a full disk) is an error:
// the line saying where the frames went would be lost.
int OutputWritten(int code, const StandardOutput& output)
{
    errno = 0;
    std::cout.flush();
    const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed)
        return code;
    const int reason = output.Error() != 0 ? output.Error() : errno != 0 ? errno : EIO;
    std::cerr << "headless host: cannot write the standard output: " << std::strerror(reason) << "\n";
    return code != 0 ? code : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    StandardOutput output;
    std::streambuf* const previous = std::cout.rdbuf(&output);
    const int code = OutputWritten(Run(argc, argv), output);
    std::cout.rdbuf(previous);
    return code;
}
