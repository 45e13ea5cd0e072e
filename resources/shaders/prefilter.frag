#version 410 core

// One prefiltered level of the environment cube: GGX-weighted average of the
// level above, assuming the view direction equals the normal.
in vec2 textureCoords;

uniform samplerCube textureSampler;
uniform sampler2D samplesSampler;
uniform vec3 initialCoord;
uniform vec3 coordIncX;
uniform vec3 coordIncY;
uniform float sampleLod;
uniform uint numSamples;
uniform uint roughnessLayer;

layout(location = 0) out vec4 outColor;

void main()
{
    vec3 N = normalize(initialCoord + textureCoords.x * coordIncX + textureCoords.y * coordIncY);
    vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 X = normalize(cross(up, N));
    vec3 Y = cross(N, X);

    vec4 sum = vec4(0.0);
    float weight = 0.0;
    for (uint i = 0u; i < numSamples; ++i) {
        vec3 P = texelFetch(samplesSampler, ivec2(int(i), int(roughnessLayer)), 0).xyz;
        vec3 H = X * P.x + Y * P.y + N * P.z;
        vec3 L = reflect(-N, H);
        float ndotl = dot(N, L);
        if (ndotl > 0.0) {
            sum += textureLod(textureSampler, L, sampleLod) * ndotl;
            weight += ndotl;
        }
    }

    outColor = sum / weight;
}
