#version 330

// A multisampled image resolved: each pixel the mean of its samples.
uniform sampler2DMS samplesSampler;
uniform int sampleCount;

layout(location = 0) out vec4 outColor;

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < sampleCount; ++i)
        sum += texelFetch(samplesSampler, pixel, i);
    outColor = sum * (1.0 / float(sampleCount));
}
