#pragma once

#include <cstdint>

#include "ae_records.h"

// One host call as every operation sees it; built on the stack of
// AePlugin::AeCommand.
struct AeData {
    PF_InData* inData;
    PF_OutData* outData;
    PF_ParamDef** params;
    void* extra;  // the command's extra record
    // A host error code an operation wants returned; starts at 0.
    std::int32_t error;
};
