#pragma once

#include "qvsdk/utils/vector_math.h"

// The rotation by x, then y, then z radians about the fixed axes: the product
// qz * qy * qx of the three axis rotations.
qvsdk::quat EulerQuaternion(float x, float y, float z);
