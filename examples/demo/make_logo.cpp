// Writes the demo's picture: a 200 x 100 RGB gradient, red rising to the right, green rising
// downwards, blue constant at 128, as a PNG file at the path given; or, with --mask, its transparency
// for masked drawing: an 8-bit BMP of the same size, clear rising to the right (x * 255 / 199).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/command_line.h"
#include "tools/host_files.h"
#include "tools/image_writer.h"

namespace {

// main checks all of its arguments before it writes anything. It then fills one of two pictures in
// memory, row by row, and hands the encoded bytes to host_write_file. Both pictures have the same
// size, so the mask covers the gradient pixel for pixel. A finished write returns 0 and a failed
// one 1; help and misuse return what their helpers give.
constexpr tool_text text = {
    "make_logo",
    "usage: make_logo [--mask] OUT\n",
    "\n"
    "Writes the demo's picture to OUT.png: a 200 x 100 gradient, red rising to the right, green rising\n"
    "downwards, blue 128.\n"
    "\n"
    "  --mask   writes the picture's transparency instead, an 8-bit BMP of the same size whose\n"
    "           value rises from 0 (opaque) on the left to 255 (clear) on the right\n"
    "  --help   prints this text\n",
};

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    bool mask = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return tool_help(text);
        if (arg == "--mask") {
            mask = true;
            continue;
        }
        // A lone "-" is not an option here and is taken as the output path.
        if (arg.starts_with("-") && arg.size() > 1) return tool_misuse(text, "unknown option " + std::string(arg));
        if (!output.empty()) return tool_misuse(text, "one picture at a time");
        output = argv[i];
    }
    if (output.empty()) return tool_misuse(text, "the picture's path is needed");

    if (mask) {
        bmp_picture transparency;
        transparency.width = 200;
        transparency.height = 100;
        transparency.bits = 8;
        // Entry i is grey level i, so a pixel's index and its brightness are the same number.
        for (int i = 0; i < 256; ++i) transparency.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
        for (int y = 0; y < transparency.height; ++y)
            for (int x = 0; x < transparency.width; ++x)
                transparency.pixels.push_back(uint8_t(x * 255 / (transparency.width - 1)));
        if (!host_write_file(output, write_bmp(transparency))) {
            std::fprintf(stderr, "make_logo: %s cannot be written\n", output.c_str());
            return 1;
        }
        return 0;
    }

    png_picture picture;
    picture.width = 200;
    picture.height = 100;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Dividing by width - 1 lets the last column reach full value: x = 199 gives 255,
            // where dividing by 200 would stop at 253. Green does the same over the rows, so y =
            // 99 gives 255.
            picture.samples.push_back(uint8_t(x * 255 / (picture.width - 1)));
            picture.samples.push_back(uint8_t(y * 255 / (picture.height - 1)));
            picture.samples.push_back(128);
        }
    }
    std::vector<uint8_t> bytes = write_png(picture);
    // An empty result counts as a failed encoding and is reported like a failed write, without
    // touching the output file.
    if (bytes.empty() || !host_write_file(output, bytes)) {
        std::fprintf(stderr, "make_logo: %s cannot be written\n", output.c_str());
        return 1;
    }
    return 0;
}
