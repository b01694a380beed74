// The sdl backend's ImGui layer: what is drawn inside the main window over the engine's picture.
//
// It shows the window's menu bar (os_menu.h), the status strip, the start-up notice and message
// boxes, and runs modal views that other parts of the backend draw with ImGui (dialogs). One layer
// serves the main window (the oldest one open); it draws with Dear ImGui in IPAPGothic, found
// through the platform's own fontconfig configuration (os_font_face_file).
//
// Where things lie, in the layer's space (the SDL window's pixels in a window; the virtual display of
// the chosen mode in full screen, see sdl_present.h):
// - In a window with a bar, the bar is one menu line above the client area: the SDL window is that
//   much taller (the room), and client sizes and mouse positions leave it out.
// - In full screen the bar lies over the top of the picture while the window geometry reveals it
//   (it moves the client area down by the bar's height, so the client area's top lies at or below
//   the bar's bottom).
// - A bar called up for the keyboard (os_window_menu_popup_bar) on a window that keeps no room for it
//   lies over the client area's top until it closes.
// - The status strip is the bottom line of the client area, the room the window geometry keeps for
//   the status bar, while its text is not empty.
// - Boxes, the notice and modal views are centred. While no window exists, the start-up notice is
//   shown in a small window of the layer's own, centred on the screen.
//
// Input: while the bar is open (a menu of it dropped down, or the bar called up), a box or a modal
// view is up, every key and mouse event goes to the layer and the windows get no input message;
// otherwise the layer takes only the mouse events over the bar. A button pressed on the layer is
// also released there (and one pressed in the client area is released there).
//
// Messages: opening the bar posts OS_MSG_INITMENU (wparam: the bar's menu), closing it
// OS_MSG_MENUSELECT (wparam 0xFFFF0000, lparam 0), choosing an item OS_MSG_MENUSELECT and then
// OS_MSG_COMMAND (wparam: the item's id, lparam 0); a command of the bar's own line chosen with the
// bar closed posts OS_MSG_INITMENU first.
//
// Main thread only.
#pragma once
#include <SDL.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_dialogs.h"
#include "platform/os_window.h"

struct ImFont;

// One menu line: the bar's height, and the status strip's without its border line.
constexpr int sdl_imgui_bar_height = 20;

// With the backend's install: forgets everything. At exit, before SDL goes.
void sdl_imgui_install();
void sdl_imgui_exiting();

// The room the window keeps above its client area for its bar (0 or the bar's height), brought in line
// with the window's menu first: the SDL window grows or shrinks by it (never in full screen).
int sdl_imgui_room(os_window window);
// The room as it stands, without bringing it in line (while a paint draws).
int sdl_imgui_room_now(os_window window);
// Whether the bar shows now.
bool sdl_imgui_bar_visible(os_window window);

// An SDL event on its way to becoming messages: true when the layer took it, so no message is posted.
bool sdl_imgui_take_event(const SDL_Event& e);
// After each collection of events: makes a new frame of the layer when something changed and shows it.
void sdl_imgui_step();

// Draws the layer of the window over what was drawn: with the renderer (the accelerated path) or onto
// the target surface (the software path: the window surface, or the full-screen canvas). On the
// software path shown holds the rectangles the paint drew (none: all of the layer is drawn again);
// the rectangles the layer drew are added to it, for a partial update.
void sdl_imgui_draw(os_window window, SDL_Renderer* renderer, SDL_Surface* target, std::vector<SDL_Rect>* shown);
// The rectangles of the software target the layer covers with opaque pixels: a paint need not draw
// under them, since the layer's copy goes over them.
std::vector<SDL_Rect> sdl_imgui_opaque(os_window window);
// A renderer is about to be destroyed, or the window's surfaces changed (size, full screen, a
// renderer took the window): the layer lets go of what it made for them.
void sdl_imgui_renderer_closing(SDL_Renderer* renderer);
void sdl_imgui_surfaces_changed(os_window window);
void sdl_imgui_window_closing(os_window window);

// A modal view over the main window: frame draws one frame of it with ImGui (top: it is the topmost
// view and takes the input; a view below should draw with ImGuiWindowFlags_NoInputs) and returns
// false once it is done. Runs until then; meanwhile the windows get their paints, timers and posted
// messages but no input. A quit message ends every view (and is posted again). False when no window
// is shown to show it in (frame was never called). frame runs inside an ImGui frame of the layer: it
// must neither take messages nor raise a box (a view that asks a question draws it itself, or ends
// and leaves the question to its caller).
bool sdl_imgui_run_modal(const std::function<bool(bool top)>& frame);

// The dialogs' font: the layer's face at the height of a 9-point template font on a 96-dpi screen.
inline constexpr float sdl_imgui_dialog_font_pixels = 12.0f;
ImFont* sdl_imgui_dialog_font();

// A Shift-JIS text as a view hands it to ImGui (UTF-8); characters the font atlas lacks are added
// before the next frame.
std::string sdl_imgui_text(std::string_view sjis);

// A message box drawn in the main window (texts UTF-8). False when no window is shown to show it in.
bool sdl_imgui_message_box(const std::string& text, const std::string& caption, os_box_buttons buttons,
                           os_box_icon icon, os_box_answer* answer);
