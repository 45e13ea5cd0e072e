// Moves pixels between the host's buffers and GPU images. Built once per host
// bit depth with OUTPUT_BPC set to 32, 16 or 8 (any other value means 8).
// A host pixel holds its channels in the order alpha, red, green, blue.

#if OUTPUT_BPC == 32
#define PIXEL_BYTES 16
#elif OUTPUT_BPC == 16
#define PIXEL_BYTES 8
#else
#define PIXEL_BYTES 4
#endif

__constant sampler_t pixelSampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

// In size_t: with padded rows the offset of a tall frame passes 4 GiB, where
// 32-bit arithmetic would wrap onto the first rows.
size_t pixel_offset(int x, int y, uint rowBytes)
{
    return (size_t)y * rowBytes + (size_t)x * PIXEL_BYTES;
}

// Host rows need not be aligned to a channel, so pixels move as bytes.
void store_pixel(__global uchar* buffer, size_t offset, float4 argb)
{
#if OUTPUT_BPC == 32
    vstore16(as_uchar16(argb), 0, buffer + offset);
#elif OUTPUT_BPC == 16
    // 1.0 becomes 32767, the host's full value, not 32768.
    ushort4 value = convert_ushort4_sat(argb * 65535.0f) / (ushort4)(2);
    vstore8(as_uchar8(value), 0, buffer + offset);
#else
    vstore4(convert_uchar4_sat(argb * 255.0f), 0, buffer + offset);
#endif
}

float4 load_pixel(__global const uchar* buffer, size_t offset)
{
#if OUTPUT_BPC == 32
    return as_float4(vload16(0, buffer + offset));
#elif OUTPUT_BPC == 16
    return convert_float4(as_ushort4(vload8(0, buffer + offset))) / 32767.0f;
#else
    return convert_float4(vload4(0, buffer + offset)) / 255.0f;
#endif
}

// Premultiplied image to straight, gamma-corrected host pixels.
__kernel void output(__read_only image2d_t image, __global uchar* buffer, uint rowBytes, float exponent)
{
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= get_image_width(image) || y >= get_image_height(image))
        return;

    float4 texel = read_imagef(image, pixelSampler, (int2)(x, y));
    float alpha = clamp(texel.w, 0.0f, 1.0f);
    float3 rgb = texel.xyz;
    if (alpha > 0.0f)
        rgb /= alpha;
    rgb = pow(rgb, (float3)(exponent));

    store_pixel(buffer, pixel_offset(x, y, rowBytes), (float4)(alpha, rgb));
}

// Host pixels to an RGBA image, unchanged apart from the scale to 0..1.
__kernel void input(__write_only image2d_t image, __global const uchar* buffer, uint rowBytes)
{
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= get_image_width(image) || y >= get_image_height(image))
        return;

    float4 argb = load_pixel(buffer, pixel_offset(x, y, rowBytes));
    write_imagef(image, (int2)(x, y), argb.yzwx);
}
