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

#if OUTPUT_BPC != 32
// floor(value * full) for value clamped to 0..1 (NaN 0), in exact arithmetic:
// the product of a float and 65535 takes up to 40 bits, and rounded to a float
// it may reach the next whole number from below.
uint exact_level(float value, uint full)
{
    uint bits = as_uint(value);
    // 1 and above, infinity too, are full; negative values (sign bit) and NaN are 0.
    if (bits >= 0x3f800000u)
        return bits <= 0x7f800000u ? full : 0;
    if (bits < 0x37800000u)  // below 2^-16: the product is below 1
        return 0;
    // value = mantissa * 2^-shift, shift from 24 to 39
    ulong mantissa = (ulong)((bits & 0x7fffffu) | 0x800000u);
    return (uint)((mantissa * full) >> (150u - (bits >> 23)));
}

// The host's value of a channel: at 16 bits 1.0 becomes 32767, the host's full
// value, not 32768.
uint host_level(float value)
{
#if OUTPUT_BPC == 16
    return exact_level(value, 65535u) / 2;
#else
    return exact_level(value, 255u);
#endif
}
#endif

// Host rows need not be aligned to a channel, so pixels move as bytes.
void store_pixel(__global uchar* buffer, size_t offset, float4 argb)
{
#if OUTPUT_BPC == 32
    vstore16(as_uchar16(argb), 0, buffer + offset);
#else
    uint4 levels = (uint4)(host_level(argb.x), host_level(argb.y), host_level(argb.z), host_level(argb.w));
#if OUTPUT_BPC == 16
    vstore8(as_uchar8(convert_ushort4(levels)), 0, buffer + offset);
#else
    vstore4(convert_uchar4(levels), 0, buffer + offset);
#endif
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

// Whether premultiplied colour c at alpha a reaches level k: c >= root_k a, the
// root held as threshold + residual (output_levels.h). Near the root the first
// fma is exact, so the sign of the second decides; no quotient is rounded.
bool reaches_level(__global const float* thresholds, __global const float* residuals, uint k, float colour,
                   float alpha)
{
    float rest = fma(-thresholds[k], alpha, colour);
    return fma(-residuals[k], alpha, rest) >= 0.0f;
}

// The host level of the straight channel value colour / alpha (alpha > 0), from
// the table the host makes once per exponent (output_levels.h): thresholds and
// residuals, which together are the exact roots of the levels, and an index of
// the thresholds by a value's bits, so the exact power costs no pow per channel.
// Threshold 0 is set for an even integer exponent, whose power of a negative
// value is that of its magnitude; other negative values are level 0.
uint channel_level(__global const uint* table, float colour, float alpha)
{
    __global const float* thresholds = (__global const float*)(table + 4);
    __global const float* residuals = thresholds + LEVEL_COUNT + 1;
    __global const uint* index = table + 4 + 2 * LEVEL_COUNT + 1;
    // Special values are told by their bits: relaxed maths may take any float
    // comparison to exclude NaN and infinity.
    uint magnitude = as_uint(colour) & 0x7fffffffu;
    if (magnitude > 0x7f800000u || magnitude == 0)
        return 0;
    if ((as_uint(colour) >> 31) != 0) {
        if (thresholds[0] == 0.0f)
            return 0;
        colour = -colour;
    }
    if (magnitude == 0x7f800000u)
        return LEVEL_COUNT - 1;
    // A first guess from the rounded quotient, which may be off by a few ulps
    // (or infinite); its bits order like the values.
    uint guess = as_uint(colour / alpha);
    uint level = 0;
    int buckets = (int)table[2];
    if (buckets > 0) {
        int bucket = clamp((int)(guess >> table[0]) - (int)table[1], 0, buckets - 1);
        level = index[bucket];
    } else {
        for (uint step = LEVEL_COUNT / 2; step > 0; step >>= 1)
            level += as_uint(thresholds[level + step]) <= guess ? step : 0;
    }
    while (level + 1 < LEVEL_COUNT && reaches_level(thresholds, residuals, level + 1, colour, alpha))
        ++level;
    while (level > 0 && !reaches_level(thresholds, residuals, level, colour, alpha))
        --level;
    return level;
}

void store_levels(__global uchar* buffer, size_t offset, float alpha, uint3 rgb)
{
#if OUTPUT_BPC == 16
    ushort4 value = (ushort4)((ushort)host_level(alpha), convert_ushort3(rgb));
    vstore8(as_uchar8(value), 0, buffer + offset);
#else
    vstore4((uchar4)((uchar)host_level(alpha), convert_uchar3(rgb)), 0, buffer + offset);
#endif
}
#endif

// Premultiplied image to straight, gamma-corrected host pixels. At 8 and 16 bits a
// positive exponent is applied through `levels` (see channel_level), without
// dividing by alpha; the float depth, and any other exponent, divide and take pow.
__kernel void output(__read_only image2d_t image, __global uchar* buffer, uint rowBytes, float exponent,
                     __global const uint* levels)
{
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= get_image_width(image) || y >= get_image_height(image))
        return;

    float4 texel = read_imagef(image, pixelSampler, (int2)(x, y));
    float alpha = clamp(texel.w, 0.0f, 1.0f);
    size_t offset = pixel_offset(x, y, rowBytes);
#if OUTPUT_BPC != 32
    if (exponent > 0.0f) {
        float divisor = alpha > 0.0f ? alpha : 1.0f;
        uint3 rgbLevels = (uint3)(channel_level(levels, texel.x, divisor), channel_level(levels, texel.y, divisor),
                                  channel_level(levels, texel.z, divisor));
        store_levels(buffer, offset, alpha, rgbLevels);
        return;
    }
#endif
    float3 rgb = texel.xyz;
    if (alpha > 0.0f)
        rgb /= alpha;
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
