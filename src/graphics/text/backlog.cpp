/*
 * Keeps the text history as variable-length entries packed against the end of one fixed byte
 * array, and finds page starts in it. Appends go through push_entry, which shifts the old bytes
 * towards the front; the walkers go backwards by the size field and forwards by the NUL. What
 * counts as a page start depends on console.page_rule, which is shared state, so a walk from a
 * plain offset uses whichever rule was set before it.
 */
#include "graphics/text/backlog.h"

#include <algorithm>
#include <cstring>

#include "graphics/text/console.h"

namespace {

// Starts as zeros, so a backward walk that reaches the unused front reads size 0 and stops.
backlog_bytes buffer{};

constexpr int32_t clear_entry_size = 5;  // "\w", NUL, u16

// The u16 size of the entry ending at e; 0 when e cannot end an entry.
int32_t size_before(int32_t e) {
    if (e < 2 || e > backlog_size) return 0;
    return int32_t(buffer[std::size_t(e - 2)]) | int32_t(buffer[std::size_t(e - 1)]) << 8;
}

// The entry at o is the 5-byte escape "\" letter NUL (its size field checked too).
bool short_escape_at(int32_t o, char letter) {
    if (o < 0 || o + clear_entry_size > backlog_size) return false;
    const uint8_t* p = buffer.data() + o;
    return p[0] == '\\' && p[1] == uint8_t(letter) && p[2] == 0 &&
           size_before(o + clear_entry_size) == clear_entry_size;
}

// The "n" escape may have any length, so only its first two bytes are tested, while the entry
// before it must be exactly 5 bytes long.
bool page_start_at(int32_t e) {
    if (short_escape_at(e, 'w')) return true;
    if (console.page_rule != backlog_page_rule) return false;
    if (e + 1 >= backlog_size || buffer[std::size_t(e)] != '\\' || buffer[std::size_t(e + 1)] != 'n') return false;
    // The entry directly before: the 5-byte "\p" or "\n".
    return short_escape_at(e - clear_entry_size, 'p') || short_escape_at(e - clear_entry_size, 'n');
}

// A text entry or a "p" escape: something a page shows.
bool shows_something(const backlog_entry& entry) {
    return !entry.escape || (!entry.text.empty() && entry.text[0] == 'p');
}

void push_entry(std::string_view prefix, std::string_view body) {
    // A NUL inside the body would make the forward length and the stored size disagree.
    body = up_to_nul(body);
    std::size_t size = prefix.size() + body.size() + 3;
    if (size > std::size_t(backlog_size)) return;
    std::memmove(buffer.data(), buffer.data() + size, buffer.size() - size);
    uint8_t* p = buffer.data() + (buffer.size() - size);
    std::copy(prefix.begin(), prefix.end(), p);
    std::copy(body.begin(), body.end(), p + prefix.size());
    p[size - 3] = 0;
    // Low byte first: an entry of 300 bytes ends in 2C 01.
    p[size - 2] = uint8_t(size);
    p[size - 1] = uint8_t(size >> 8);
}

}  // namespace

backlog_bytes& backlog_buffer() { return buffer; }

bool backlog_recording() { return console.replay_state == 0 && console.backlog_suspend == 0; }

void backlog_append(std::string_view text) {
    if (backlog_recording()) push_entry({}, text);
}

void backlog_append_escape(std::string_view escape) {
    if (backlog_recording()) push_entry("\\", escape);
}

void backlog_clear_all() { buffer.fill(0); }

// The returned text is a view into the live buffer, so an append or a clear changes the bytes
// under it.
backlog_entry backlog_entry_at(int32_t o) {
    if (o < 0 || o >= backlog_size) return {};
    const char* p = reinterpret_cast<const char*>(buffer.data() + o);
    std::size_t length = strnlen(p, std::size_t(backlog_size - o));
    if (std::size_t(o) + length + 3 > std::size_t(backlog_size)) return {};
    std::string_view text(p, length);
    bool escape = !text.empty() && text[0] == '\\';
    if (escape) text.remove_prefix(1);
    return {true, escape, text, int32_t(length + 3)};
}

int32_t backlog_prev_start(int32_t x) {
    if (x == -1 || x == -2) {
        console.page_rule = x == -1 ? backlog_window_rule : backlog_page_rule;
        x = backlog_size;
    }
    if (x < 3 || x > backlog_size) return x;
    bool seen = false;
    for (int32_t e = x;;) {
        int32_t size = size_before(e);
        if (size < 3 || size > e) return x;
        e -= size;
        if (e <= 2) return x;
        backlog_entry entry = backlog_entry_at(e);
        if (entry.valid && shows_something(entry)) seen = true;
        // From the very end the last page start counts even with nothing after it; from elsewhere,
        // starts with nothing shown before x are skipped. With "\w" and the text "Hi" as the last
        // entries, the walk goes 40,000, 39,995, 39,990 and returns 39,990.
        if (page_start_at(e) && (seen || x == backlog_size)) return e;
    }
}

int32_t backlog_next_start(int32_t x) {
    if (x == -1) return backlog_size;
    backlog_entry at = backlog_entry_at(x);
    if (!at.valid) return x;
    int32_t e = x + at.size;
    for (;;) {
        if (e >= backlog_size) return x;
        if (page_start_at(e)) break;
        backlog_entry entry = backlog_entry_at(e);
        if (!entry.valid) return x;
        e += entry.size;
    }
    // Over what follows the page start: further page starts move it, anything shown ends the search.
    for (int32_t f = e + backlog_entry_at(e).size; f < backlog_size;) {
        backlog_entry entry = backlog_entry_at(f);
        if (!entry.valid) break;
        if (page_start_at(f))
            e = f;
        else if (shows_something(entry))
            break;
        f += entry.size;
    }
    return e;
}

void backlog_drop_last_page() {
    // a is the last clear entry and b the one before it, or a again when there is none. Without
    // any clear entry both are 40,000, which the next test rejects.
    int32_t a = backlog_prev_start(-1);
    int32_t b = backlog_prev_start(a);
    if (!short_escape_at(b, 'w')) return;
    std::size_t keep = std::size_t(b + clear_entry_size);
    // The kept bytes move before the front is zeroed, because they start at offset 0.
    std::memmove(buffer.data() + (buffer.size() - keep), buffer.data(), keep);
    std::memset(buffer.data(), 0, buffer.size() - keep);
}
