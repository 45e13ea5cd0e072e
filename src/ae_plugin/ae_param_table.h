#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_params.h"

// The effect's parameters in panel order: what parameter setup registers.
enum class AeParamKind {
    Control,
    Option,
    Float,
    Point3D,
    Angle,
    Check,
    Color,
    Layer,
    Folder,
    FolderEnd,
};

struct AeParamRow {
    std::uint32_t id;
    AeParamKind kind;
    const char* name;
    // Float: the valid range and the factor that gives the slider range.
    float minimum;
    float maximum;
    float sliderFactor;
    int precision;
    // Float and angle: the default; option: the default choice; check box and
    // folder: 1 for checked and for starting collapsed.
    float value;
    const char* choices;  // option choices separated by '|'
    // Colour and 3D point: the default; control: the size in x and y.
    float vector[4];
    AeParamFlags flags;
    bool label;  // check box: its own text is the parameter name
};

extern const AeParamRow aeParamTable[];
extern const std::size_t aeParamCount;

// The name of the parameter with this id; empty for an id not in the table.
const char* ParamName(std::uint32_t id);
// The default choice (1-based) of the option with this id; 0 for an id that is
// no option of the table.
std::int32_t DefaultChoice(std::uint32_t id);
// Multisampling choices 1 to 5 ("0|2|4|8|16") as a sample count; a choice out
// of that range counts as the nearest one.
unsigned MultisampleCount(std::int32_t choice);

// Registers every row through AeParams, in table order.
void RegisterParamTable(AeParams& params);
