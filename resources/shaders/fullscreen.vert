#version 330

// Shared by every full-screen pass: the unit quad (0..1) is stretched over the
// viewport and its corner doubles as the texture coordinate.
layout(location = 0) in vec4 inPosition;

out vec2 textureCoords;

void main()
{
    textureCoords = inPosition.xy;
    gl_Position = vec4(inPosition.xy * 2.0 - 1.0, 0.0, 1.0);
}
