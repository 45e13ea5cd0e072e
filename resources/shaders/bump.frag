#version 410 core

// Height map to tangent-space normal map through a Sobel filter.
in vec2 textureCoords;

uniform sampler2D textureSampler;
uniform vec2 pixelSize;
uniform vec2 scaleFactor;  // per axis: the two downsample factors differ

layout(location = 0) out vec4 outColor;

float heightAt(vec2 step)
{
    // Level 0 only: the output has the source's size, so neighbours are exact texels.
    vec4 texel = textureLod(textureSampler, textureCoords + step * pixelSize, 0.0);
    return dot(texel, vec4(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0));
}

void main()
{
    float tl = heightAt(vec2(-1.0, -1.0));
    float t = heightAt(vec2(0.0, -1.0));
    float tr = heightAt(vec2(1.0, -1.0));
    float l = heightAt(vec2(-1.0, 0.0));
    float r = heightAt(vec2(1.0, 0.0));
    float bl = heightAt(vec2(-1.0, 1.0));
    float b = heightAt(vec2(0.0, 1.0));
    float br = heightAt(vec2(1.0, 1.0));

    float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    float gy = (bl + 2.0 * b + br) - (tl + 2.0 * t + tr);

    vec3 n = normalize(vec3(-gx * scaleFactor.x, -gy * scaleFactor.y, 0.5));
    outColor = vec4((n + 1.0) * 0.5, 1.0);
}
