#pragma once

#include <cstdint>

#include "src/renderer/render_records.h"

class RendererThread;

// Where the work of a frame is reported, on the host thread that renders. The
// plug-in reports the platform's timing lines (the debugger output on Windows,
// nowhere on macOS); a test build of the plug-in may define these functions
// itself and report everything.

// "Input Render", "Render" or "Full Render".
void ReportRenderTime(const char* step, double milliseconds);
// A map layer uploaded (and converted) anew.
void ReportLayerLoad(std::uint32_t layerParam, double milliseconds);
// The sample count and the multisample count of a frame about to be drawn.
void ReportFrameStart(unsigned samples, unsigned multisamples);
// One motion-blur sample about to be drawn: the input record's time, the
// weight of its pass in the running average, its camera and settings.
void ReportSample(std::int32_t time, float weight, const render_properties& camera,
                  const sphere_properties& properties);
// After a command that loads or releases map textures (a frame, deleting an
// instance's record, global setdown before the renderer goes): the renderer
// that holds them. Only a test build asks it anything.
void ReportTexturesHeld(RendererThread& renderer);
