/*
 * Compresses RGB rows into a JPEG held in memory, using libjpeg. A library error jumps back into
 * the encoding function, which returns an empty vector while the compressor's destructor frees
 * what was allocated.
 */
#include "jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports errors by calling error_exit, which must not return.
struct error_trap {
    // Must stay the first member: leave casts the manager's address back to the whole trap.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<error_trap*>(info->err)->jump, 1);
}

// The compressor and its memory buffer, released on every path.
struct compressor {
    jpeg_compress_struct info{};
    error_trap trap{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;

    ~compressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
        // The library allocates this buffer but leaves freeing it to the caller; null is fine
        // here.
        std::free(buffer);
    }
};

}  // namespace

std::vector<std::uint8_t> encode_jpeg(int width, int height, const std::uint8_t* rgb, int pitch, int quality)
{
    if (width <= 0 || height <= 0 || rgb == nullptr)
        return {};
    compressor c;
    c.info.err = jpeg_std_error(&c.trap.manager);
    c.trap.manager.error_exit = leave;
    // Set before the first library call that can fail, and after c exists, so returning from here
    // still runs its destructor.
    if (setjmp(c.trap.jump) != 0)
        return {};
    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = static_cast<JDIMENSION>(width);
    c.info.image_height = static_cast<JDIMENSION>(height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and reset the quality, so this call belongs
    // between the two.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        // The library advances next_scanline itself. With a pitch of 300, row 2 starts at byte
        // 600; widening before the multiplication avoids int overflow.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(c.info.next_scanline) * pitch);
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    // Finishing flushes the last data and sets the final buffer and size, so the copy has to come
    // after it.
    jpeg_finish_compress(&c.info);
    return std::vector<std::uint8_t>(c.buffer, c.buffer + c.size);
}
