#include "src/sphere/model_matrix.h"

qvsdk::mat4 MakeModelMatrix(const qvsdk::vec4& position, const qvsdk::quat& rotation, float radius)
{
    // T x R x S: the scale multiplies the rotation's upper 3 x 3 (the bottom row
    // stays exactly 0 0 0 1), the translation fills the fourth column.
    qvsdk::mat4 m = qvsdk::to_mat4(rotation);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            m[4 * column + row] *= radius;
    }
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    m[15] = 1.0f;
    return m;
}
