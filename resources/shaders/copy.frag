#version 330

in vec2 textureCoords;

uniform sampler2D textureSampler;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = texture(textureSampler, textureCoords);
}
