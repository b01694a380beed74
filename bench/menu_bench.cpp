// The menu bar's cost on the software path: one 640x480 frame painted through the sdl backend with
// the bar's file menu open, drawn by the ImGui layer over it, against SDL's own SDL_BlitSurface of
// the same frame onto the same window surface without it. Target: the open menu adds at most 25%.
// Runs on SDL's dummy video driver, whose window surface is memory like any other.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/min_time_reporter.h"
#include "platform/os_backend.h"
#include "platform/os_clock.h"
#include "platform/os_menu.h"
#include "platform/os_present.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/support/pump.h"

namespace {

constexpr int width = 640, height = 480, bar = 20;

os_window window = 0;
std::vector<uint32_t> frame(std::size_t(width) * height);

intptr_t plain_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) {
    return os_default_window_proc(w, id, wp, lp);
}

void push_click(int x, int y) {
    Uint32 id = SDL_GetWindowID(sdl_window_handle(window));
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
}

// The file menu of the main menu, as the game shows it, opened.
void open_file_menu() {
    os_menu main = os_menu_create(), file = os_menu_create(), screen = os_menu_create(), help = os_menu_create();
    const std::pair<uint32_t, const char*> items[] = {
        {40009, "セーブ(&S)\tF2"},
        {40011, "名前を付けてセーブ(&A)\tAlt+F2"},
        {40010, "ロード(&O)\tF3"},
        {40012, "名前で指定してロード(&L)\tAlt+F3"},
        {0, nullptr},
        {40007, "画面の保存(&T)...\tF5"},
        {40039, "ジョイスティック使用(&J)"},
        {0, nullptr},
        {40005, "スピード設定(&P)..."},
        {40006, "サウンド設定(&V)..."},
        {40038, "音声個別設定(&C)..."},
        {40035, "フォント設定(&F)..."},
        {0, nullptr},
        {40017, "タイトルへ戻る(&B)"},
        {40001, "終了(&X)\tAlt+F4"},
    };
    for (const auto& [id, caption] : items)
        if (caption)
            os_menu_append_command(file, id, caption);
        else
            os_menu_append_separator(file);
    os_menu_check(file, 40039, true);
    os_menu_append_command(screen, 40002, "フルスクリーン(&F)\tF4");
    os_menu_append_command(help, 40004, "バージョン情報(&A)...");
    os_menu_append_popup(main, "ファイル/設定(&F)", file);
    os_menu_append_popup(main, "画面設定(&S)", screen);
    os_menu_append_command(main, 40014, "オートプレイ(F6)");
    os_menu_append_command(main, 40013, "既読スキップ(F7)");
    os_menu_append_command(main, 40008, "強制スキップ(F8)");
    os_menu_append_popup(main, "ヘルプ(&H)", help);
    os_window_set_menu(window, main);
    pump_for(50);
    push_click(40, bar / 2);
    pump_for(200);
    // The bar and the open menu cover the frame's top left.
    std::vector<SDL_Rect> covered = sdl_imgui_opaque(window);
    std::printf("layer: %zu rectangles", covered.size());
    for (const SDL_Rect& r : covered) std::printf(" %dx%d", r.w, r.h);
    std::printf("\n");
}

os_pixels frame_pixels() { return {reinterpret_cast<const uint8_t*>(frame.data()), width * 4, width, height}; }

// The backend's software paint of the whole frame, the open menu drawn over it.
void paint_with_open_menu(benchmark::State& state) {
    for (auto _ : state) {
        os_present_invalidate(window, nullptr);
        os_present_begin(window);
        os_present_blit(window, frame_pixels(), {0, 0, width, height}, {0, 0, width, height});
        os_present_end(window);
    }
}

// SDL's own blit of the same frame onto the same surface, below the bar.
void sdl_blit(benchmark::State& state) {
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* target = SDL_GetWindowSurface(sdl_window_handle(window));
    for (auto _ : state) {
        SDL_Rect d{0, bar, width, height};
        SDL_BlitSurface(source, nullptr, target, &d);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
}

}  // namespace

int main(int argc, char** argv) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    std::string error;
    if (!sdl_backend_install(&error)) {
        std::fprintf(stderr, "the sdl backend does not start: %s\n", error.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    window = os_window_create("menu_bench", {0, 0, width, height}, 0, plain_proc);
    open_file_menu();
    benchmark::RegisterBenchmark("640x480/open_menu", paint_with_open_menu)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("640x480/sdl_blit", sdl_blit)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours_it = reporter.times().find("640x480/open_menu/real_time");
    auto peer_it = reporter.times().find("640x480/sdl_blit/real_time");
    if (ours_it == reporter.times().end() || peer_it == reporter.times().end()) return 0;
    double ours = ours_it->second, peer = peer_it->second;
    std::printf("\n%-40s %10s %10s %7s\n", "open menu / SDL_BlitSurface (us)", "menu", "blit", "ratio");
    std::printf("%-40s %10.1f %10.1f %7.2f   (target: at most 1.25)\n", "640x480", ours, peer, ours / peer);
    benchmark::Shutdown();
    os_window_destroy(window);
    os_backend_active()->exiting(0);
    return 0;
}
