// The headless host's command line: loads a plug-in and runs a host script
// over it (see script_runner.h), from a file or the standard input; or
// renders a scene file, or the built-in scene, into image files (see
// README.md). What the host noticed the plug-in do wrong ends the report.

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "headless_host.h"
#include "host_application.h"
#include "scene_file.h"
#include "scene_runner.h"
#include "script_runner.h"

namespace {

int Usage(const char* program)
{
    std::cerr << "usage: " << program << " <plug-in module> [script]\n"
              << "       " << program << " <plug-in module> --scene <scene file>\n"
              << "       " << program << " <plug-in module> --default-scene <image file>\n";
    return 2;
}

int Faults(const headless::HeadlessHost& host)
{
    for (const std::string& fault : host.Faults())
        std::cout << "fault: " << fault << "\n";
    return host.Faults().empty() ? 0 : 1;
}

int RenderScene(const std::string& pluginPath, const headless::Scene& scene)
{
    headless::HeadlessHost host(pluginPath);
    headless::SceneRunner runner(host, scene);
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
        return Usage(argv[0]);
    const std::string option = argc > 2 ? argv[2] : "";
    headless::StartHostApplication();
    try {
        if (option == "--scene" && argc == 4)
            return RenderScene(argv[1], headless::LoadScene(argv[3]));
        if (option == "--default-scene" && argc == 4) {
            std::istringstream text(headless::defaultSceneText);
            headless::Scene scene = headless::ParseScene(text, "");
            scene.output = argv[3];
            return RenderScene(argv[1], scene);
        }
        if (argc == 4 || option.rfind("--", 0) == 0)
            return Usage(argv[0]);
        if (argc == 3) {
            std::ifstream script(argv[2]);
            if (!script) {
                std::cerr << "cannot read " << argv[2] << "\n";
                return 2;
            }
            return RunScript(argv[1], script);
        }
        return RunScript(argv[1], std::cin);
    } catch (const std::exception& failure) {
        std::cerr << "headless host: " << failure.what() << "\n";
        return 1;
    }
}
