#version 330

// One mip level drawn from the level above it, the only level the texture
// lets it read: sampled bilinearly at the new level's texel centres, which
// averages each 2 x 2 block where the size halves.
in vec2 textureCoords;

uniform sampler2D textureSampler;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = textureLod(textureSampler, textureCoords, 0.0);
}
