/*
 * Inflates the built-in sphere mesh and checks that it is what the shading expects: a unit sphere
 * with outward winding, normals, tangents and texture coordinates that agree with one another. The
 * fixture inflates the mesh once, and its tests only read it. The remaining tests work on the
 * compressed streams directly, feeding InflateMeshStream small streams made here, both good and
 * faulty.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "qvsdk/utils/qv_exception.h"
#include "resources/mesh/sphere_mesh_data.h"
#include "src/sphere/sphere_mesh.h"

namespace {

// Doubles, so that the arithmetic of the checks adds next to nothing to the rounding already in
// the float mesh data.
struct vec3 {
    double x, y, z;
};

vec3 xyz(const qvsdk::vec4& v) { return {v.x, v.y, v.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator*(vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(vec3 a) { return std::sqrt(dot(a, a)); }
vec3 cross(vec3 a, vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr double pi = 3.14159265358979323846;
// Allows for float rounding in lengths and dot products of unit vectors.
constexpr double tolerance = 2e-6;

// Compares the squared distance, so the limit is 1e-6 from the axis.
bool onYAxis(vec3 p) { return p.x * p.x + p.z * p.z < 1e-12; }

// The spherical mapping of the shading program.
double longitude(vec3 p) { return -std::atan2(-p.x, -p.z) / (2 * pi) + 0.5; }
// Runs from 0 at y = -1 through 0.5 at the equator to 1 at y = 1. Dividing by the distance from
// the axis is left to atan2, which also handles the poles, where that distance is 0.
double latitude(vec3 p) { return std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)) / pi + 0.5; }

std::vector<unsigned char> inflateWhole(const unsigned char* stream, std::size_t size,
                                        std::size_t room)
{
    std::vector<unsigned char> out(room);
    // Goes in as the capacity and comes back as the number of bytes written. A stream that needs
    // more than the capacity makes uncompress fail instead of overrunning the buffer.
    uLongf outSize = static_cast<uLongf>(room);
    EXPECT_EQ(uncompress(out.data(), &outSize, stream, static_cast<uLong>(size)), Z_OK);
    out.resize(outSize);
    return out;
}

class SphereMeshTest : public testing::Test {
protected:
    static void SetUpTestSuite() { mesh = new SphereMesh(InflateSphereMesh()); }
    static void TearDownTestSuite()
    {
        delete mesh;
        mesh = nullptr;
    }

    // The triangle k as its index list names it.
    static std::array<const model_vertex*, 3> triangle(std::size_t k)
    {
        return {&mesh->vertices[mesh->indices[3 * k]], &mesh->vertices[mesh->indices[3 * k + 1]],
                &mesh->vertices[mesh->indices[3 * k + 2]]};
    }

    static SphereMesh* mesh;
};

SphereMesh* SphereMeshTest::mesh = nullptr;

// For 96,000 vertices and as many indices, the counts come to 64 bytes per vertex and 4 per index.
TEST(SphereMeshStreams, InflateToExactlyTheRecordedByteCounts)
{
    // Room to spare, so a stream that is too long would show its real length.
    EXPECT_EQ(inflateWhole(sphere_mesh_vertices, sphere_mesh_vertices_size, 7000000).size(), 6144000u);
    EXPECT_EQ(inflateWhole(sphere_mesh_indices, sphere_mesh_indices_size, 500000).size(), 384000u);
}

TEST_F(SphereMeshTest, EachTriangleIndexesItsOwnThreeVertices)
{
    // Sizes are checked fatally first, because the loop reads up to index 3 * 31,999 + 2 = 95,999.
    ASSERT_EQ(mesh->vertices.size(), 96000u);
    ASSERT_EQ(mesh->indices.size(), 96000u);
    // Triangle k names 3k, 3k+1 and 3k+2 in some order, which also makes the
    // whole list a permutation of 0 to 95,999.
    for (std::size_t k = 0; k < 32000; ++k) {
        std::array<unsigned, 3> named = {mesh->indices[3 * k], mesh->indices[3 * k + 1],
                                         mesh->indices[3 * k + 2]};
        // Sorting ignores the order within a triangle, which carries the winding and is tested
        // separately: 3, 5, 4 passes for triangle 1.
        std::sort(named.begin(), named.end());
        const unsigned first = static_cast<unsigned>(3 * k);
        ASSERT_EQ(named, (std::array<unsigned, 3>{first, first + 1, first + 2})) << "triangle " << k;
    }
}

TEST_F(SphereMeshTest, TrianglesAreCounterClockwiseSeenFromOutside)
{
    for (std::size_t k = 0; k < 32000; ++k) {
        const auto t = triangle(k);
        const vec3 a = xyz(t[0]->position), b = xyz(t[1]->position), c = xyz(t[2]->position);
        // The cross product points towards the side from which a, b, c run counter-clockwise. The
        // sum a + b + c points from the sphere's centre at the origin through the triangle, so a
        // positive dot product means the front faces outwards.
        const vec3 facing = cross(b - a, c - a);
        ASSERT_GT(length(facing), 1e-6) << "triangle " << k << " is degenerate";
        ASSERT_GT(dot(facing, a + b + c), 0.0) << "triangle " << k;
    }
}

TEST_F(SphereMeshTest, PositionsAreTheGeodesicSphereOfRadiusOne)
{
    // Exact floats on purpose: the count below comes out only if triangles that meet at a point
    // store identical coordinates. A difference in the last bit would count as another point.
    std::vector<std::tuple<float, float, float>> distinct;
    distinct.reserve(mesh->vertices.size());
    for (const model_vertex& v : mesh->vertices) {
        ASSERT_NEAR(length(xyz(v.position)), 1.0, tolerance);
        ASSERT_EQ(v.position.w, 0.0f);
        distinct.emplace_back(v.position.x, v.position.y, v.position.z);
    }
    // std::unique removes only adjacent duplicates and the binary search below needs order, so the
    // sort comes first.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // 20 faces of 40 x 40 triangles share 10 * 40 * 40 + 2 points.
    EXPECT_EQ(distinct.size(), 16002u);

    const auto has = [&](float x, float y, float z) {
        return std::binary_search(distinct.begin(), distinct.end(), std::make_tuple(x, y, z));
    };
    EXPECT_TRUE(has(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(has(0.0f, 0.0f, -1.0f));
}

TEST_F(SphereMeshTest, NormalsAreThePositions)
{
    for (const model_vertex& v : mesh->vertices) {
        // On a unit sphere around the origin the outward normal equals the position, so the stored
        // values must match exactly.
        ASSERT_EQ(v.normal.x, v.position.x);
        ASSERT_EQ(v.normal.y, v.position.y);
        ASSERT_EQ(v.normal.z, v.position.z);
        ASSERT_EQ(v.normal.w, 0.0f);
    }
}

TEST_F(SphereMeshTest, TangentsAreUnitAtRightAnglesWithExactHandedness)
{
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        const model_vertex& v = mesh->vertices[i];
        const vec3 t = xyz(v.tangent);
        ASSERT_NEAR(length(t), 1.0, tolerance) << "vertex " << i;
        ASSERT_NEAR(dot(t, xyz(v.normal)), 0.0, tolerance) << "vertex " << i;
        ASSERT_TRUE(v.tangent.w == 1.0f || v.tangent.w == -1.0f) << "vertex " << i << ": " << v.tangent.w;
    }
}

TEST_F(SphereMeshTest, TangentsRunAroundTheYAxis)
{
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        const vec3 p = xyz(mesh->vertices[i].position);
        // The horizontal direction around the y axis in which u grows; at (1, 0, 0) it is (0, 0,
        // 1). Its length is the distance from the axis. The limit of 0.999 allows about 2.6
        // degrees.
        const vec3 around = {-p.z, 0.0, p.x};
        if (length(around) < 0.05)
            continue;  // near the axis the direction turns quickly
        EXPECT_GT(dot(xyz(mesh->vertices[i].tangent), around * (1 / length(around))), 0.999) << "vertex " << i;
    }
}

TEST_F(SphereMeshTest, TextureCoordinatesFollowTheSphericalMapping)
{
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        const model_vertex& v = mesh->vertices[i];
        const vec3 p = xyz(v.position);
        ASSERT_NEAR(v.texCoords.y, latitude(p), 1e-5) << "vertex " << i;
        // Seam triangles carry u past 1 rather than jumping back to 0.
        ASSERT_GE(v.texCoords.x, 0.0f);
        ASSERT_LT(v.texCoords.x, 1.5f);
        if (onYAxis(p))
            continue;  // no longitude on the axis
        // Folds the difference into -0.5..0.5 so that whole turns drop out: u = 1.02 against a
        // longitude of 0.02 gives 1 + 2.5 = 3.5, then 0.5, then 0. Adding 2.5 keeps the fmod
        // argument positive.
        const double u = std::fmod(v.texCoords.x - longitude(p) + 2.5, 1.0) - 0.5;
        ASSERT_NEAR(u, 0.0, 1e-5) << "vertex " << i;
    }
}

// Handedness as texture-space tangent frames define it: the bitangent cross(n, t)
// times w must point the way v grows across the triangle, the tangent the way u
// grows. Checked on every triangle off the y axis, seam included.
TEST_F(SphereMeshTest, TangentFramesAgreeWithTextureCoordinates)
{
    for (std::size_t k = 0; k < 32000; ++k) {
        const auto t = triangle(k);
        const vec3 p0 = xyz(t[0]->position);
        const vec3 e1 = xyz(t[1]->position) - p0, e2 = xyz(t[2]->position) - p0;
        if (onYAxis(p0) || onYAxis(p0 + e1) || onYAxis(p0 + e2))
            continue;
        const double du1 = t[1]->texCoords.x - t[0]->texCoords.x, dv1 = t[1]->texCoords.y - t[0]->texCoords.y;
        const double du2 = t[2]->texCoords.x - t[0]->texCoords.x, dv2 = t[2]->texCoords.y - t[0]->texCoords.y;
        // Twice the signed area of the triangle in texture space. It is the divisor below, so a
        // triangle with collapsed texture coordinates has to fail first.
        const double r = du1 * dv2 - du2 * dv1;
        ASSERT_NE(r, 0.0) << "triangle " << k;
        // Solves e1 = du1 * U + dv1 * V and e2 = du2 * U + dv2 * V for the directions U and V.
        // This works across the seam because u runs on past 1 there; a jump back to 0 would make a
        // difference close to -1 and spoil both directions.
        const vec3 alongU = (e1 * dv2 - e2 * dv1) * (1 / r);
        const vec3 alongV = (e2 * du1 - e1 * du2) * (1 / r);
        for (const model_vertex* v : t) {
            const vec3 tangent = xyz(v->tangent);
            const vec3 bitangent = cross(xyz(v->normal), tangent) * v->tangent.w;
            ASSERT_GT(dot(tangent, alongU), 0.0) << "triangle " << k;
            ASSERT_GT(dot(bitangent, alongV), 0.0) << "triangle " << k;
        }
    }
}

std::vector<unsigned char> compressed(const std::vector<unsigned char>& data)
{
    // The worst-case size; compress2 then replaces it with the real one, to which the buffer is
    // cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

TEST(InflateMeshStream, FillsTheBufferFromAStreamOfItsOwnLength)
{
    const std::vector<unsigned char> data(1000, 7);
    std::vector<unsigned char> stream = compressed(data);
    stream.resize(stream.size() + 16, 0xEE);  // bytes past the stream are not read as part of it
    std::vector<unsigned char> out(data.size());
    InflateMeshStream(stream.data(), stream.size(), out.data(), out.size());
    EXPECT_EQ(out, data);
}

TEST(InflateMeshStream, RejectsAStreamThatInflatesShort)
{
    // This stream is intact, so zlib reports success, and only comparing the inflated length with
    // the buffer size can reject it.
    const std::vector<unsigned char> stream = compressed(std::vector<unsigned char>(999, 7));
    std::vector<unsigned char> out(1000);
    EXPECT_THROW(InflateMeshStream(stream.data(), stream.size(), out.data(), out.size()), qv_exception);
}

// A stream too long for the buffer or cut short is a build fault: an assertion
// where the build has them, an exception in any case.
#if defined(QV_NO_ASSERTS)
#define EXPECT_INFLATE_FAILURE(call) EXPECT_THROW(call, qv_exception)
#else
// EXPECT_DEATH runs the call in a child process and searches its error output for this text, so
// the asserted expression must keep this wording.
#define EXPECT_INFLATE_FAILURE(call) EXPECT_DEATH(call, "uncompressRet == Z_OK")
#endif

TEST(InflateMeshStreamDeathTest, RejectsAStreamTooLongForTheBuffer)
{
    const std::vector<unsigned char> stream = compressed(std::vector<unsigned char>(1001, 7));
    std::vector<unsigned char> out(1000);
    EXPECT_INFLATE_FAILURE(InflateMeshStream(stream.data(), stream.size(), out.data(), out.size()));
}

TEST(InflateMeshStreamDeathTest, RejectsATruncatedStream)
{
    std::vector<unsigned char> data(1000);
    // Varied values that repeat only after 251 bytes and fit in one byte; i = 7 gives 259 % 251 =
    // 8. Half of the resulting stream cannot yield the full data.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 37 % 251);
    const std::vector<unsigned char> stream = compressed(data);
    std::vector<unsigned char> out(data.size());
    EXPECT_INFLATE_FAILURE(InflateMeshStream(stream.data(), stream.size() / 2, out.data(), out.size()));
}

}  // namespace
