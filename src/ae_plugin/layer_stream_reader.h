#pragma once

#include <cstdint>

#include "aegp_suite_handler.h"

// Reads layer streams (a camera's zoom, a light's colour...) at one
// composition time, after expressions. A stream the host cannot give reads as
// zero.
class LayerStreamReader {
public:
    LayerStreamReader(AEGP_SuiteHandler& suites, AEGP_PluginID plugin, const A_Time& compTime);

    AEGP_StreamVal Read(AEGP_LayerH layer, std::int32_t which) const;
    double ReadNumber(AEGP_LayerH layer, std::int32_t which) const { return Read(layer, which).one_d; }

private:
    const AEGP_StreamSuite7& suite;
    AEGP_PluginID plugin;
    A_Time time;
};
