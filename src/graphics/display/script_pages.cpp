// The screen page for the script built-ins: its handle, a new front page, saving a page as KWT.
#include "graphics/display/script_pages.h"

#include "core/config/settings.h"
#include "core/diag/debug_log.h"
#include "core/diag/report_error.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/kwt_image.h"
#include "graphics/page/page.h"
#include "graphics/sprite/sprite.h"

int32_t screen_page_handle() {
    page* p = get_screen_page();
    return p ? int32_t(p->id) : 0;
}

bool front_page_set(int32_t handle) {
    const uint32_t id = uint32_t(handle);
    page* p = page_find(id);
    if (!p || p->bits != 32) return false;
    const int32_t w = p->width, h = p->height;
    page* old = get_screen_page();
    const uint32_t old_id = old ? old->id : 0;
    if (old_id == id) return true;
    client_size_set(w, h);
    // The sprites move to the new page first; then the old one is an ordinary page, freed unless a
    // sprite still shows it.
    if (old_id) {
        sprite_front_page_change(old_id, id);
        old = page_find(old_id);
        old->keep = 0;
        page_free(old, 0);
    }
    p = page_find(id);
    p->keep = 1;
    set_screen_page(p);
    if (env_usedirect3d()) d3d_present_init(w, h);
    window_set_client_size(w, h, -1);
    window_relayout();
    return true;
}

void page_save_to_cache(int32_t handle, const std::string& name) {
    page* p = page_find(uint32_t(handle));
    if (!p) {
        report_error("page_save_kwt : ページが存在しません");
        return;
    }
    if (!kwt_save_to_cache_folder(name, *p)) debug_log_write("page_save_kwt: an 8-bit page is not saved as KWT");
}
