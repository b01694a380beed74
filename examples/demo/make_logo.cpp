// Writes the demo's picture: a 200 x 100 RGB gradient, red rising to the right, green rising
// downwards, blue constant at 128, as a PNG file at the path given.
#include <cstdint>
#include <cstdio>

#include "tools/image_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_logo OUT.png\n");
        return 2;
    }
    png_picture picture;
    picture.width = 200;
    picture.height = 100;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.samples.push_back(uint8_t(x * 255 / (picture.width - 1)));
            picture.samples.push_back(uint8_t(y * 255 / (picture.height - 1)));
            picture.samples.push_back(128);
        }
    }
    std::vector<uint8_t> bytes = write_png(picture);
    std::FILE* out = bytes.empty() ? nullptr : std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "make_logo: %s cannot be written\n", argv[1]);
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}
