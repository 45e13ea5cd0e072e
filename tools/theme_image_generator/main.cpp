// Writes every picture of the default theme as <output folder>/<name>.png.

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "pictures.h"
#include "png_writer.h"

// Returns 2 for wrong usage and 1 for a failure. The first failure ends the run, and pictures
// already written stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: theme_image_generator <output folder>\n");
        return 2;
    }
    try {
        for (int i = 0; i < theme_picture_count; ++i) {
            const picture& p = theme_pictures[i];
            canvas painting(p.width, p.height);
            // A checkbox of height 28 with 2 frames gives 14, so its frames are painted at top 0
            // and 14.
            const int frame_height = p.height / p.frames;
            for (int frame = 0; frame < p.frames; ++frame)
                p.paint(painting, frame, static_cast<float>(frame * frame_height));

            const std::string path = std::string(argv[1]) + "/" + p.name + ".png";
            const auto bytes = encode_png(p.width, p.height, painting.rgba8());
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // A file that could not be opened is caught here too, since writing to it leaves the
            // stream failed. The folder must already exist, as opening a file creates none.
            if (!file) {
                std::fprintf(stderr, "theme_image_generator: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "theme_image_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
