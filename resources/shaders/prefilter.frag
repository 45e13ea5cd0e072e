#version 410 core

// One prefiltered level of the environment cube: GGX-weighted average of the
// source cube, assuming the view direction equals the normal. The samples are
// the same for every texel; each reads the source level that matches its
// share of the lobe, so that few of them give a smooth average.
in vec2 textureCoords;

// MaxPrefilterSamples of the renderer, which never draws a level with more.
const int maxSamples = 128;

// The cube's level 0 with its own chain of box-filtered levels.
uniform samplerCube textureSampler;
uniform vec3 initialCoord;
uniform vec3 coordIncX;
uniform vec3 coordIncY;
uniform int numSamples;
// Light direction in the frame of the normal (x, y; z is the positive rest of
// a unit vector), weight (z; they add up to 1), source level (w).
uniform vec4 samples[maxSamples];

layout(location = 0) out vec4 outColor;

void main()
{
    vec3 N = normalize(initialCoord + textureCoords.x * coordIncX + textureCoords.y * coordIncY);
    vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 X = normalize(cross(up, N));
    vec3 Y = cross(N, X);

    vec4 sum = vec4(0.0);
    for (int i = 0; i < numSamples; ++i) {
        vec4 s = samples[i];
        vec3 L = X * s.x + Y * s.y + N * sqrt(max(0.0, 1.0 - s.x * s.x - s.y * s.y));
        sum += textureLod(textureSampler, L, s.w) * s.z;
    }
    outColor = sum;
}
