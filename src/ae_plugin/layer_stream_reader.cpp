/*
 * Reads one stream value through the host's stream suite. The result starts zeroed and is replaced
 * only when both the stream and its value are obtained.
 */
#include "layer_stream_reader.h"

LayerStreamReader::LayerStreamReader(AEGP_SuiteHandler& suites, AEGP_PluginID plugin,
                                     const A_Time& compTime)
    : suite(suites.Get<AEGP_StreamSuite7>()), plugin(plugin), time(compTime)
{
}

AEGP_StreamVal LayerStreamReader::Read(AEGP_LayerH layer, std::int32_t which) const
{
    AEGP_StreamVal result{};
    AEGP_StreamRefH stream = nullptr;
    if (suite.get_new_layer_stream(plugin, layer, which, &stream) != PF_Err_NONE || !stream)
        return result;
    AEGP_StreamValue value{};
    if (suite.get_new_stream_value(plugin, stream, AEGP_LTimeMode_CompTime, &time, false, &value) ==
        PF_Err_NONE) {
        result = value.val;
        suite.dispose_stream_value(&value);
    }
    // Reached whether or not the value was read, so an opened stream is always given back.
    suite.dispose_stream(stream);
    return result;
}
