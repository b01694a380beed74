// The sdl backend's ImGui layer (sdl_imgui.h).
//
// Frames and pixels are apart: a frame (ImGui::NewFrame ... ImGui::Render) is made only when
// something changed (an event for the layer, the bar's model, the strip's text, a view) or while the
// bar is open or a view is up; every paint then draws the last frame's draw data over the picture.
// Everything the layer draws is opaque, so drawing the same frame twice over itself gives the same
// pixels, and the engine's partial paints may draw it again at any time. When the part of the client
// area the layer covers changes (a menu closes), the whole client area is invalidated so the engine
// paints what lay under it.
//
// ImGui's input comes from the events the layer takes, queued and fed one button or key change per
// frame, so a press and its release always fall into different frames. The platform backend of
// ImGui gives the key map and the clipboard; mouse positions are the layer's own (SDL's global mouse
// state knows nothing of pushed events or of the full-screen mapping), and it never sets the cursor
// or captures the mouse: both belong to the engine.
//
// ImGui's renderer backend draws with the accelerated path's renderer. On the software path it draws
// each new frame once, with an SDL software renderer, onto a copy of the target's size and format;
// every paint then copies the copy's covered rectangles onto the window surface (or the full-screen
// canvas) after the engine's blit, and the blit skips what they cover. The font atlas
// holds IPAPGothic with ImGui's Japanese glyph ranges plus every character any text of the layer has
// asked for; a text with a character the atlas lacks has it added before the next frame.
#include "platform/sdl/sdl_imgui.h"

#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "platform/os_font.h"
#include "platform/os_menu.h"
#include "platform/os_present.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sjis.h"

namespace {

constexpr float font_pixels = 14.0f;  // with 3 pixels above and below: one menu line
constexpr int strip_height = sdl_imgui_bar_height + 1;
constexpr uintptr_t menu_closed_wparam = 0xFFFF0000u;
// Frames made at most for one collection of events (each takes one button or key change).
constexpr int max_frames_per_step = 32;

const char* u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// An input event for ImGui, in the layer's space.
struct layer_input {
    enum class kind { move, button, wheel, key } what;
    float x = 0, y = 0;
    int button = 0;
    bool down = false;
    float wheel = 0;
    SDL_Event key{};  // key and text events go to ImGui's platform backend as they came
};

struct modal_view {
    std::function<bool(bool top)> frame;
    bool done = false;
};

// Per window: the room kept above the client area, and the menu that was called up over the client
// area (which never takes room while it stays the window's menu).
struct window_chrome {
    int room = 0;
    uint32_t over_client = 0;
};

struct layer_state {
    ImGuiContext* context = nullptr;
    SDL_Window* platform_window = nullptr;  // the SDL window ImGui's platform backend was set up with
    SDL_Renderer* bound = nullptr;          // the renderer ImGui's renderer backend draws with
    // The software path's copy of the layer: the last frame drawn once onto a surface of its own (by
    // a software renderer over it), copied onto the target where the layer covers it.
    SDL_Surface* cache = nullptr;
    SDL_Renderer* software = nullptr;
    bool cache_stale = true;    // the last frame is not drawn onto it yet
    bool cache_unshown = true;  // drawn onto it, not yet copied whole onto the target

    // The font atlas: the glyph ranges it was built with, and the characters it holds.
    std::vector<ImWchar> ranges;
    std::bitset<65536> in_atlas;
    std::vector<ImWchar> extra_chars;
    bool atlas_stale = false;

    std::deque<layer_input> queue;
    float mouse_x = -FLT_MAX, mouse_y = -FLT_MAX;
    bool mouse_down[3] = {false, false, false};
    bool button_on_layer[3] = {false, false, false};  // presses the layer took, whose release it takes
    std::bitset<SDL_NUM_SCANCODES> key_on_layer;
    bool mouse_over_layer = false;

    bool in_frame = false;  // between ImGui::NewFrame and ImGui::Render
    bool have_frame = false;
    bool frame_due = true;
    std::string signature;  // of what the last frame showed, to see a change
    uint32_t last_frame_ms = 0;
    int frame_w = 0, frame_h = 0;
    std::vector<SDL_Rect> covered;  // the layer's windows in the last frame

    bool bar_open = false;  // as the window was told (INITMENU sent, MENUSELECT not yet)
    bool open_first_menu = false;
    bool popup_menus_opened = false;  // a bar called up has had a menu open
    bool close_menus = false;

    std::map<os_window, window_chrome> chrome;
    std::vector<modal_view*> views;

    // The start-up notice while no window exists: a small window of the layer's own.
    SDL_Window* notice_window = nullptr;
    std::string notice_shown;  // what it shows now
};

layer_state layer;

os_window host() { return os_window_first(); }

// ---- Texts ----

// Decodes UTF-8 into code points (BMP only, as ImGui holds them).
template <typename F>
void each_code_point(const std::string& s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = uint8_t(s[i]);
        char32_t cp = c;
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (n > 1) cp = c & (0x7F >> n);
        for (int k = 1; k < n && i + std::size_t(k) < s.size(); ++k)
            cp = (cp << 6) | (uint8_t(s[i + std::size_t(k)]) & 0x3F);
        i += std::size_t(n);
        f(cp);
    }
}

// Asks the atlas for the characters of a UTF-8 text it lacks.
void want_glyphs(const std::string& utf8) {
    each_code_point(utf8, [](char32_t cp) {
        if (cp < 0x20 || cp > 0xFFFF || layer.in_atlas[cp]) return;
        layer.in_atlas[cp] = true;
        layer.extra_chars.push_back(ImWchar(cp));
        layer.atlas_stale = true;
    });
}

// A Shift-JIS text as ImGui shows it.
std::string shown_text(std::string_view sjis) {
    std::string s = sjis_to_utf8(sjis);
    want_glyphs(s);
    return s;
}

// A menu caption: "&" marks a mnemonic ("&&" is an "&"), "\t" starts the accelerator text.
struct caption_parts {
    std::string label, accelerator;
    char mnemonic = 0;           // the marked letter or digit, upper case; 0 when none
    std::string before, marked;  // the label's text before the marked character, and that character
};
caption_parts caption_of(std::string_view sjis) {
    std::string plain;
    char mnemonic = 0;
    std::size_t mark = std::string::npos;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        if (sjis_char_len(sjis, i) == 2) {
            plain += sjis[i];
            plain += sjis[++i];
        } else if (sjis[i] == '&') {
            if (i + 1 < sjis.size() && sjis[i + 1] == '&')
                plain += sjis[++i];
            else if (i + 1 < sjis.size() && !mnemonic && std::isalnum(uint8_t(sjis[i + 1]))) {
                mnemonic = char(std::toupper(uint8_t(sjis[i + 1])));
                mark = plain.size();
            }
        } else {
            plain += sjis[i];
        }
    }
    std::size_t tab = plain.find('\t');
    caption_parts parts;
    parts.mnemonic = mnemonic;
    parts.label = shown_text(plain.substr(0, tab));
    if (mark < tab && mark < plain.size()) {
        parts.before = sjis_to_utf8(plain.substr(0, mark));
        parts.marked = plain.substr(mark, 1);
    }
    if (tab != std::string::npos) parts.accelerator = shown_text(plain.substr(tab + 1));
    return parts;
}

// ---- The font atlas ----

void build_atlas() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    for (ImWchar c : layer.extra_chars) builder.AddChar(c);
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    layer.ranges.assign(built.begin(), built.end());
    for (std::size_t i = 0; i + 1 < layer.ranges.size() && layer.ranges[i] != 0; i += 2)
        for (unsigned c = layer.ranges[i]; c <= layer.ranges[i + 1]; ++c) layer.in_atlas[c] = true;
    // The layer's own size first (the default font), then the dialogs' size.
    std::optional<os_font_file> file = os_font_face_file("IPAPGothic");
    for (float pixels : {font_pixels, sdl_imgui_dialog_font_pixels}) {
        ImFont* font = nullptr;
        if (file) {
            ImFontConfig config;
            config.FontNo = file->index;
            config.OversampleH = 1;
            config.PixelSnapH = true;
            font = io.Fonts->AddFontFromFileTTF(file->path.c_str(), pixels, &config, layer.ranges.data());
        }
        if (!font) {
            ImFontConfig config;
            config.SizePixels = pixels;
            io.Fonts->AddFontDefault(&config);
        }
    }
    io.Fonts->Build();
    layer.atlas_stale = false;
}

void refresh_atlas() {
    if (!layer.atlas_stale) return;
    build_atlas();
    if (layer.bound) {
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        ImGui_ImplSDLRenderer_CreateFontsTexture();
    }
}

// Light, square and opaque throughout, so a frame drawn over itself stays the same.
void set_style() {
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsLight(&style);
    style.WindowRounding = style.ChildRounding = style.FrameRounding = style.PopupRounding = 0;
    style.ScrollbarRounding = style.GrabRounding = style.TabRounding = 0;
    style.WindowBorderSize = style.PopupBorderSize = 1;
    style.FramePadding = ImVec2(6, 3);
    style.ItemSpacing = ImVec2(8, 4);
    style.WindowPadding = ImVec2(10, 8);
    style.DisplaySafeAreaPadding = ImVec2(0, 0);
    style.AntiAliasedLines = style.AntiAliasedFill = false;
    for (ImVec4& c : style.Colors) c.w = 1.0f;
    style.Colors[ImGuiCol_MenuBarBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
    style.Colors[ImGuiCol_PopupBg] = ImVec4(0.97f, 0.97f, 0.97f, 1);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
    style.Colors[ImGuiCol_Border] = ImVec4(0.6f, 0.6f, 0.6f, 1);
    style.Colors[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_Header] = style.Colors[ImGuiCol_HeaderHovered] = ImVec4(0.80f, 0.91f, 1.0f, 1);
    style.Colors[ImGuiCol_HeaderActive] = ImVec4(0.70f, 0.85f, 1.0f, 1);
    style.Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_NavWindowingDimBg] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_NavHighlight] = ImVec4(0.26f, 0.59f, 0.98f, 1);
}

// The context, with ImGui's platform backend set up for the SDL window the layer draws in.
bool ensure_context_for(SDL_Window* w) {
    if (!w) return false;
    if (layer.context) {
        if (layer.platform_window != w) {
            ImGui_ImplSDL2_Shutdown();
            ImGui_ImplSDL2_InitForSDLRenderer(w);
            layer.platform_window = w;
        }
        return true;
    }
    IMGUI_CHECKVERSION();
    layer.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
    io.ConfigInputTextCursorBlink = false;
    set_style();
    ImGui_ImplSDL2_InitForSDLRenderer(w);
    layer.platform_window = w;
    build_atlas();
    return true;
}

bool ensure_context() { return ensure_context_for(sdl_window_handle(host())); }

void unbind_renderer() {
    if (!layer.context || !layer.bound) return;
    ImGui_ImplSDLRenderer_Shutdown();
    layer.bound = nullptr;
}

void drop_software_renderer() {
    if (layer.software) {
        if (layer.bound == layer.software) unbind_renderer();
        SDL_DestroyRenderer(layer.software);
    }
    if (layer.cache) SDL_FreeSurface(layer.cache);
    layer.software = nullptr;
    layer.cache = nullptr;
    layer.cache_stale = true;
}

bool bind_renderer(SDL_Renderer* renderer) {
    if (layer.bound == renderer) return true;
    unbind_renderer();
    if (!ImGui_ImplSDLRenderer_Init(renderer)) return false;
    layer.bound = renderer;
    ImGui_ImplSDLRenderer_CreateFontsTexture();
    return true;
}

// The copy for a target: of its size and pixel format, so that copying it is a plain copy.
bool cache_for(SDL_Surface* target) {
    SDL_Surface* c = layer.cache;
    if (c && (c->w != target->w || c->h != target->h || c->format->format != target->format->format))
        drop_software_renderer();
    if (!layer.cache) {
        if (target->format->BytesPerPixel != 4 || SDL_MUSTLOCK(target)) return false;
        layer.cache = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, target->format->format);
        if (!layer.cache) return false;
        SDL_SetSurfaceBlendMode(layer.cache, SDL_BLENDMODE_NONE);
        layer.software = SDL_CreateSoftwareRenderer(layer.cache);
        if (!layer.software) {
            drop_software_renderer();
            return false;
        }
        layer.cache_stale = true;
    }
    return true;
}

std::optional<SDL_Rect> intersection(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) return std::nullopt;
    return r;
}

// ---- What shows ----

window_chrome& chrome_of(os_window w) { return layer.chrome[w]; }

bool menus_open() { return layer.context && layer.context->OpenPopupStack.Size > 0; }

bool views_up() { return !layer.views.empty(); }

// The layer takes all input.
bool layer_takes_all() {
    return views_up() || layer.bar_open || menus_open() || os_window_menu_popup_bar_is_open(host());
}

void client_frame(os_window w, int* x, int* y, int* cw, int* ch) {
    sdl_present_client_origin(w, x, y);
    os_window_client_size(w, cw, ch);
}

bool over_bar(float x, float y) {
    os_window w = host();
    if (!sdl_imgui_bar_visible(w)) return false;
    int sw = 0, sh = 0;
    sdl_present_overlay_space(w, &sw, &sh);
    return y >= 0 && y < float(sdl_imgui_bar_height) && x >= 0 && x < float(sw);
}

// Everything a frame shows that can change without an event, as text.
std::string current_signature() {
    os_window w = host();
    std::string s;
    auto number = [&](long v, char after) {
        s += std::to_string(v);
        s += after;
    };
    int sw = 0, sh = 0;
    sdl_present_overlay_space(w, &sw, &sh);
    number(sw, 'x');
    number(sh, ';');
    if (sdl_imgui_bar_visible(w)) {
        s += os_window_menu_popup_bar_is_open(w) ? 'P' : 'B';
        for (const os_menu_item& item : os_menu_items(os_window_menu(w))) {
            number(int(item.kind), item.greyed ? 'g' : '-');
            s += item.checked ? 'c' : '-';
            s += item.caption;
            s += '\x01';
        }
    }
    int ox, oy, cw, ch;
    client_frame(w, &ox, &oy, &cw, &ch);
    number(ox, ',');
    number(oy, ',');
    number(cw, ',');
    number(ch, ';');
    s += os_window_status_text(w);
    s += '\x02';
    if (std::optional<os_notice> n = os_notice_shown()) {
        s += n->caption;
        s += '\x03';
        s += n->text;
    }
    number(long(layer.views.size()), ';');
    return s;
}

// ---- Drawing one frame ----

struct frame_result {
    uint32_t chosen = 0;
};

// Underlines the marked character of an item whose text starts at (x, y), into the draw list.
void underline_mnemonic(ImDrawList* d, const caption_parts& c, float x, float y, bool enabled) {
    if (c.marked.empty()) return;
    float x0 = x + ImGui::CalcTextSize(c.before.c_str()).x;
    float x1 = x0 + ImGui::CalcTextSize(c.marked.c_str()).x;
    float under = y + ImGui::GetFontSize();
    d->AddLine(ImVec2(x0, under), ImVec2(x1, under),
               ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled));
}

// Where an item's text starts: on the bar's line half the item spacing right of the cursor before
// the item, and the frame padding down; in a menu half the spacing into the item's rectangle. The bar's
// marks go on the foreground, since an item's highlight is drawn after its text position is known.
void underline_item(const caption_parts& c, bool top_level, ImVec2 cursor_before, bool enabled) {
    const ImGuiStyle& st = ImGui::GetStyle();
    if (top_level) {
        underline_mnemonic(ImGui::GetForegroundDrawList(), c, cursor_before.x + std::floor(st.ItemSpacing.x * 0.5f),
                           cursor_before.y + st.FramePadding.y, enabled);
        return;
    }
    ImVec2 at = ImGui::GetItemRectMin();
    underline_mnemonic(ImGui::GetWindowDrawList(), c, at.x + std::floor(st.ItemSpacing.x * 0.5f),
                       at.y + std::floor(st.ItemSpacing.y * 0.5f), enabled);
}

// The letter or digit key pressed in this frame, upper case; 0 when none.
char pressed_mnemonic() {
    for (int k = 0; k < 26; ++k)
        if (ImGui::IsKeyPressed(SDL_SCANCODE_A + k, false)) return char('A' + k);
    for (int k = 0; k < 10; ++k)
        if (ImGui::IsKeyPressed(SDL_SCANCODE_1 + k, false)) return char(k == 9 ? '0' : '1' + k);
    return 0;
}

char frame_mnemonic = 0;  // the key of this frame, until an item takes it

void draw_menu(os_menu menu, frame_result& r, bool top_level) {
    std::vector<os_menu_item> items = os_menu_items(menu);
    bool first_popup = true;
    // A marked key chooses in the menu that has the keyboard: the innermost open one, or the bar
    // called up while none of its menus is open.
    bool keyed = top_level ? os_window_menu_popup_bar_is_open(host()) && !menus_open() : ImGui::IsWindowFocused();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const os_menu_item& item = items[i];
        ImGui::PushID(int(i));
        caption_parts c;
        if (item.kind != os_menu_item_kind::separator) c = caption_of(item.caption);
        bool by_key = keyed && frame_mnemonic && c.mnemonic == frame_mnemonic && !item.greyed;
        if (by_key) frame_mnemonic = 0;
        if (item.kind == os_menu_item_kind::separator) {
            if (!top_level) ImGui::Separator();
        } else if (item.kind == os_menu_item_kind::popup) {
            if ((top_level && first_popup && layer.open_first_menu) || by_key) {
                ImGui::OpenPopup(c.label.c_str());
                layer.open_first_menu = false;
            }
            first_popup = false;
            ImVec2 cursor = ImGui::GetCursorScreenPos();
            bool open = ImGui::BeginMenu(c.label.c_str(), !item.greyed);
            // An open menu is the current window now; its item in the parent keeps no mark meanwhile.
            if (top_level || !open) underline_item(c, top_level, cursor, !item.greyed);
            if (open) {
                draw_menu(item.popup, r, false);
                ImGui::EndMenu();
            }
        } else {
            const char* accel = c.accelerator.empty() ? nullptr : c.accelerator.c_str();
            ImVec2 cursor = ImGui::GetCursorScreenPos();
            if (ImGui::MenuItem(c.label.c_str(), top_level ? nullptr : accel, item.checked, !item.greyed) || by_key)
                r.chosen = item.id;
            underline_item(c, top_level, cursor, !item.greyed);
        }
        ImGui::PopID();
    }
}

void draw_bar(os_window w, frame_result& r) {
    if (!sdl_imgui_bar_visible(w)) return;
    frame_mnemonic = pressed_mnemonic();
    // A bar called up shows its line; Down or Enter drops its first menu, a marked letter another.
    if (os_window_menu_popup_bar_is_open(w) && !menus_open() &&
        (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)))
        layer.open_first_menu = true;
    if (ImGui::BeginMainMenuBar()) {
        draw_menu(os_window_menu(w), r, true);
        ImGui::EndMainMenuBar();
    }
    layer.open_first_menu = false;
}

void draw_status_strip(os_window w) {
    std::string text = os_window_status_text(w);
    if (text.empty()) return;
    int ox, oy, cw, ch;
    client_frame(w, &ox, &oy, &cw, &ch);
    ImGui::SetNextWindowPos(ImVec2(float(ox), float(oy + ch - strip_height)));
    ImGui::SetNextWindowSize(ImVec2(float(cw), float(strip_height)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 2));
    ImGui::Begin("##status", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav);
    ImGui::TextUnformatted(shown_text(text).c_str());
    ImGui::End();
    ImGui::PopStyleVar();
}

void draw_notice() {
    std::optional<os_notice> n = os_notice_shown();
    if (!n) return;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(240, 0), ImVec2(FLT_MAX, FLT_MAX));
    std::string title = shown_text(n->caption) + "###notice";
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    std::string text = shown_text(n->text);
    float tw = ImGui::CalcTextSize(text.c_str()).x, room = ImGui::GetContentRegionAvail().x;
    if (room > tw) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room - tw) * 0.5f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::End();
}

// Posts what the bar's opening, closing and choosing tell the window.
void tell_window(os_window w, const frame_result& r) {
    os_menu menu = os_window_menu(w);
    bool popup = os_window_menu_popup_bar_is_open(w);
    if (r.chosen) {
        if (!layer.bar_open) os_post_message(w, OS_MSG_INITMENU, menu, 0);
        os_post_message(w, OS_MSG_MENUSELECT, menu_closed_wparam, 0);
        os_post_message(w, OS_MSG_COMMAND, r.chosen & 0xFFFF, 0);
        layer.bar_open = false;
        if (popup) os_window_menu_popup_bar(w, false);
        if (menus_open()) layer.close_menus = true;
        return;
    }
    bool open = menu != 0 && (menus_open() || popup);
    if (open && !layer.bar_open) os_post_message(w, OS_MSG_INITMENU, menu, 0);
    if (!open && layer.bar_open) os_post_message(w, OS_MSG_MENUSELECT, menu_closed_wparam, 0);
    layer.bar_open = open;
}

void note_covered() {
    std::vector<SDL_Rect> now;
    for (ImGuiWindow* win : layer.context->Windows) {
        if (!win->Active || win->Hidden || (win->Flags & ImGuiWindowFlags_ChildWindow)) continue;
        // Window rectangles lie on whole pixels; a window paints every pixel of its rectangle.
        ImRect r = win->Rect();
        int x0 = int(std::floor(r.Min.x)), y0 = int(std::floor(r.Min.y));
        SDL_Rect s{x0, y0, int(std::ceil(r.Max.x)) - x0, int(std::ceil(r.Max.y)) - y0};
        if (s.w > 0 && s.h > 0) now.push_back(s);
    }
    // What the layer covered before and no longer covers must be painted by the engine again.
    bool uncovered = false;
    for (const SDL_Rect& old : layer.covered) {
        bool still = false;
        for (const SDL_Rect& n : now)
            if (n.x <= old.x && n.y <= old.y && n.x + n.w >= old.x + old.w && n.y + n.h >= old.y + old.h) still = true;
        if (!still) uncovered = true;
    }
    layer.covered = std::move(now);
    if (uncovered) os_present_invalidate(host(), nullptr);
}

// Feeds queued input up to and including one button or key change.
void feed_input() {
    ImGuiIO& io = ImGui::GetIO();
    while (!layer.queue.empty()) {
        layer_input in = layer.queue.front();
        layer.queue.pop_front();
        bool change = false;
        switch (in.what) {
            case layer_input::kind::move:
                layer.mouse_x = in.x;
                layer.mouse_y = in.y;
                break;
            case layer_input::kind::button:
                layer.mouse_x = in.x;
                layer.mouse_y = in.y;
                change = layer.mouse_down[in.button] != in.down;
                layer.mouse_down[in.button] = in.down;
                break;
            case layer_input::kind::wheel: io.MouseWheel += in.wheel; break;
            case layer_input::kind::key:
                ImGui_ImplSDL2_ProcessEvent(&in.key);
                change = in.key.type != SDL_TEXTINPUT;
                break;
        }
        if (change) break;
    }
    io.MousePos = ImVec2(layer.mouse_x, layer.mouse_y);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = layer.mouse_down[b];
}

// Makes one frame of everything the layer shows.
void make_frame() {
    os_window w = host();
    if (layer.in_frame || !ensure_context()) return;
    refresh_atlas();
    ImGuiIO& io = ImGui::GetIO();
    int sw = 0, sh = 0;
    sdl_present_overlay_space(w, &sw, &sh);
    io.DisplaySize = ImVec2(float(std::max(sw, 1)), float(std::max(sh, 1)));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    uint32_t now = SDL_GetTicks();
    io.DeltaTime = std::clamp(float(now - layer.last_frame_ms) / 1000.0f, 0.001f, 0.1f);
    layer.last_frame_ms = now;
    feed_input();

    bool popup = os_window_menu_popup_bar_is_open(w);

    ImGui::NewFrame();
    layer.in_frame = true;
    if (layer.close_menus) {
        if (menus_open()) ImGui::ClosePopupToLevel(0, false);
        layer.close_menus = false;
    }
    frame_result r;
    draw_bar(w, r);
    draw_status_strip(w);
    draw_notice();
    for (std::size_t i = 0; i < layer.views.size(); ++i) {
        modal_view* v = layer.views[i];
        ImGui::PushID(int(i));
        if (!v->done && !v->frame(i + 1 == layer.views.size())) v->done = true;
        ImGui::PopID();
    }
    // A bar called up closes on Esc, or a click beside it, while none of its menus is open.
    if (popup && !menus_open() && !r.chosen &&
        (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) ||
         (ImGui::IsMouseClicked(0) && !over_bar(io.MousePos.x, io.MousePos.y)))) {
        os_window_menu_popup_bar(w, false);
    }
    ImGui::Render();
    layer.in_frame = false;
    // Its menus closed by ImGui (Esc, a click beside them) close a bar called up too.
    if (popup && layer.popup_menus_opened && !menus_open() && os_window_menu_popup_bar_is_open(w)) {
        os_window_menu_popup_bar(w, false);
    }
    layer.popup_menus_opened = os_window_menu_popup_bar_is_open(w) && menus_open();
    tell_window(w, r);
    note_covered();
    layer.have_frame = true;
    layer.cache_stale = true;
    layer.frame_due = false;
    layer.frame_w = sw;
    layer.frame_h = sh;
    layer.signature = current_signature();
}

bool anything_shown(os_window w) {
    return sdl_imgui_bar_visible(w) || !os_window_status_text(w).empty() || os_notice_shown() || views_up();
}

// Makes the frames that are due; true when one was made.
bool make_due_frames() {
    os_window w = host();
    if (!w || !sdl_window_handle(w)) return false;
    bool due = layer.frame_due || layer.atlas_stale || !layer.queue.empty() || layer_takes_all() ||
               layer.signature != current_signature();
    if (!due) return false;
    if (!anything_shown(w) && !layer.have_frame && layer.queue.empty()) {
        layer.signature = current_signature();
        return false;
    }
    int n = 0;
    do make_frame();
    while (!layer.queue.empty() && ++n < max_frames_per_step);
    return true;
}

// The software path: the last frame, drawn once onto the copy, copied onto the target where the
// layer covers it (all of it after a new frame or without shown, else where the paint drew).
void show_on_surface(SDL_Surface* target, std::vector<SDL_Rect>* shown) {
    if (!target || !cache_for(target)) return;
    if (layer.cache_stale) {
        if (!bind_renderer(layer.software)) return;
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        // SDL batches render commands, and the software renderer leaves its last clip on the surface.
        SDL_RenderFlush(layer.software);
        SDL_SetClipRect(layer.cache, nullptr);
        layer.cache_stale = false;
        layer.cache_unshown = true;
    }
    // The whole layer once after a new frame; else only where the paint drew.
    std::vector<SDL_Rect> parts;
    if (layer.cache_unshown || !shown || shown->empty()) {
        parts = layer.covered;
    } else {
        for (const SDL_Rect& c : layer.covered)
            for (const SDL_Rect& p : *shown)
                if (std::optional<SDL_Rect> i = intersection(c, p)) parts.push_back(*i);
    }
    // The copy has the target's format and size: rows are copied as they are.
    const SDL_Rect whole{0, 0, target->w, target->h};
    for (const SDL_Rect& part : parts) {
        std::optional<SDL_Rect> p = intersection(part, whole);
        if (!p) continue;
        const std::size_t row = std::size_t(p->w) * 4;
        for (int y = p->y; y < p->y + p->h; ++y)
            std::memcpy(
                static_cast<uint8_t*>(target->pixels) + std::ptrdiff_t(y) * target->pitch + p->x * 4,
                static_cast<const uint8_t*>(layer.cache->pixels) + std::ptrdiff_t(y) * layer.cache->pitch + p->x * 4,
                row);
    }
    layer.cache_unshown = false;
    if (shown) shown->insert(shown->end(), parts.begin(), parts.end());
}

// ---- The start-up notice before any window ----

void close_notice_window() {
    if (!layer.notice_window) return;
    if (layer.platform_window == layer.notice_window) {
        // ImGui's platform backend goes with it; the main window sets it up again.
        drop_software_renderer();
        unbind_renderer();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(layer.context);
        layer.context = nullptr;
        layer.platform_window = nullptr;
        layer.have_frame = false;
        layer.covered.clear();
    }
    SDL_DestroyWindow(layer.notice_window);
    layer.notice_window = nullptr;
    layer.notice_shown.clear();
}

// Shows the notice in a window of its own, centred on the screen, while no window of ours exists.
void show_notice_alone() {
    std::optional<os_notice> n = os_notice_shown();
    if (!n) {
        close_notice_window();
        return;
    }
    std::string caption = shown_text(n->caption), text = shown_text(n->text);
    if (!layer.notice_window) {
        layer.notice_window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 64,
                                               SDL_WINDOW_SHOWN | SDL_WINDOW_SKIP_TASKBAR);
        if (!layer.notice_window) return;
    }
    if (!ensure_context_for(layer.notice_window)) return;
    std::string now = caption + '\x01' + text;
    if (now == layer.notice_shown && !layer.atlas_stale) return;
    SDL_SetWindowTitle(layer.notice_window, caption.c_str());
    refresh_atlas();
    int w = 0, h = 0;
    SDL_GetWindowSize(layer.notice_window, &w, &h);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(std::max(w, 1)), float(std::max(h, 1)));
    io.DeltaTime = 0.016f;
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##notice_alone", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoNav);
    ImVec2 ts = ImGui::CalcTextSize(text.c_str());
    ImGui::SetCursorPos(
        ImVec2(std::max(0.0f, (io.DisplaySize.x - ts.x) * 0.5f), std::max(0.0f, (io.DisplaySize.y - ts.y) * 0.5f)));
    ImGui::TextUnformatted(text.c_str());
    ImGui::End();
    ImGui::Render();
    layer.covered = {SDL_Rect{0, 0, w, h}};
    layer.have_frame = true;
    layer.cache_stale = true;
    layer.signature.clear();
    if (SDL_Surface* surface = SDL_GetWindowSurface(layer.notice_window)) {
        show_on_surface(surface, nullptr);
        SDL_UpdateWindowSurface(layer.notice_window);
    }
    layer.notice_shown = now;
}

// ---- Events ----

int button_index(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

bool is_host_event(Uint32 window_id) {
    SDL_Window* w = sdl_window_handle(host());
    return w && (window_id == 0 || SDL_GetWindowID(w) == window_id);
}

void queue_move(float x, float y) { layer.queue.push_back({layer_input::kind::move, x, y}); }

bool take_mouse(const SDL_Event& e) {
    os_window w = host();
    int x = 0, y = 0;
    Uint32 id = 0;
    switch (e.type) {
        case SDL_MOUSEMOTION: x = e.motion.x, y = e.motion.y, id = e.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: x = e.button.x, y = e.button.y, id = e.button.windowID; break;
        default: x = e.wheel.mouseX, y = e.wheel.mouseY, id = e.wheel.windowID; break;
    }
    bool all = layer_takes_all();
    if (!is_host_event(id)) return all;
    sdl_present_to_overlay(w, &x, &y);
    float fx = float(x), fy = float(y);
    bool on_bar = over_bar(fx, fy);
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            bool held = layer.button_on_layer[0] || layer.button_on_layer[1] || layer.button_on_layer[2];
            if (all || on_bar || held) {
                queue_move(fx, fy);
                layer.mouse_over_layer = true;
                return true;
            }
            if (layer.mouse_over_layer) queue_move(-FLT_MAX, -FLT_MAX);
            layer.mouse_over_layer = false;
            return false;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = button_index(e.button.button);
            if (b < 0) return all || on_bar;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            bool mine = down ? (all || on_bar) : layer.button_on_layer[b];
            if (!mine) return false;
            layer.button_on_layer[b] = down;
            layer.queue.push_back({layer_input::kind::button, fx, fy, b, down});
            return true;
        }
        default:
            if (!(all || on_bar)) return false;
            if (all) layer.queue.push_back({layer_input::kind::wheel, fx, fy, 0, false, float(e.wheel.y)});
            return true;
    }
}

bool take_key(const SDL_Event& e) {
    if (e.type == SDL_TEXTINPUT) {
        if (!layer_takes_all()) return false;
        layer_input in{layer_input::kind::key};
        in.key = e;
        layer.queue.push_back(in);
        return true;
    }
    SDL_Scancode sc = e.key.keysym.scancode;
    bool down = e.type == SDL_KEYDOWN;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return false;
    bool mine = down ? layer_takes_all() : layer.key_on_layer[sc];
    if (!mine) return false;
    layer.key_on_layer[sc] = down;
    // Alt and F10 close an open bar again.
    if (down && !e.key.repeat && !views_up() &&
        (sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT || sc == SDL_SCANCODE_F10)) {
        layer.close_menus = true;
        os_window_menu_popup_bar(host(), false);
        layer.frame_due = true;
        return true;
    }
    layer_input in{layer_input::kind::key};
    in.key = e;
    layer.queue.push_back(in);
    return true;
}

// ---- Modal views ----

bool is_input_message(uint32_t id) {
    return (id >= OS_MSG_KEYDOWN && id <= 0x0109) || (id >= OS_MSG_MOUSEMOVE && id <= 0x020E) || id == OS_MSG_DROPFILES;
}

// The icon: a coloured mark with a glyph in it.
void draw_icon(os_box_icon icon) {
    constexpr float size = 32;
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    ImDrawList* d = ImGui::GetWindowDrawList();
    ImVec2 c(p.x + size / 2, p.y + size / 2);
    ImU32 white = IM_COL32(255, 255, 255, 255), black = IM_COL32(0, 0, 0, 255);
    const char* glyph = "i";
    ImU32 ink = white;
    switch (icon) {
        case os_box_icon::error:
            d->AddCircleFilled(c, size / 2, IM_COL32(200, 30, 30, 255), 24);
            glyph = u8s(u8"×");
            break;
        case os_box_icon::warning:
            d->AddTriangleFilled(ImVec2(c.x, p.y), ImVec2(p.x + size, p.y + size), ImVec2(p.x, p.y + size),
                                 IM_COL32(240, 200, 20, 255));
            glyph = "!";
            ink = black;
            break;
        case os_box_icon::question:
            d->AddCircleFilled(c, size / 2, IM_COL32(30, 90, 200, 255), 24);
            glyph = "?";
            break;
        case os_box_icon::information:
        case os_box_icon::none: d->AddCircleFilled(c, size / 2, IM_COL32(30, 90, 200, 255), 24); break;
    }
    ImVec2 ts = ImGui::CalcTextSize(glyph);
    d->AddText(ImVec2(c.x - ts.x / 2, c.y - ts.y / 2 + (icon == os_box_icon::warning ? 4 : 0)), ink, glyph);
}

struct box_view {
    std::string caption, text;
    os_box_buttons buttons;
    os_box_icon icon;
    int serial;
    std::optional<os_box_answer> answer;
};

int next_box_serial = 1;

bool draw_box(box_view& b, bool top) {
    ImGuiIO& io = ImGui::GetIO();
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    if (!top) flags |= ImGuiWindowFlags_NoInputs;
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (top) ImGui::SetNextWindowFocus();
    std::string title = b.caption + "###box" + std::to_string(b.serial);
    ImGui::Begin(title.c_str(), nullptr, flags);
    if (b.icon != os_box_icon::none) {
        draw_icon(b.icon);
        ImGui::SameLine();
    }
    float wrap = std::clamp(io.DisplaySize.x - 120.0f, 160.0f, 480.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(b.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    std::vector<sdl_box_button> list = sdl_box_buttons(b.buttons);
    const float button_w = 88;
    float total = button_w * float(list.size()) + ImGui::GetStyle().ItemSpacing.x * float(list.size() - 1);
    float avail = ImGui::GetContentRegionAvail().x;
    if (avail > total) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - total) * 0.5f);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) ImGui::SameLine();
        if (ImGui::Button(list[i].caption, ImVec2(button_w, 0))) b.answer = list[i].answer;
    }
    if (top && !b.answer) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
            b.answer = list.front().answer;
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            b.answer = os_box_default_answer(b.buttons);
    }
    ImGui::End();
    return !b.answer;
}

}  // namespace

// ---- The interface ----

void sdl_imgui_install() {
    sdl_imgui_exiting();
    layer = layer_state();
}

void sdl_imgui_exiting() {
    close_notice_window();
    if (layer.context) {
        drop_software_renderer();
        unbind_renderer();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(layer.context);
        layer.context = nullptr;
    }
    drop_software_renderer();
}

int sdl_imgui_room(os_window window) {
    SDL_Window* sw = sdl_window_handle(window);
    if (!sw) return 0;
    window_chrome& c = chrome_of(window);
    os_menu menu = os_window_menu(window);
    // A menu called up while the window keeps no room for it stays over the client area.
    if (menu && c.room == 0 && os_window_menu_popup_bar_is_open(window)) c.over_client = menu;
    bool fullscreen = sdl_present_fullscreen_owns(window);
    int want = !fullscreen && menu != 0 && menu != c.over_client ? sdl_imgui_bar_height : 0;
    if (want != c.room) {
        // The window's size limits are the client area's, with the room on top.
        int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
        SDL_GetWindowMinimumSize(sw, &min_w, &min_h);
        SDL_GetWindowMaximumSize(sw, &max_w, &max_h);
        SDL_SetWindowMinimumSize(sw, std::max(1, min_w), std::max(1, min_h + want - c.room));
        if (max_h > 0 && max_h < 16384) SDL_SetWindowMaximumSize(sw, max_w, std::max(1, max_h + want - c.room));
        c.room = want;
        if (!fullscreen) {
            os_rect r = os_window_rect(window);
            SDL_SetWindowSize(sw, std::max(1, r.width()), std::max(1, r.height()) + want);
            sdl_imgui_surfaces_changed(window);
        }
        os_present_invalidate(window, nullptr);
    }
    return c.room;
}

int sdl_imgui_room_now(os_window window) {
    auto it = layer.chrome.find(window);
    return it == layer.chrome.end() ? 0 : it->second.room;
}

bool sdl_imgui_bar_visible(os_window window) {
    if (!os_window_menu(window)) return false;
    if (os_window_menu_popup_bar_is_open(window)) return true;
    if (sdl_present_fullscreen_owns(window)) return os_window_rect(window).top >= sdl_imgui_bar_height;
    return sdl_imgui_room_now(window) > 0;
}

bool sdl_imgui_take_event(const SDL_Event& e) {
    // The notice's own window takes no input; it is drawn again when exposed.
    if (layer.notice_window && e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(layer.notice_window)) {
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            layer.notice_shown.clear();
        return true;
    }
    if (!host() || !sdl_window_handle(host())) return false;
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return take_mouse(e);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return take_key(e);
        case SDL_WINDOWEVENT:
            // A new size is a new window surface: nothing of the old one is left on it.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && is_host_event(e.window.windowID)) {
                sdl_imgui_surfaces_changed(host());
                os_present_invalidate(host(), nullptr);
                layer.frame_due = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && is_host_event(e.window.windowID) && layer.mouse_over_layer) {
                queue_move(-FLT_MAX, -FLT_MAX);
                layer.mouse_over_layer = false;
            }
            // The owner of a box takes no close request while it is up.
            return e.window.event == SDL_WINDOWEVENT_CLOSE && views_up();
        default: return false;
    }
}

void sdl_imgui_step() {
    if (layer.in_frame) return;
    os_window w = host();
    if (!w || !sdl_window_handle(w)) {
        show_notice_alone();
        return;
    }
    close_notice_window();
    sdl_imgui_room(w);
    if (make_due_frames()) sdl_present_refresh(w);
}

void sdl_imgui_draw(os_window window, SDL_Renderer* renderer, SDL_Surface* target, std::vector<SDL_Rect>* shown) {
    if (layer.in_frame || window != host() || !anything_shown(window)) return;
    int sw = 0, sh = 0;
    sdl_present_overlay_space(window, &sw, &sh);
    if (!layer.have_frame || layer.frame_w != sw || layer.frame_h != sh || layer.atlas_stale ||
        layer.signature != current_signature())
        make_frame();
    if (!layer.have_frame) return;
    if (renderer) {
        if (bind_renderer(renderer)) ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        return;
    }
    show_on_surface(target, shown);
}

std::vector<SDL_Rect> sdl_imgui_opaque(os_window window) {
    if (window != host() || !layer.have_frame || !anything_shown(window)) return {};
    return layer.covered;
}

void sdl_imgui_renderer_closing(SDL_Renderer* renderer) {
    if (layer.bound == renderer) unbind_renderer();
}

void sdl_imgui_surfaces_changed(os_window window) {
    if (window == host()) layer.cache_unshown = true;
}

void sdl_imgui_window_closing(os_window window) {
    layer.chrome.erase(window);
    if (window != host()) return;
    drop_software_renderer();
    // The platform backend was set up with this window; a later main window sets it up again.
    if (layer.context) {
        unbind_renderer();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(layer.context);
        layer.context = nullptr;
        layer.have_frame = false;
        layer.covered.clear();
        layer.queue.clear();
        layer.bar_open = false;
    }
}

// A window to show a view in: the main window, while it is shown.
bool can_show_views() {
    SDL_Window* w = sdl_window_handle(host());
    if (layer.in_frame) return false;
    return w && !(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN) && ensure_context();
}

bool sdl_imgui_run_modal(const std::function<bool(bool top)>& frame) {
    if (!can_show_views()) return false;
    // A press the window saw is released for the window; the view starts with the mouse free.
    modal_view view{frame};
    layer.views.push_back(&view);
    layer.frame_due = true;
    bool quit = false;
    int quit_code = 0;
    while (!view.done && host()) {
        os_message m;
        while (!quit && os_peek_message(&m)) {
            if (m.id == OS_MSG_QUIT) {
                quit = true;
                quit_code = int(m.wparam);
                break;
            }
            if (is_input_message(m.id)) continue;
            os_dispatch_message(m);
        }
        if (quit) break;
        if (view.done) break;
        SDL_Delay(10);
    }
    std::erase(layer.views, &view);
    layer.frame_due = true;
    if (quit) {
        for (modal_view* v : layer.views) v->done = true;
        os_post_quit(quit_code);
    }
    return true;
}

std::string sdl_imgui_text(std::string_view sjis) { return shown_text(sjis); }

ImFont* sdl_imgui_dialog_font() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.Size > 1 ? atlas->Fonts[1] : nullptr;
}

bool sdl_imgui_message_box(const std::string& text, const std::string& caption, os_box_buttons buttons,
                           os_box_icon icon, os_box_answer* answer) {
    if (!can_show_views()) return false;
    box_view b{caption, text, buttons, icon, next_box_serial++, std::nullopt};
    want_glyphs(text);
    want_glyphs(caption);
    sdl_imgui_run_modal([&](bool top) { return draw_box(b, top); });
    *answer = b.answer.value_or(os_box_default_answer(buttons));
    return true;
}
