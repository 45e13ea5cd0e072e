#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "headless_host.h"
#include "image_file.h"
#include "scene_file.h"

namespace headless {

// A scene's parameter line as the host takes it: the parameter, by id or by
// name among those the plug-in registered that hold a value, and exactly as
// many values as the parameter has (a colour 3 or 4). Raises
// std::runtime_error naming the line.
struct ResolvedParam {
    std::uint32_t id = 0;
    std::string name;
    ParamValue value;
};
ResolvedParam ResolveParam(const SceneParam& param, const std::vector<RegisteredParam>& params,
                           const Composition& comp);

// Sets a scene up in a headless host and renders its frames into image files.
// Raises std::runtime_error when a command fails (with what the plug-in
// logged), a parameter is unknown or a file cannot be written.
class SceneRunner {
public:
    // With `timings`, a line there gives the time of the setup and one the
    // time of each stage of every frame, with a line of the plug-in's own
    // stages of its render, and no progress bar runs.
    SceneRunner(HeadlessHost& host, const Scene& scene, std::ostream* timings = nullptr);

    // The composition with its layers, camera and lights; global, parameter
    // and sequence setup; then the parameter values and keyframes. Raises
    // std::runtime_error where the samples of a frame, as the effect's motion
    // blur values spread them, reach past the host's clock.
    void Setup();
    // Renders a frame and writes its file; returns the file's path.
    std::string RenderFrame(std::int32_t frame);
    // Every frame of the scene. On a terminal a progress bar runs on `out`;
    // either way a last line says what was written.
    void RenderAll(std::ostream& out, bool terminal);
    // What the last frame's render returned; empty before the first.
    const RenderResult& LastRender() const { return lastRender; }

private:
    // Returns the parameter's id.
    std::uint32_t SetParam(const SceneParam& param);

    HeadlessHost& host;
    const Scene& scene;
    std::ostream* timings;
    RenderResult lastRender;
    // The last folder written to, and the temporaries that killed writers
    // left there, each removed when its file is written again.
    std::filesystem::path staleFolder;
    std::optional<StaleTemporaries> stale;
};

// Whether the standard output is a terminal.
bool StandardOutputIsTerminal();

}  // namespace headless
