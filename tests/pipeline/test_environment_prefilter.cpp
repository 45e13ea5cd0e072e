// The prefiltered levels of an environment cube against a reference computed
// on the host in double precision from the same level 0.

#include <GL/glew.h>

#include <cmath>
#include <iostream>
#include <string>

#include "src/renderer/gl_handles.h"
#include "tests/pipeline/half_float.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/prefilter_reference.h"

namespace {

using EnvironmentPrefilter = PipelineTest;

// Small enough for a converged reference of every texel, large enough that
// the narrowest lobe spans more than a texel of level 0, as in the effect's cube.
constexpr int FaceSize = 128;

double Dot(const HostCube::direction& a, const HostCube::direction& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A sky that is hard to filter, in the range an 8-bit layer holds: a white
// sun with a sharp rim, a bright window with sharp corners, and a horizon where
// a blue sky meets a dark ground in one step.
HostCube::rgba Sky(const HostCube::direction& d)
{
    const HostCube::direction sun = {0.36, 0.48, 0.8};
    if (Dot(d, sun) > std::cos(0.1))
        return {1.0, 1.0, 0.95, 1.0};
    if (d[2] < -0.8 && std::fabs(d[0]) < 0.3 && d[1] > 0.05 && d[1] < 0.4)
        return {0.9, 0.85, 0.7, 1.0};
    if (d[1] < 0.0)
        return {0.05, 0.04, 0.03, 1.0};
    const double up = d[1];
    return {0.15 + 0.2 * (1.0 - up), 0.25 + 0.2 * (1.0 - up), 0.6, 1.0};
}

HostCube SkyCube()
{
    HostCube cube(FaceSize);
    for (int face = 0; face < 6; ++face) {
        for (int y = 0; y < FaceSize; ++y) {
            for (int x = 0; x < FaceSize; ++x) {
                HostCube::rgba value = Sky(cube.TexelDirection(face, x, y));
                for (double& c : value)
                    c = RoundToHalf(c);
                cube.Texel(face, x, y) = value;
            }
        }
    }
    return cube;
}

GlTextureHandle UploadCube(const HostCube& cube)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    GlTextureHandle texture(name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // From client memory, whatever buffer or row length another test left.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int face = 0; face < 6; ++face) {
        const std::vector<float> floats = cube.FaceFloats(face);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA16F, cube.Size(),
                     cube.Size(), 0, GL_RGBA, GL_FLOAT, floats.data());
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texture;
}

HostCube ReadLevel(GLuint texture, int level)
{
    HostCube cube(FaceSize >> level);
    std::vector<float> floats(static_cast<std::size_t>(cube.Size()) * cube.Size() * 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int face = 0; face < 6; ++face) {
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), level, GL_RGBA, GL_FLOAT,
                      floats.data());
        for (int y = 0; y < cube.Size(); ++y) {
            for (int x = 0; x < cube.Size(); ++x) {
                const float* t = floats.data() + (static_cast<std::size_t>(y) * cube.Size() + x) * 4;
                cube.Texel(face, x, y) = {t[0], t[1], t[2], t[3]};
            }
        }
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return cube;
}

// The RMS difference from the definition of the levels that 512 samples a
// texel made, each level from the one before (measured once on this sky and
// cube): the cascade blurs every level beyond its own lobe.
const double chainBounds[7] = {0, 0.000288, 0.00165, 0.00746, 0.0182, 0.0332, 0.0513};

TEST_F(EnvironmentPrefilter, LevelsAreCloseToTheirDefinition)
{
    Renderer& renderer = TheRenderer();
    const HostCube source = SkyCube();
    GlTextureHandle cube = UploadCube(source);
    renderer.GenerateIrradianceCubeMipmaps(cube.get(), {FaceSize, FaceSize}, GL_RGBA16F, false);

    // Samples a texel for a converged reference: enough that doubling them moves
    // no level's figure by a hundredth of its bound.
    const int referenceSamples[7] = {0, 8192, 4096, 4096, 16384, 16384, 16384};
    for (int level = 1; level <= 6; ++level) {
        const double roughness = std::pow(level / 6.0, 2.8);
        const HostCube reference =
            PrefilteredReference(source, FaceSize >> level, roughness, referenceSamples[level]);
        const double rms = RmsDifference(ReadLevel(cube.get(), level), reference);
        std::cout << "level " << level << ": " << rms << " from the definition, the 512-sample chain "
                  << chainBounds[level] << "\n";
        EXPECT_LE(rms, chainBounds[level]) << "level " << level;
    }
}

}  // namespace
