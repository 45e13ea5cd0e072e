/*
 * Builds PNG image strips in memory for theme images and prints recorded events in readable form
 * when a comparison fails.
 */
#include <ostream>

#include "png_writer.h"
#include "widget_test_support.h"

namespace qvsdk::ui::testing {

image_stream strip_maker::make(int width, int frame_height, std::uint32_t frames, float scale)
{
    const int height = frame_height * static_cast<int>(frames);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto frame = static_cast<std::uint8_t>(frame_height > 0 ? y / frame_height : 0);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Tells the frames apart by red alone: 0, 30, 60 and so on. The value wraps at 256, so
            // frame 9 gives 14, and it first repeats at frame 128.
            pixel[0] = static_cast<std::uint8_t>(frame * 30);
            pixel[1] = 128;
            pixel[2] = 255;
            pixel[3] = 255;
        }
    }
    // The returned stream only points into the stored file. A deque doesn't move its elements when
    // it grows at the end, so earlier streams stay valid.
    files.push_back(encode_png(width, height, rgba));
    const std::vector<std::uint8_t>& file = files.back();
    return image_stream{file.data(), file.size(), frames, scale};
}

std::ostream& operator<<(std::ostream& out, const fired& f)
{
    return out << event_type_name(f.type) << " state " << static_cast<int>(f.state) << " agent "
               << static_cast<int>(f.agent) << " value " << f.value;
}

}  // namespace qvsdk::ui::testing
