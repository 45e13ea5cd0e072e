#version 410 core

in vec2 textureCoords;

uniform samplerCube textureSampler;
uniform vec3 initialCoord;
uniform vec3 coordIncX;
uniform vec3 coordIncY;
uniform float sampleLod;

layout(location = 0) out vec4 outColor;

void main()
{
    vec3 direction = initialCoord + textureCoords.x * coordIncX + textureCoords.y * coordIncY;
    outColor = textureLod(textureSampler, direction, sampleLod);
}
