// The game's settings: the settings file read once at start-up, and one cached getter per key.
//
// A getter is named after its key in lower case (env_titlebar for TITLEBAR, env_max_fps for MAX_FPS).
// Its first call looks the key up with the built-in default (a missing key always gives the default,
// so no lookup fails), clamps an integer to the key's range and cuts a text to the key's size; later
// calls return the cached value. An integer cache stands at its unread marker (-1; INDENTOFFSET -999;
// CLIENT_WIDTH and CLIENT_HEIGHT 0) until the first read, a text cache is empty: a value equal to the
// marker is simply looked up again at the next call.
//
// Ten getters trim the main menu on their first read (main_menu below): CAPTUREDISABLE, FNDISABLE,
// FONTSEL, HELP_FILE, JOYUSE, LOADSAVEDISABLE, NOSAVEAS, RETLASTSEL_ENABLE, VOICESEL and WIDEMODEMENU.
// Start-up calls them right after the main window and its menu exist.
//
// Main thread only; the streaming thread reads only getters that start-up has already read.
#pragma once
#include <climits>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_menu.h"

// Reads the settings file through the data sources (with "#chain", "#define%N" and the first-definition
// rule) into the key list, replacing what was read before. A file that cannot be found shows the
// Retry/Cancel box of Ffopen; so does a chained file.
void env_load(std::string_view name);

// The name of the settings file: string resource 1, or "brivel.env" when that text begins with a blank.
std::string settings_file_name();
std::string settings_file_name_from(std::string_view resource_text);

// The first value stored for the key (case-sensitive), or none.
const std::string* env_find(std::string_view key);
// The value read as a decimal integer (leading white space, a sign, the digits up to the first other
// character: "12ab" is 12, "abc" 0, "0x10" 0), or the default when the key is absent.
int env_get_int(std::string_view key, int default_value);
// The value, or the default, cut at a character boundary to at most size - 1 bytes.
std::string env_get_string(std::string_view key, std::size_t size, std::string_view default_value);

// An integer key's clamp: every value read is brought into [lo, hi].
struct env_range {
    int lo, hi;
    constexpr env_range(int low, int high) : lo(low), hi(high) {}
};
constexpr env_range env_any{INT_MIN, INT_MAX};

// Text key sizes: the getter keeps at most size - 1 bytes.
constexpr std::size_t env_text_size = 2048;

// The keys: I(key, getter, default, clamp) for integers, T(key, getter, default, size) for texts. The
// rights notice of COPYRIGHT is the system's own. DEFAULTISWIDE's default is 1 when
// CLIENT_WIDTH * 100 / CLIENT_HEIGHT is at most 135 (a 4:3 screen), else 0; the 0 here stands for it.
#define BRIVEL_ENV_KEYS(I, T)                                                                        \
    /* window, screen and frame pacing */                                                            \
    I("CLIENT_WIDTH", client_width, 640, env_any)                                                    \
    I("CLIENT_HEIGHT", client_height, 480, env_any)                                                  \
    T("TITLEBAR", titlebar, "ＢＲＩＶＥＬ　スクリプトエンジン", env_text_size)                       \
    T("APPNAME", appname, "ＢＲＩＶＥＬ　スクリプトエンジン", 128)                                   \
    I("FREEFIXCLIENTAREA", freefixclientarea, 0, env_any)                                            \
    I("DETECTWIDEMONITOR", detectwidemonitor, 1, env_any)                                            \
    I("DEFAULTISWIDE", defaultiswide, 0, env_any)                                                    \
    I("FITTOSCREEN", fittoscreen, 0, env_any)                                                        \
    I("USEDIRECT3D", usedirect3d, 0, env_any)                                                        \
    I("IGNORESCREENMODE", ignorescreenmode, 0, env_any)                                              \
    I("DISABLEFSMENUMOUSE", disablefsmenumouse, 0, env_any)                                          \
    I("MAX_FPS", max_fps, 1000, env_range(1, 80))                                                    \
    I("AGGSKIP", aggskip, 0, env_range(0, 3))                                                        \
    I("NOUPDATEONWAIT0", noupdateonwait0, 0, env_any)                                                \
    I("MOVIEMETHOD", moviemethod, 1, env_any)                                                        \
    /* menus, dialogs and texts shown */                                                             \
    I("TOLUMENU", tolumenu, 0, env_any)                                                              \
    I("EDAMENU", edamenu, 0, env_any)                                                                \
    I("QRNMENU", qrnmenu, 0, env_any)                                                                \
    I("7DUNEMENU", 7dunemenu, 0, env_any)                                                            \
    I("KOSTANEMENU", kostanemenu, 0, env_any)                                                        \
    I("NOCONFIG", noconfig, 0, env_any)                                                              \
    I("USEEXTRASETUP", useextrasetup, 0, env_any)                                                    \
    I("WIDEMODEMENU", widemodemenu, 0, env_any)                                                      \
    I("CAPTUREDISABLE", capturedisable, 0, env_any)                                                  \
    I("FNDISABLE", fndisable, 0, env_any)                                                            \
    I("FONTSEL", fontsel, 0, env_any)                                                                \
    T("HELP_FILE", help_file, "none", env_text_size)                                                 \
    I("JOYUSE", joyuse, 0, env_any)                                                                  \
    I("LOADSAVEDISABLE", loadsavedisable, 0, env_any)                                                \
    I("NOSAVEAS", nosaveas, 0, env_any)                                                              \
    I("RETLASTSEL_ENABLE", retlastsel_enable, 0, env_any)                                            \
    I("VOICESEL", voicesel, 0, env_any)                                                              \
    I("GUIEXITDLG", guiexitdlg, 0, env_any)                                                          \
    T("URL", url, "", env_text_size)                                                                 \
    T("SUPPORTURL", supporturl, "", env_text_size)                                                   \
    T("SUPPORTSTR", supportstr, "", env_text_size)                                                   \
    T("COPYRIGHT", copyright, "Copyright (C) BRIVEL. All rights reserved.", 128)                     \
    T("VERSION", version, "Build Thu Sep 25 09:28:32 2014", 128)                                     \
    /* files, folders and identity */                                                                \
    T("STARTUP", startup, "start", env_text_size)                                                    \
    T("REG_GLOBAL", reg_global, "BRIVEL_SYSTEM", env_text_size)                                      \
    T("REG_LOCAL", reg_local, "BRIVEL_RUNTIME", env_text_size)                                       \
    I("DELETEREGISTORYATEXIST", deleteregistoryatexist, 0, env_any)                                  \
    T("CACHEFOLDER", cachefolder, "pic_cache", env_text_size)                                        \
    T("CAPTURE_NAME", capture_name, "Capture_", 260)                                                 \
    I("SAVETOMYDOC", savetomydoc, 0, env_any)                                                        \
    T("INSTFOL", instfol, "BrivelGames", 260)                                                        \
    T("INSTTO", instto, "BrivelGames", 260)                                                          \
    I("FORCEDISTRIBUTE", forcedistribute, 0, env_any)                                                \
    I("QUICKLOAD_FAILSAFE", quickload_failsafe, 2, env_any)                                          \
    I("QUICKSAVE_FAILSAFE", quicksave_failsafe, 0, env_any)                                          \
    /* text and fonts */                                                                             \
    I("TATEGAKI", tategaki, 0, env_any)                                                              \
    I("KINSOKU_TYPE", kinsoku_type, 0, env_any)                                                      \
    T("GYOUTOUKINSOKU", gyoutoukinsoku,                                                              \
      "ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》", 256) \
    T("GYOUMATUKINSOKU", gyoumatukinsoku, "「『（【‘“〔［｛〈《", 256)                               \
    I("SPACEINDENT", spaceindent, 1, env_any)                                                        \
    I("INDENTOFFSET", indentoffset, 0, env_any)                                                      \
    I("NAMEPOPUP", namepopup, 1, env_any)                                                            \
    I("HAMIDEOUT", hamideout, 1, env_any)                                                            \
    I("FONTCACHESMART", fontcachesmart, 0, env_any)                                                  \
    T("FC_NAME", fc_name, "", env_text_size)                                                         \
    T("FC_NAME2", fc_name2, "", 260)                                                                 \
    I("FC_WIDTH", fc_width, 0, env_any)                                                              \
    I("FC_WIDTH2", fc_width2, 0, env_any)                                                            \
    I("FC_HEIGHT", fc_height, 0, env_any)                                                            \
    I("FC_HEIGHT2", fc_height2, 0, env_any)                                                          \
    I("FC_PROPORTIONAL", fc_proportional, 0, env_any)                                                \
    I("FC_PROPORTIONAL2", fc_proportional2, 0, env_any)                                              \
    I("ERASEONSPACE", eraseonspace, 0, env_any)                                                      \
    I("VOICESKIPDEF", voiceskipdef, 0, env_any)                                                      \
    /* input and skipping */                                                                         \
    I("CAPSMODE", capsmode, 0, env_any)                                                              \
    I("CTRLKEYDEF", ctrlkeydef, 0, env_any)                                                          \
    /* defaults of the user settings */                                                              \
    I("MUSICVOL", musicvol, 650, env_any)                                                            \
    I("SOUNDVOL", soundvol, 650, env_any)                                                            \
    I("VOICEVOL", voicevol, 1000, env_any)                                                           \
    I("ISPLAYMUSIC", isplaymusic, 1, env_any)                                                        \
    I("ISPLAYSOUND", isplaysound, 1, env_any)                                                        \
    I("ISTALKMALE", istalkmale, 1, env_any)                                                          \
    I("ISTALKFEMALE", istalkfemale, 1, env_any)                                                      \
    I("ISVOICECONTINUE", isvoicecontinue, 0, env_any)                                                \
    I("ISVOICEPANNING", isvoicepanning, 0, env_any)                                                  \
    I("EFFECTSPEED", effectspeed, 1000, env_any)                                                     \
    I("MOJISPEED", mojispeed, 1000, env_any)                                                         \
    I("AUTOSPEED", autospeed, 1000, env_any)                                                         \
    I("GENDERFREE", genderfree, 0, env_any)                                                          \
    T("ALTGENDER", altgender_text, "-", env_text_size)

enum class env_key : int {
#define BRIVEL_ENV_ENUM(key, getter, ...) k_##getter,
    BRIVEL_ENV_KEYS(BRIVEL_ENV_ENUM, BRIVEL_ENV_ENUM)
#undef BRIVEL_ENV_ENUM
        count
};
constexpr int env_key_count = int(env_key::count);

enum class env_kind { integer, text };

struct env_spec {
    const char* key;
    env_kind kind;
    int int_default;
    const char* text_default;
    env_range clamp;
    std::size_t size;
};

// The table, in the order of env_key.
inline constexpr env_spec env_specs[] = {
#define BRIVEL_ENV_INT_SPEC(key, getter, value, range) {key, env_kind::integer, value, nullptr, range, 0},
#define BRIVEL_ENV_TEXT_SPEC(key, getter, value, bytes) {key, env_kind::text, 0, value, env_any, bytes},
    BRIVEL_ENV_KEYS(BRIVEL_ENV_INT_SPEC, BRIVEL_ENV_TEXT_SPEC)
#undef BRIVEL_ENV_INT_SPEC
#undef BRIVEL_ENV_TEXT_SPEC
};
static_assert(std::size(env_specs) == env_key_count);

// The cached getters behind the named ones.
int env_int(env_key key);
const std::string& env_text(env_key key);

#define BRIVEL_ENV_INT_GETTER(key, getter, ...) \
    inline int env_##getter() { return env_int(env_key::k_##getter); }
#define BRIVEL_ENV_TEXT_GETTER(key, getter, ...) \
    inline const std::string& env_##getter() { return env_text(env_key::k_##getter); }
BRIVEL_ENV_KEYS(BRIVEL_ENV_INT_GETTER, BRIVEL_ENV_TEXT_GETTER)
#undef BRIVEL_ENV_INT_GETTER
#undef BRIVEL_ENV_TEXT_GETTER

// ALTGENDER: none when the value is "-", else the text.
std::optional<std::string> env_altgender();

// Replaces the cached CLIENT_WIDTH and CLIENT_HEIGHT (a page of another size became the screen page);
// a 0 makes the next read go back to the file.
void client_size_set(int width, int height);

// The main window's menu: the one kept when KOSTANEMENU took the menu bar away, else the window's
// current menu (0 when there is neither).
os_menu main_menu();
// Start-up keeps the menu here when it takes the bar away.
void main_menu_keep(os_menu menu);

// Forgets the key list, the macros, every cache and the kept menu. Test hook.
void env_clear();
