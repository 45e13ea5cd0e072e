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

#if OUTPUT_BPC != 32
#if OUTPUT_BPC == 16
#define LEVEL_COUNT 32768
#else
#define LEVEL_COUNT 256
#endif

// The host level of a straight channel value, from the table the host makes
// once per exponent (output_levels.h): thresholds, the smallest value reaching
// each level, and an index of them by the value's bits, so the exact power costs
// no pow per channel. Threshold 0 is set for an even integer exponent, whose
// power of a negative value is that of its magnitude; other negative values are
// level 0.
uint channel_level(__global const uint* table, float value)
{
    // NaN of either sign is level 0. Told by its bits: relaxed maths may take
    // any float comparison to exclude NaN.
    if ((as_uint(value) & 0x7fffffffu) > 0x7f800000u)
        return 0;
    __global const float* thresholds = (__global const float*)(table + 4);
    if (value < 0.0f && thresholds[0] != 0.0f)
        value = -value;
    uint level = 0;
    int buckets = (int)table[2];
    if (buckets > 0) {
        // One threshold at most lies in a bucket; the last, infinity, is never passed.
        int bucket = clamp((as_int(value) >> table[0]) - (int)table[1], 0, buckets - 1);
        level = table[4 + LEVEL_COUNT + 1 + bucket];
        level += thresholds[level + 1] <= value ? 1 : 0;
    } else {
        for (uint step = LEVEL_COUNT / 2; step > 0; step >>= 1)
            level += thresholds[level + step] <= value ? step : 0;
    }
    return level;
}

void store_levels(__global uchar* buffer, size_t offset, float alpha, uint3 rgb)
{
#if OUTPUT_BPC == 16
    ushort4 value = (ushort4)(convert_ushort_sat(alpha * 65535.0f) / (ushort)2, convert_ushort3(rgb));
    vstore8(as_uchar8(value), 0, buffer + offset);
#else
    vstore4((uchar4)(convert_uchar_sat(alpha * 255.0f), convert_uchar3(rgb)), 0, buffer + offset);
#endif
}
#endif

// Premultiplied image to straight, gamma-corrected host pixels. At 8 and 16 bits a
// positive exponent is applied through `levels` (see channel_level); the float
// depth, and any other exponent, take pow.
__kernel void output(__read_only image2d_t image, __global uchar* buffer, uint rowBytes, float exponent,
                     __global const uint* levels)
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
    size_t offset = pixel_offset(x, y, rowBytes);
#if OUTPUT_BPC != 32
    if (exponent > 0.0f) {
        uint3 rgbLevels = (uint3)(channel_level(levels, rgb.x), channel_level(levels, rgb.y),
                                  channel_level(levels, rgb.z));
        store_levels(buffer, offset, alpha, rgbLevels);
        return;
    }
#endif
    rgb = pow(rgb, (float3)(exponent));
    store_pixel(buffer, offset, (float4)(alpha, rgb));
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
