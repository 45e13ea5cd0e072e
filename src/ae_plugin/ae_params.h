#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ae_data.h"
#include "qvsdk/utils/vector_math.h"

enum class AeParamFlags {
    None = 0,
    // Keeps the parameter out of the host's have-inputs-changed test.
    IgnoreInputsChanged = 1,
};

// Registers the effect's parameters with the host by fixed id and reads their
// values back by id. Host parameter indices exist only in here.
//
// Made on the stack for one host call. The id tables are process-wide and
// filled once, by the one parameter setup of a plug-in load; every later call
// of any thread only reads them.
class AeParams {
public:
    explicit AeParams(AeData* data);

    void AddButton(std::uint32_t id, const char* name, const char* label, AeParamFlags flags);
    void AddLayer(std::uint32_t id, const char* name, AeParamFlags flags);
    void AddMask(std::uint32_t id, const char* name, AeParamFlags flags);
    // The slider runs from minimum (times sliderFactor when negative) to
    // maximum times sliderFactor.
    void AddFloat(std::uint32_t id, const char* name, float minimum, float maximum,
                  float defaultValue, int precision, float sliderFactor, bool percent,
                  AeParamFlags flags);
    void AddPoint(std::uint32_t id, const char* name, qvsdk::_vec2<float> defaultValue,
                  AeParamFlags flags);
    void AddPoint3D(std::uint32_t id, const char* name, const qvsdk::vec4& defaultValue,
                    AeParamFlags flags);
    // options: the choices separated by '|'; defaultChoice is 1-based.
    void AddOption(std::uint32_t id, const char* name, const char* options, int defaultChoice,
                   AeParamFlags flags);
    void AddAngle(std::uint32_t id, const char* name, float defaultDegrees, AeParamFlags flags);
    void AddCheck(std::uint32_t id, const char* name, bool defaultValue, bool label, bool supervise,
                  AeParamFlags flags);
    void AddColor(std::uint32_t id, const char* name, const qvsdk::vec4& defaultValue,
                  AeParamFlags flags);
    void AddFolder(std::uint32_t id, const char* name, bool startCollapsed);
    void AddFolderEnd(std::uint32_t id, const char* name);
    // A control the effect draws itself in the Effect Controls panel.
    void AddControl(std::uint32_t id, const char* name, qvsdk::_vec2<int> size, bool flag,
                    AeParamFlags flags);
    void AddData(std::uint32_t id, const char* name, PF_Handle defaultData, AeParamFlags flags);
    void AddDataControl(std::uint32_t id, const char* name, qvsdk::_vec2<int> size, bool flag,
                        PF_Handle defaultData, AeParamFlags flags);

    // Values at the input record's current time, time step and time scale.
    float ReadFloat(std::uint32_t id);
    std::int32_t ReadInt(std::uint32_t id);
    float ReadAngle(std::uint32_t id);  // radians
    std::int32_t ReadOption(std::uint32_t id);  // 1-based
    bool ReadCheck(std::uint32_t id);
    qvsdk::vec4 ReadColor(std::uint32_t id);  // 0 to 1
    qvsdk::vec4 ReadPoint3D(std::uint32_t id);
    // x scaled by the composition's pixel aspect ratio.
    qvsdk::_vec2<float> ReadPoint(std::uint32_t id);
    std::uint32_t ReadMask(std::uint32_t id);

    // The host's index of a registered parameter.
    static std::int32_t HostIndex(std::uint32_t id);

    // Parameter id -> host index (0: not registered).
    static std::vector<std::uint32_t> indices;
    // Host index -> parameter id.
    static std::vector<std::uint32_t> reverseIndices;
    // Option lists and button labels the host keeps the addresses of; never
    // reallocated, so those addresses stay valid for the life of the plug-in.
    static std::vector<std::string> paramOptions;

private:
    PF_ParamDef NewDef(PF_ParamType type, const char* name) const;
    void AddParamDef(PF_ParamDef& def, std::uint32_t pid, AeParamFlags flags);
    void RegisterCustomUI();
    const char* KeepOption(const char* text);
    float CompPixelAspect();

    AeData* data;
    float pixelAspect = 1.0f;
    bool pixelAspectFetched = false;
};
