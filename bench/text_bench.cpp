// Drawing a 40-character line of Japanese text with text_draw_string, its glyphs rendered (four times
// their size, reduced) or copied from the glyph cache, against FreeType's own grey rendering of the
// same glyphs at their size, at sizes 20 and 32; and the start-up build of one font's cache file.
// Prints ours over FreeType's time per size (below 1: ours is faster). "uncached" draws without the
// glyph cache with the font's rendered bitmaps kept from earlier lines; "uncached_cold" opens the
// font afresh for every line.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "graphics/page/page.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_render.h"
#include "min_time_reporter.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "platform/os_font.h"
#include "platform/os_store.h"

namespace {

// 40 characters.
constexpr const char line[] = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い";
constexpr const char ipa_gothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

std::vector<uint16_t> line_codes() {
    std::vector<uint16_t> codes;
    for (std::size_t i = 0; line[i]; i += 2) codes.push_back(uint16_t(uint8_t(line[i]) | uint8_t(line[i + 1]) << 8));
    return codes;
}

text_style style_of(int32_t size) {
    text_style s = text_style_default;
    s.size = size;
    s.width = size / 2;
    s.shadow = -1;
    return s;
}

// With cold, the font is opened afresh for every line, so nothing rendered before is reused.
void ours(benchmark::State& state, int32_t size, bool cached, bool cold = false) {
    page* target = page_create32_clear(1400, 64, 1);
    text_style s = style_of(size);
    glyph_cache& cache = glyph_cache_engine();
    glyph_cache_free(cache);
    if (cached) {
        glyph_cache_reset(cache, s.face, s.width * 4, s.size * 4);
        s.glyph_cache_match = glyph_cache_matches(s);
        text_draw_string(&s, target->id, line, nullptr, true);  // fills the cache
    }
    for (auto _ : state) {
        if (cold) text_render_clear();
        benchmark::DoNotOptimize(text_draw_string(&s, target->id, line, nullptr, true));
    }
    glyph_cache_free(cache);
    page_free(target, 1);
}

// FreeType renders each glyph grey at the size and it is copied into an 8-bit line.
void freetype_grey(benchmark::State& state, int32_t size) {
    FT_Library lib;
    FT_Face face;
    FT_Init_FreeType(&lib);
    if (FT_New_Face(lib, ipa_gothic, 0, &face) != 0) {
        state.SkipWithError("no IPA Gothic");
        return;
    }
    FT_Set_Pixel_Sizes(face, FT_UInt(size), FT_UInt(size));
    std::vector<FT_ULong> chars;
    for (uint16_t code : line_codes()) chars.push_back(os_cp932_to_unicode(code));
    std::vector<uint8_t> out(std::size_t(1400) * std::size_t(size), 255);
    for (auto _ : state) {
        int32_t pen = 0;
        for (FT_ULong c : chars) {
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            const FT_Bitmap& b = face->glyph->bitmap;
            for (unsigned r = 0; r < b.rows && r < unsigned(size); ++r)
                for (unsigned x = 0; x < b.width && pen + int32_t(x) < 1400; ++x)
                    out[r * 1400 + unsigned(pen) + x] = uint8_t(255 - b.buffer[int(r) * b.pitch + int(x)]);
            pen += int32_t(face->glyph->advance.x >> 6);
        }
        benchmark::DoNotOptimize(out.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// One font's cache file from the built-in list, built afresh each time.
void build(benchmark::State& state, const std::string& folder) {
    const std::string file = folder + "/savedata/fc_ＭＳ ゴシック_040x080.fcd";
    for (auto _ : state) {
        os_remove_file(file);
        font_cache_build();
    }
    if (!os_is_file(file)) state.SkipWithError("no cache file was written");
}

class ratio_reporter : public min_time_reporter {
public:
    void print_ratios() const {
        std::printf("\n%-24s %12s %12s %8s\n", "ours / FreeType (us)", "ours", "freetype", "ratio");
        for (const char* size : {"20", "32"}) {
            auto peer = times().find(std::string("freetype_grey/") + size + "/real_time");
            if (peer == times().end()) continue;
            for (const char* kind : {"uncached_cold", "uncached", "cached"}) {
                auto it = times().find(std::string(kind) + "/" + size + "/real_time");
                if (it == times().end()) continue;
                std::printf("%-24s %12.1f %12.1f %8.2f\n", (std::string(kind) + "/" + size).c_str(), it->second,
                            peer->second, it->second / peer->second);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    headless_install();
    const std::string folder = "/tmp/brivel_text_bench";
    os_make_folder(folder);
    os_store_set_root(folder);
    {
        std::FILE* f = std::fopen((folder + "/brivel.env").c_str(), "wb");
        std::fputs("CLIENT_WIDTH\t1400\nCLIENT_HEIGHT\t600\nFC_NAME\tＭＳ ゴシック\nFC_HEIGHT\t20\nFC_WIDTH\t10\n", f);
        std::fclose(f);
    }
    vfs_set_base_folder(folder);
    set_save_base_folder(folder);
    env_load("brivel.env");
    using S = benchmark::State;
    for (int32_t size : {20, 32}) {
        const std::string n = std::to_string(size);
        auto add = [](const std::string& name, auto fn) {
            benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
        };
        add("uncached_cold/" + n, [size](S& s) { ours(s, size, false, true); });
        add("uncached/" + n, [size](S& s) { ours(s, size, false); });
        add("cached/" + n, [size](S& s) { ours(s, size, true); });
        add("freetype_grey/" + n, [size](S& s) { freetype_grey(s, size); });
    }
    benchmark::RegisterBenchmark("font_cache_build/20", [folder](S& s) { build(s, folder); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
