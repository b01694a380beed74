// Reading the input file (headless_input.h draws its lines) into timed events: the whole text or,
// at the first bad line, nothing but that line's number and what is wrong with it.
#include <charconv>

#include "platform/headless/headless_input.h"
#include "platform/os_keys.h"
#include "platform/sjis.h"

namespace {

struct key_name {
    std::string_view name;
    uint32_t vk;
};

// Matched exactly, capitals included. Letters, digits, F1-F12 and the NUMPAD keys are worked out
// in parse_key instead.
constexpr key_name named_keys[] = {
    {"RETURN", OS_VK_RETURN}, {"ESCAPE", OS_VK_ESCAPE}, {"SPACE", OS_VK_SPACE},     {"TAB", OS_VK_TAB},
    {"BACK", OS_VK_BACK},     {"SHIFT", OS_VK_SHIFT},   {"CONTROL", OS_VK_CONTROL}, {"MENU", OS_VK_MENU},
    {"CAPITAL", OS_VK_CAPITAL}, {"UP", OS_VK_UP},       {"DOWN", OS_VK_DOWN},       {"LEFT", OS_VK_LEFT},
    {"RIGHT", OS_VK_RIGHT},   {"PRIOR", OS_VK_PRIOR},   {"NEXT", OS_VK_NEXT},       {"HOME", OS_VK_HOME},
    {"END", OS_VK_END},       {"INSERT", OS_VK_INSERT}, {"DELETE", OS_VK_DELETE},
};

// The whole field must be a decimal number: "12x", "+5" and the empty field fail. Reading into 64
// bits lets the range test catch 3000000000, and from_chars itself reports anything larger than
// that type. *out is written only on success.
bool parse_int(std::string_view s, int32_t* out) {
    if (s.empty()) return false;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}

// Takes names such as F7: the prefix, then a number in lo ... hi. A false return may still have
// written *out, when the number parsed but lay outside the range.
bool parse_number_suffix(std::string_view s, std::string_view prefix, int lo, int hi, int32_t* out) {
    if (s.size() <= prefix.size() || s.substr(0, prefix.size()) != prefix) return false;
    std::string_view digits = s.substr(prefix.size());
    // One spelling per key: "F01" is refused, while the single 0 of "NUMPAD0" passes.
    if (digits.size() > 1 && digits[0] == '0') return false;
    return parse_int(digits, out) && *out >= lo && *out <= hi;
}

std::optional<uint32_t> parse_key(std::string_view s) {
    // The virtual-key codes of A-Z and 0-9 are their ASCII codes. This also takes a bare "F" as
    // the letter.
    if (s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= '0' && s[0] <= '9'))) return uint32_t(s[0]);
    int32_t n;
    // The function keys have consecutive codes, so F12 is OS_VK_F1 + 11. F13 fails the range, is
    // not in the table either, and ends as an unknown name.
    if (parse_number_suffix(s, "F", 1, 12, &n)) return uint32_t(OS_VK_F1 + n - 1);
    if (parse_number_suffix(s, "NUMPAD", 0, 9, &n)) return uint32_t(OS_VK_NUMPAD0 + n);
    for (const key_name& k : named_keys)
        if (k.name == s) return k.vk;
    return std::nullopt;
}

// The numbers index the button tables of headless_input.cpp.
std::optional<int32_t> parse_button(std::string_view s) {
    if (s == "left") return 0;
    if (s == "right") return 1;
    if (s == "middle") return 2;
    return std::nullopt;
}

// Counting '\r' as blank lets files with CRLF line ends parse like the others.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The fields of a line, up to a comment; offsets kept so that a dialog text takes the rest as it is.
struct field {
    std::string_view text;
    std::size_t end;  // offset just past it in the line
};

// Splits at blanks and sets *comment_at to the '#' or, without a comment, to the line's length, so
// a caller can always cut there. The fields are views into the line and live no longer than its
// text.
std::vector<field> split(std::string_view line, std::size_t* comment_at) {
    std::vector<field> out;
    std::size_t i = 0;
    *comment_at = line.size();
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        // Tested only where a field begins, so "a#b" stays one field and "a #b" ends after the a.
        if (line[i] == '#') {
            *comment_at = i;
            break;
        }
        std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        out.push_back({line.substr(start, i - start), i});
    }
    return out;
}

// One event from the fields after T; an error text when they do not make one.
const char* parse_event(std::string_view line, std::size_t comment_at, const std::vector<field>& f,
                        headless_input_event* e) {
    // The caller has made sure that f[1] exists; f[0] is T.
    std::string_view verb = f[1].text;
    std::size_t n = f.size();
    // Counts include T and the verb, so "100 key down A" has 4. Each test puts the count first, so
    // the fields read after it are there.
    auto want = [&](std::size_t count) { return n == count; };
    if (verb == "key") {
        if (!want(4) || (f[2].text != "down" && f[2].text != "up")) return "key down|up NAME";
        std::optional<uint32_t> vk = parse_key(f[3].text);
        if (!vk) return "unknown key name";
        e->kind = f[2].text == "down" ? headless_input_kind::key_down : headless_input_kind::key_up;
        e->a = int32_t(*vk);
        return nullptr;
    }
    if (verb == "move") {
        if (!want(4) || !parse_int(f[2].text, &e->a) || !parse_int(f[3].text, &e->b)) return "move X Y";
        // Negative positions are allowed, but both must fit in signed 16 bits: "move 40000 0" is
        // refused.
        if (e->a < -32768 || e->a > 32767 || e->b < -32768 || e->b > 32767) return "move X Y";
        e->kind = headless_input_kind::move;
        return nullptr;
    }
    if (verb == "down" || verb == "up") {
        std::optional<int32_t> b = want(3) ? parse_button(f[2].text) : std::nullopt;
        if (!b) return "down|up left|right|middle";
        e->kind = verb == "down" ? headless_input_kind::button_down : headless_input_kind::button_up;
        e->a = *b;
        return nullptr;
    }
    if (verb == "wheel") {
        // 273 is the largest count whose delta fits in signed 16 bits: 273 * 120 is 32760, 274 *
        // 120 would be 32880.
        if (!want(3) || !parse_int(f[2].text, &e->a) || e->a < -273 || e->a > 273) return "wheel N";
        e->kind = headless_input_kind::wheel;
        return nullptr;
    }
    if (verb == "joy") {
        if (n == 5 && f[2].text == "axis") {
            if (!parse_int(f[3].text, &e->a) || e->a < 0 || e->a > 1 || !parse_int(f[4].text, &e->b) ||
                e->b < -32768 || e->b > 32767)
                return "joy axis 0|1 VALUE";
            e->kind = headless_input_kind::joy_axis;
            return nullptr;
        }
        if (n == 5 && f[2].text == "button") {
            // The number becomes a shift of a 32-bit one in deliver, so 31 is the last that may
            // pass.
            if (!parse_int(f[3].text, &e->a) || e->a < 0 || e->a > 31 || (f[4].text != "down" && f[4].text != "up"))
                return "joy button N down|up";
            e->b = f[4].text == "down" ? 1 : 0;
            e->kind = headless_input_kind::joy_button;
            return nullptr;
        }
        return "joy axis N VALUE or joy button N down|up";
    }
    if (verb == "close") {
        if (!want(2)) return "close takes nothing";
        e->kind = headless_input_kind::close;
        return nullptr;
    }
    if (verb == "menu") {
        // Zero is refused, and an ID has to fit in 16 bits.
        if (!want(3) || !parse_int(f[2].text, &e->a) || e->a <= 0 || e->a > 0xFFFF) return "menu ID";
        e->kind = headless_input_kind::menu;
        return nullptr;
    }
    if (verb == "dialog") {
        if (n < 3) return "dialog ACTION";
        headless_dialog_action& d = e->dialog;
        // Stored before it is checked; on an error the caller discards the event, so a half-filled
        // action goes nowhere.
        d.verb = std::string(f[2].text);
        e->kind = headless_input_kind::dialog;
        if (d.verb == "ok" || d.verb == "cancel" || d.verb == "rightclick")
            return want(3) ? nullptr : "dialog ok|cancel|rightclick takes nothing";
        if (d.verb == "click") return want(4) && parse_int(f[3].text, &d.id) ? nullptr : "dialog click ID";
        if (d.verb == "tab") return want(4) && parse_int(f[3].text, &d.value) ? nullptr : "dialog tab N";
        // The field is compared as text first, so "01", which parses as 1, is still refused.
        if (d.verb == "check")
            return want(5) && parse_int(f[3].text, &d.id) && (f[4].text == "0" || f[4].text == "1") &&
                           parse_int(f[4].text, &d.value)
                       ? nullptr
                       : "dialog check ID 0|1";
        if (d.verb == "select" || d.verb == "slider")
            return want(5) && parse_int(f[3].text, &d.id) && parse_int(f[4].text, &d.value) ? nullptr
                                                                                             : "dialog select|slider ID N";
        if (d.verb == "text") {
            // Only the ID is required: "100 dialog text 7" queues an empty text.
            if (n < 4 || !parse_int(f[3].text, &d.id)) return "dialog text ID TEXT";
            // Cut from the line rather than joined from the fields, which keeps the blanks inside:
            // "100 dialog text 7  a  b # note" gives "a  b", trimmed at both ends. A '#' after a
            // blank therefore cannot be part of a text.
            std::string_view rest = line.substr(f[3].end, comment_at - f[3].end);
            while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
            while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
            d.text = utf8_to_sjis(rest);
            return nullptr;
        }
        return "unknown dialog action";
    }
    return "unknown event";
}

}  // namespace

headless_input_script headless_input_parse(std::string_view text) {
    headless_input_script out;
    uint32_t last_t = 0;
    int number = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so error_line is the line's number
        // in the file.
        ++number;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Without a newline, the line is all that was left and the loop ends. A newline at the
        // very end of the text leaves nothing behind it and so adds no empty line.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::size_t comment_at;
        std::vector<field> f = split(line, &comment_at);
        if (f.empty()) continue;
        headless_input_event e;
        int32_t t;
        const char* error = nullptr;
        // The order matters: T is compared with last_t only once it has parsed as non-negative,
        // and parse_event runs only when a second field exists. Equal times pass, and their events
        // keep the order of the lines.
        if (!parse_int(f[0].text, &t) || t < 0)
            error = "T is not a time in ms";
        else if (uint32_t(t) < last_t)
            error = "T is below the line before";
        else if (f.size() < 2)
            error = "no event";
        else
            error = parse_event(line, comment_at, f, &e);
        if (error) {
            // The events read so far go too, so a caller never gets the first part of a bad
            // script.
            out.events.clear();
            out.error_line = number;
            out.error = error;
            return out;
        }
        // Only lines with an event move last_t; blank and comment lines leave it alone. The times
        // thus never fall, which headless_input_deliver relies on.
        e.t = last_t = uint32_t(t);
        // Copied into the action because it is queued and taken without its event.
        e.dialog.t = e.t;
        out.events.push_back(std::move(e));
    }
    return out;
}

