/*
 * Holds the single console record and the operations that keep its parts consistent: the slots
 * behind the pending text, the cursor steps, the bounded kept texts and the voice-line log. A
 * pending text lives in a slot that current_pending names, so setting and dropping it change both.
 * In the log a voice name is stored first, the quotation start then counts its entry, and closing
 * derives the height from the cursor.
 */
#include "graphics/text/console.h"

#include "core/config/settings.h"
#include "platform/sjis.h"

console_record console;

int32_t message_window_state() { return console.open; }

// --- Pending text.

std::string* console_pending_text() {
    int32_t k = console.current_pending;
    if (k < 0 || k >= pending_text_slots) return nullptr;
    return &console.pending[std::size_t(k)].text;
}

// Only reserves the slot; current_pending stays as it is until the caller sets it.
pending_text_slot* pending_text_alloc() {
    for (pending_text_slot& s : console.pending)
        if (!s.in_use) {
            s.in_use = 1;
            s.text.clear();
            return &s;
        }
    return nullptr;
}

void pending_text_release(pending_text_slot* slot) {
    if (!slot) return;
    slot->in_use = 0;
    slot->text.clear();
}

void console_drop_pending() {
    int32_t k = console.current_pending;
    if (k >= 0 && k < pending_text_slots) pending_text_release(&console.pending[std::size_t(k)]);
    console.current_pending = -1;
}

// text must lie outside the pending slot, which is cleared before text is read. If no slot is
// free, nothing is pending afterwards.
void console_set_pending(std::string_view text) {
    console_drop_pending();
    pending_text_slot* s = pending_text_alloc();
    if (!s) return;
    s->text = sjis_cut(up_to_nul(text), pending_text_max);
    console.current_pending = int32_t(s - console.pending.data());
}

// --- The cursor.

void console_new_line() {
    text_style& s = console.style;
    if (env_tategaki()) {
        s.cursor_x = int32_t(uint32_t(s.cursor_x) - uint32_t(s.pitch));
        s.cursor_y = int32_t(uint32_t(s.origin_y) + uint32_t(s.indent));
    } else {
        s.cursor_x = int32_t(uint32_t(s.origin_x) + uint32_t(s.indent));
        s.cursor_y = int32_t(uint32_t(s.cursor_y) + uint32_t(s.pitch));
    }
}

void console_first_line() {
    text_style& s = console.style;
    s.cursor_x = env_tategaki() ? int32_t(uint32_t(s.origin_x) + uint32_t(s.area_width)) : s.origin_x;
    s.cursor_y = s.origin_y;
}

void text_keep_append(std::string& kept, std::string_view add, std::size_t max) {
    // Without this test max - kept.size() could wrap to a huge length.
    if (kept.size() >= max) return;
    kept += sjis_cut(add, max - kept.size());
}

// --- The voice-line log.

void voice_line_log_clear() { console.voice_log = {}; }

void voice_line_log_quote_start(int32_t top) {
    voice_line_log_record& log = console.voice_log;
    if (log.count < 0 || log.count >= voice_line_log_size) return;
    voice_line_entry& e = log.entries[std::size_t(log.count)];
    e.quoted = 1;
    if (!e.voice.empty()) {
        e.top = top;
        ++log.count;
    }
}

void voice_line_log_close_height() {
    voice_line_log_record& log = console.voice_log;
    // A count of 20 is valid here, unlike in the functions that write at count, because the last
    // entry is at count - 1.
    if (log.count <= 0 || log.count > voice_line_log_size) return;
    voice_line_entry& e = log.entries[std::size_t(log.count - 1)];
    // A height of 0 marks an open entry. With cursor y 100, pitch 30 and top 70 the height becomes
    // 60.
    if (e.height == 0)
        e.height = int32_t(uint32_t(console.style.cursor_y) + uint32_t(console.style.pitch) - uint32_t(e.top));
}

void voice_line_log_add_voice(std::string_view file) {
    voice_line_log_record& log = console.voice_log;
    if (log.count < 0 || log.count >= voice_line_log_size) return;
    int32_t k = log.count;
    // After a quotation start has counted the entry, further voices still belong to it. Voice a, a
    // quotation start, then b and c leave entry 0 with voice "a" and further voices "b,c".
    if (k > 0 && log.entries[std::size_t(k - 1)].quoted) --k;
    voice_line_entry& e = log.entries[std::size_t(k)];
    file = up_to_nul(file);
    if (file.size() > voice_name_max) return;
    if (e.voice.empty()) {
        e.voice = file;
    } else if (e.more_voices.empty()) {
        e.more_voices = file;
    } else if (e.more_voices.size() + 1 + file.size() <= voice_name_max) {
        e.more_voices += ',';
        e.more_voices += file;
    }
}

namespace {
const voice_line_entry* voice_entry(int32_t n) {
    // Checked against the array and not the count, so an entry not yet counted can be read.
    if (n < 0 || n >= voice_line_log_size) return nullptr;
    return &console.voice_log.entries[std::size_t(n)];
}
}  // namespace

int32_t voicelog_top(int32_t n) { return voice_entry(n) ? voice_entry(n)->top : 0; }
int32_t voicelog_height(int32_t n) { return voice_entry(n) ? voice_entry(n)->height : 0; }
std::string voicelog_voice(int32_t n) { return voice_entry(n) ? voice_entry(n)->voice : std::string(); }
std::string voicelog_voices(int32_t n) { return voice_entry(n) ? voice_entry(n)->more_voices : std::string(); }

// --- Lifecycle.

void console_reset() {
    console_drop_pending();
    // Slots taken by pending_text_alloc without becoming the pending text are freed here too.
    for (pending_text_slot& s : console.pending) pending_text_release(&s);
    console.skip_top_newline = 0;
    console.open = 0;
    console.backlog_suspend = 0;
    console.voice_skip = env_voiceskipdef();
}

// The default initialisers apply again, so speed and current_pending return to -1 and not to 0.
void console_clear_all() { console = {}; }

int32_t get_text_speed() { return console.style.speed; }
