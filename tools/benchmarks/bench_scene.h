#pragma once

#include <sstream>

#include "headless_host.h"
#include "scene_file.h"
#include "scene_runner.h"

// The frame the benchmarks render through the headless host: 1920x1080, a
// sphere with a checker map and a sky to reflect, lit by a parallel key light
// and an ambient fill, turning so that motion-blur samples differ.
inline const char* const benchFrameScene = R"(size 1920 1080
checker Squares 1024 512 16 8 0.9 0.35 0.1 0.95 0.9 0.8
sky Sky 1024 512
camera 960 540 -1800 960 540 0 1800
light Key parallel -1200 -900 -1500 960 540 0 110 1 0.97 0.9
light Fill ambient 0 0 0 0 0 0 25 0.6 0.7 1
param Radius 390
param Rotation_X -20
param Rotation_Y 0 at 0
param Rotation_Y 3600 at 10
param Diffuse_Layer Squares
param Environment_Layer Sky
param Reflectivity 0.25
param Glossiness 0.6
)";

// The frame's composition, layers and parameters on the host, after global,
// parameter and sequence setup.
inline void SetUpBenchFrame(headless::HeadlessHost& host)
{
    std::istringstream text(benchFrameScene);
    const headless::Scene scene = headless::ParseScene(text, "");
    headless::SceneRunner(host, scene).Setup();
}
