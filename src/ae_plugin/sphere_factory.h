#pragma once

#include <memory>

class Sphere;

// Makes the scene object with its render thread, warmed up at the effect's
// default multisampling and measuring the stages of every frame when asked;
// raises what the render thread raises when the renderer cannot be built.
std::unique_ptr<Sphere> CreateSphere(bool measureStages);
