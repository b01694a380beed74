// The headless backend: deterministic, no display, driven by tests.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/headless/headless_control.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_internal.h"
#include "platform/os_backend.h"
#include "platform/os_files_internal.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

namespace {

// Stands in for the desktop: plugs a table of functions into the os_backend layer that answer from
// memory, and exposes the controls tests use to steer them. Calls come in through
// headless_backend, read or change the one shared state object, and leave a trace in the log
// through headless_log. Time comes from the virtual clock, and input events are delivered as that
// clock reaches them. An install or a reset replaces state as a whole, so settings have to be made
// after it. The log file lives outside state and stays open across a reset.
struct headless_state {
    std::deque<os_box_answer> answers;
    std::vector<headless_box> boxes;
    std::vector<std::string> opened;
    std::optional<std::string> clipboard;
    bool fail_clipboard = false;
    int screen_w = 1920, screen_h = 1080;
    uint32_t limit = 0;
    bool limit_fired = false;
    bool medium_removable = false;
};

headless_state state;
// Guards log_file, both the pointer and the writes through it. It is not recursive, so
// headless_log must not be called while it is held.
std::mutex log_lock;
std::FILE* log_file = nullptr;
std::string screenshot_path;

// Works byte by byte, so it needs UTF-8: there every byte of a multi-byte character is 0x80 or
// above, while the second byte of a Shift-JIS character can equal a backslash. Shift-JIS text
// therefore goes through sjis_to_utf8 before it is logged.
std::string escape_log_field(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

uint32_t h_time_ms() { return headless_clock_now(); }
// A sleep ends early at the next input event's time, so the event is delivered on time. A worker's
// sleep waits for the clock instead (headless_clock.cpp).
void h_sleep_ms(uint32_t ms) {
    uint32_t elapsed = headless_clock_now() - headless_start_ms;
    // At 40 ms elapsed with the next event at 70, a sleep of 100 advances only 30. An event
    // already due does not shorten the sleep, and the test for it also keeps the unsigned
    // subtraction from wrapping.
    if (std::optional<uint32_t> next = headless_input_next_time(); next && *next > elapsed && *next - elapsed < ms)
        ms = *next - elapsed;
    headless_clock_advance(ms);
}

os_local_time h_now() {
    // 2026-01-01 00:00:00, a Thursday, moved on by the clock: hours and minutes suffice for a run.
    uint64_t ms = headless_clock_now() - headless_start_ms;
    uint64_t s = ms / 1000;
    int days = int(s / 86400);
    // For example, 90,061,001 ms gives 90,061 s, so one day, and the result is 2 January,
    // 01:01:01.001, weekday 5. After 31 days the day of the month starts again at 1 while the
    // weekday runs on.
    os_local_time t{2026,          1, 1 + days % 31, int(s / 3600 % 24), int(s / 60 % 60), int(s % 60), int(ms % 1000),
                    (4 + days) % 7};
    return t;
}

void h_collect_events() {
    const uint32_t elapsed = headless_clock_now() - headless_start_ms;
    // Input goes first, so events due at the very moment the limit is reached are still delivered
    // before the quit is posted.
    headless_input_deliver(elapsed);
    // A limit of 0 means none. The flag keeps later calls from posting the quit again, since
    // elapsed stays past the limit.
    if (state.limit && !state.limit_fired && elapsed >= state.limit) {
        state.limit_fired = true;
        os_post_quit(0);
    }
}

bool h_window_open(os_window, const os_window_state& s) {
    headless_log("title", {sjis_to_utf8(s.title)});
    return true;
}

void h_window_update(os_window, const os_window_state& s, uint32_t what) {
    if (what & OS_UPDATE_TITLE) headless_log("title", {sjis_to_utf8(s.title)});
}

void h_window_close(os_window) {}

void h_window_client_size(os_window, os_window_state& s, int* w, int* h) {
    *w = s.rect.width();
    *h = s.rect.height();
}

void h_window_to_front(os_window) {}

os_box_answer h_message_box(os_window owner, const char* text, const char* caption, os_box_buttons buttons,
                            os_box_icon icon, bool topmost) {
    // The default answer serves only when the queue is empty; each box uses up one queued answer.
    os_box_answer a = os_box_default_answer(buttons);
    if (!state.answers.empty()) {
        a = state.answers.front();
        state.answers.pop_front();
    }
    // The record keeps the caption and text as passed in, while the log line gets them as UTF-8.
    // Neither pointer may be null, as both become strings here.
    state.boxes.push_back({owner, buttons, icon, topmost, caption, text, a});
    headless_log("box",
                 {os_box_buttons_name(buttons), sjis_to_utf8(caption), sjis_to_utf8(text), os_box_answer_name(a)});
    return a;
}

std::optional<std::string> h_clipboard_get() { return state.clipboard; }

bool h_clipboard_set(std::string_view text) {
    // A refused write leaves the earlier text in place and logs nothing.
    if (state.fail_clipboard) return false;
    state.clipboard = std::string(text);
    headless_log("clipboard", {sjis_to_utf8(text)});
    return true;
}

void h_screen_size(int* w, int* h) {
    *w = state.screen_w;
    *h = state.screen_h;
}

bool h_desktop_open(const std::string& target) {
    state.opened.push_back(target);
    headless_log("open", {sjis_to_utf8(target)});
    return true;
}

void h_exiting(int code) {
    // Picture and sound finish first, so that anything they log still comes before the exit line.
    headless_present_exiting();
    headless_audio_exiting();
    headless_log("exit", {std::to_string(code)});
    // Taken only after headless_log has returned, because that call locks the same mutex.
    std::lock_guard guard(log_lock);
    if (log_file) std::fflush(log_file);
}

bool h_medium_removable(const std::string&) { return state.medium_removable; }

// The entries are matched by position, so their order must follow the members of os_backend.
const os_backend headless_backend = {
    "headless",           h_time_ms,         h_sleep_ms,      h_now,
    h_collect_events,     h_window_open,     h_window_update, h_window_close,
    h_window_client_size, h_window_to_front, h_message_box,   h_clipboard_get,
    h_clipboard_set,      h_screen_size,     h_exiting,       h_desktop_open,
    nullptr,              h_medium_removable, headless_dialog_loop, headless_file_dialog,
};

// The match is exact, with no trimming or change of case. When ok comes back false the returned
// answer is only a filler and must not be used.
os_box_answer parse_answer(std::string_view s, bool* ok) {
    *ok = true;
    if (s == "ok") return os_box_answer::ok;
    if (s == "cancel") return os_box_answer::cancel;
    if (s == "yes") return os_box_answer::yes;
    if (s == "no") return os_box_answer::no;
    if (s == "retry") return os_box_answer::retry;
    *ok = false;
    return os_box_answer::ok;
}

// Unwinds to whoever catches headless_exit, carrying the exit code, once headless_intercept_exit
// has set it.
void throw_exit(int code) { throw headless_exit{code}; }

// Reads the input file; a file that cannot be read or a line that does not parse ends the program
// before start-up, naming the line.
void load_input_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // An empty file gets past this: copying nothing sets the failure flag on text, not on in, and
    // an empty script is parsed.
    if (!in) {
        std::fprintf(stderr, "brivel: BRIVEL_HEADLESS_INPUT: %s cannot be read\n", path);
        os_exit(-1);
    }
    headless_input_script script = headless_input_parse(text.str());
    if (script.error_line) {
        std::fprintf(stderr, "brivel: BRIVEL_HEADLESS_INPUT line %d: %s\n", script.error_line, script.error.c_str());
        os_exit(-1);
    }
    headless_input_load(std::move(script.events));
}

}  // namespace

void headless_install() {
    headless_clear_dialogs();
    state = headless_state{};
    os_backend_install(&headless_backend);
    os_workers_install(&headless_workers);
    headless_clock_reset();
    headless_input_install();
    headless_present_reset();
    headless_audio_reset();
}

bool headless_install_from_environment() {
    // Must come before the variables are read, since it replaces state and would wipe the answers
    // and the limit.
    headless_install();
    if (const char* path = std::getenv("BRIVEL_HEADLESS_LOG"); path && *path) {
        std::lock_guard guard(log_lock);
        log_file = std::fopen(path, "w");
        // Gives up at once, leaving the remaining variables unread.
        if (!log_file) return false;
    }
    if (const char* list = std::getenv("BRIVEL_HEADLESS_ANSWERS")) {
        std::string_view rest = list;
        // Takes one word per round up to the next comma. Words that are no answer are skipped:
        // "yes,,maybe,no" queues yes and no.
        while (!rest.empty()) {
            std::size_t comma = rest.find(',');
            std::string_view word = rest.substr(0, comma);
            bool ok;
            os_box_answer a = parse_answer(word, &ok);
            if (ok) state.answers.push_back(a);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    if (const char* limit = std::getenv("BRIVEL_HEADLESS_LIMIT_MS"); limit && *limit) {
        char* end;
        unsigned long v = std::strtoul(limit, &end, 10);
        // The whole value has to be a number: "5000" sets the limit, "5s" leaves it at 0, which is
        // none.
        if (*end == '\0') state.limit = uint32_t(v);
    }
    if (const char* shot = std::getenv("BRIVEL_HEADLESS_SCREENSHOT")) screenshot_path = shot;
    if (const char* wav = std::getenv("BRIVEL_HEADLESS_AUDIO"); wav && *wav)
        headless_audio_set_wav_path(wav);
    else
        headless_audio_keep_recording(false);
    if (const char* input = std::getenv("BRIVEL_HEADLESS_INPUT"); input && *input) load_input_file(input);
    return true;
}

void headless_reset() {
    headless_clear_dialogs();
    // Carried over the fresh state, which would set it to 0. The fired flag does start afresh, so
    // the limit applies again from the reset clock.
    uint32_t limit = state.limit;
    state = headless_state{};
    state.limit = limit;
    os_backend_install(&headless_backend);
    os_workers_install(&headless_workers);
    headless_clock_reset();
    headless_input_install();
    headless_present_reset();
    headless_audio_reset();
}

void headless_set_time(uint32_t ms) { headless_clock_set(ms); }
void headless_advance(uint32_t ms) { headless_clock_advance(ms); }

void headless_push_answers(std::initializer_list<os_box_answer> answers) {
    // Appended behind answers still waiting; h_message_box takes them from the front.
    state.answers.insert(state.answers.end(), answers.begin(), answers.end());
}

// Refers to the live list: a later box may move its elements, so don't hold on to a reference to
// one of them.
const std::vector<headless_box>& headless_boxes() { return state.boxes; }
void headless_clear_boxes() { state.boxes.clear(); }

const std::vector<std::string>& headless_opened() { return state.opened; }

void headless_clipboard_from_outside(std::optional<std::string> text) {
    // Stored before the notice goes out, so a read of the clipboard during that call finds the new
    // text. The fail_clipboard setting has no say here.
    state.clipboard = std::move(text);
    os_clipboard_changed_outside();
}
void headless_fail_clipboard(bool fail) { state.fail_clipboard = fail; }

void headless_set_screen_size(int width, int height) {
    state.screen_w = width;
    state.screen_h = height;
}

void headless_set_medium_removable(bool removable) { state.medium_removable = removable; }

void headless_fail_next_replace(int stage) { os_files_fail_next_replace(stage); }

void headless_set_limit(uint32_t limit_ms) {
    // Measured from the clock's start, not from this call: a limit of 500 set at 800 ms elapsed
    // posts the quit at the next collecting of events.
    state.limit = limit_ms;
    state.limit_fired = false;
}

void headless_intercept_exit() { os_set_exit_interceptor(throw_exit); }

void headless_log(std::string_view kind, std::initializer_list<std::string_view> fields) {
    // Held until the line is written, so lines logged by different threads do not mix.
    std::lock_guard guard(log_lock);
    if (!log_file) return;
    std::string line(kind);
    for (std::string_view f : fields) {
        line += '\t';
        line += escape_log_field(f);
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), log_file);
    // Flushed line by line, so what was logged has left the program's buffer even if the run ends
    // abruptly.
    std::fflush(log_file);
}

const std::string& headless_screenshot_path() { return screenshot_path; }
