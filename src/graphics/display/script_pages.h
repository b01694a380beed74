// The screen page as the script built-ins see it: its handle, another page made the screen page, and
// a page saved into the picture cache. Pages come as script handles and are looked up at each call.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

// The handle of the screen page, 0 without one.
int32_t screen_page_handle();

// Makes the page the screen page, in this order: the page's size becomes the screen size
// (CLIENT_WIDTH and CLIENT_HEIGHT), the sprites and the dirty-tile grid of the old screen page move
// to it, the old screen page loses its keep flag and is freed unless a sprite still shows it as its
// picture, the page gets the keep flag and is presented (with USEDIRECT3D the accelerated path is set
// up again for its size), and the window takes its size as the client size and is laid out again.
// The screen page itself changes nothing. False, with nothing changed, when the handle names no
// 32-bit page: a screen page is always 32-bit, as presentation and the compositor need.
bool front_page_set(int32_t handle);

// Writes the page as a KWT file named name (".kwt" added when the name has no ".") into the picture
// cache folder and makes it findable by name at once. A handle that names no page is reported
// ("page_save_kwt : ページが存在しません"); an 8-bit page has no true-colour pixels to write and is
// left unsaved, with a note in the debug log.
void page_save_to_cache(int32_t handle, const std::string& name);
