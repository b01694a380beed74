// Writes the demo's picture: a 200 x 100 RGB gradient, red rising to the right, green rising
// downwards, blue constant at 128, as a PNG file at the path given.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/command_line.h"
#include "tools/host_files.h"
#include "tools/image_writer.h"

namespace {

constexpr tool_text text = {
    "make_logo",
    "usage: make_logo OUT.png\n",
    "\n"
    "Writes the demo's picture to OUT.png: a 200 x 100 gradient, red rising to the right, green rising\n"
    "downwards, blue 128.\n"
    "\n"
    "  --help   prints this text\n",
};

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return tool_help(text);
        if (arg.starts_with("-") && arg.size() > 1) return tool_misuse(text, "unknown option " + std::string(arg));
        if (!output.empty()) return tool_misuse(text, "one picture at a time");
        output = argv[i];
    }
    if (output.empty()) return tool_misuse(text, "the picture's path is needed");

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
    if (bytes.empty() || !host_write_file(output, bytes)) {
        std::fprintf(stderr, "make_logo: %s cannot be written\n", output.c_str());
        return 1;
    }
    return 0;
}
