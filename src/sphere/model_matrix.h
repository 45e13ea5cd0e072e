#pragma once

#include "qvsdk/utils/vector_math.h"

// The sphere's model matrix, column vectors: scaled by the radius, then rotated,
// then moved to the position (whose w is ignored). The rotation is used as given,
// not normalised; a radius of 0 collapses the sphere onto its centre.
qvsdk::mat4 MakeModelMatrix(const qvsdk::vec4& position, const qvsdk::quat& rotation, float radius);
