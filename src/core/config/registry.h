// The registry: the user's choices, kept in the platform's key/value store.
//
// The program's key is "Software\G\L", G and L the REG_GLOBAL and REG_LOCAL settings. Every value is
// text; integers are decimal text ("%d"). A value that is not text, or longer than 511 bytes, reads as
// missing, so its default is used. Reads never fail; writes fail silently.
//
// Key names: G and L must each name one key. A text that is empty, "." or ".." or holds a "\" or "/"
// character is refused: reg_global_name and reg_local_name then give the default pair
// ("BRIVEL_SYSTEM", "BRIVEL_RUNTIME"), and an operation handed such a pair directly reads defaults,
// writes nothing and deletes nothing. So the key never names a place outside the game's own key.
//
// Roots: keys of the user root are stored under their own path ("Software\G\L", "Control
// Panel\Desktop"); keys of the machine root under "HKEY_LOCAL_MACHINE\" and their path. Both live in
// this program's store only; nothing outside it is ever written.
//
// Main thread only.
#pragma once
#include <string>
#include <string_view>

enum class reg_root { user, machine };

// The store path of the program's key for the pair; empty when either name is refused.
std::string reg_key_path(std::string_view global, std::string_view local);
// The REG_GLOBAL and REG_LOCAL settings, or the default pair when either is refused.
std::string reg_global_name();
std::string reg_local_name();

// Values of the program's key (global, local). reg_read_string: the value, or the default, cut at a
// character boundary to size - 1 bytes. reg_read_int: the value read as a decimal (a text that is not
// a number reads as 0), or the default.
std::string reg_read_string(std::string_view global, std::string_view local, std::string_view name,
                            std::string_view default_text, std::size_t size);
int reg_read_int(std::string_view global, std::string_view local, std::string_view name, int default_value);
// Writes create the key when missing. reg_write_string_flush puts the value on the disk before it
// returns, so it survives a crash right after (the crash flags are written this way).
void reg_write_text(std::string_view global, std::string_view local, std::string_view name, std::string_view text);
void reg_write_string_flush(std::string_view global, std::string_view local, std::string_view name,
                            std::string_view text);
void reg_write_int(std::string_view global, std::string_view local, std::string_view name, int value);

// Any key under a root, by its path ("Control Panel\Desktop").
std::string reg_read_key_string(reg_root root, std::string_view subkey, std::string_view name,
                                std::string_view default_text, std::size_t size);
// 0 on success, -1 on failure.
int reg_write_key_string(reg_root root, std::string_view subkey, std::string_view name, std::string_view text,
                         bool flush);

// Deletes the program's key with every key below it, under the user root or the machine root. The
// key "Software\G" above it, which other games' keys may share, is left as it is.
void reg_delete_user_tree(std::string_view global, std::string_view local);
void reg_delete_machine_tree(std::string_view global, std::string_view local);
// The orderly exit's last step: with DELETEREGISTORYATEXIST set, both deletions for the program's key.
void reg_delete_at_exit();

// The values of the program's key that the system uses, with their defaults (expressions evaluated at
// each read; several come from settings). FastModeFlg_AR (default: the skip module's current flag) and
// the thirty "VoiceSetupLvl%d" values (default 1000) are read by name.
#define BRIVEL_REG_VALUES(I, T)                                         \
    /* window, shell and crash flags */                                 \
    I(AbnormalTerminateFlg, 0)                                          \
    I(WinStat, 0)                                                       \
    I(WinPosX, -9999)                                                   \
    I(WinPosY, -9999)                                                   \
    I(TOPMOST, 0)                                                       \
    I(NANIDO, 1)                                                        \
    I(GameSpeed, 1)                                                     \
    I(DisableMenuPopup, 0)                                              \
    I(WideMode, 0)                                                      \
    I(JoyUse, 0)                                                        \
    I(MoviePlayMethod, env_moviemethod() != 0 ? 2 : 1)                  \
    I(AbnormalMovieTerminateFlg, 0)                                     \
    T(mpg, "")                                                          \
    T(mpeg, "")                                                         \
    I(QuickNum, 0)                                                      \
    I(QuickloadFailsafe, env_quickload_failsafe())                      \
    I(QuicksaveFailsafe, env_quicksave_failsafe())                      \
    I(LOADSAVEDLG_NumBase, 101)                                         \
    T(CapFolder, capture_folder_default())                              \
    I(IsUsePasteCtrlV, 0)                                               \
    /* screen */                                                        \
    I(FullScFreq, 0)                                                    \
    I(FullScBits, 0)                                                    \
    I(RegWidth3, env_usedirect3d() != 0 ? -1 : 0)                       \
    I(RegHeight3, env_usedirect3d() != 0 ? -1 : 0)                      \
    I(FullScWide5, env_defaultiswide() != 0 ? 0 : detect_wide_monitor()) \
    I(RegSyukusyou, 0)                                                  \
    I(FullScreenFit, env_fittoscreen() == 2 ? 1 : 0)                    \
    I(SaveScreenpos, 1)                                                 \
    /* development options */                                           \
    I(ReprotNoVoice, 0)                                                 \
    I(ReprotNoPic, 0)                                                   \
    I(LogNoVoice, 1)                                                    \
    I(LogNoPic, 1)                                                      \
    I(AutoOpenErrorLine, 1)                                             \
    I(FastVoicePlay, 0)                                                 \
    T(WatchList, "")                                                    \
    T(Editor, "none")                                                   \
    /* user settings */                                                 \
    I(MusicVolume, env_musicvol())                                      \
    I(SoundVolume, env_soundvol())                                      \
    I(VoiceVolume, env_voicevol())                                      \
    I(PlayMusic, env_isplaymusic())                                     \
    I(PlaySound, env_isplaysound())                                     \
    I(TalkMale, env_istalkmale())                                       \
    I(TalkFemale, env_istalkfemale())                                   \
    I(VoiceContinue, env_isvoicecontinue())                             \
    I(VoicePanning, env_isvoicepanning())                               \
    I(VoiceMusicdown, 0)                                                \
    I(VoiceMusicdownVol, 500)                                           \
    I(EffectSpeed, env_effectspeed())                                   \
    I(MojiSpeed, env_mojispeed())                                       \
    I(AutoSpeed, env_autospeed())                                       \
    I(KEEPFASTSKIP, 0)                                                  \
    I(CONFIG_LASTPAGE, 0)                                               \
    I(FontAnti, 1)                                                      \
    I(FontShadow, 1)                                                    \
    I(Fuchidori, 1)                                                     \
    I(FontBold, 0)                                                      \
    I(WindowColor, 0)                                                   \
    I(KokkaWait, 0)                                                     \
    I(HOnseiMale, 0)                                                    \
    I(HOnseiFemale, 0)                                                  \
    I(HSceneNormal, 0)                                                  \
    I(HSceneYuri, 0)                                                    \
    I(SpkCont, 0)                                                       \
    I(IsTalkFemale, 0) /* written by the voice dialog, never read */

enum class reg_value : int {
#define BRIVEL_REG_ENUM(name, ...) name,
    BRIVEL_REG_VALUES(BRIVEL_REG_ENUM, BRIVEL_REG_ENUM)
#undef BRIVEL_REG_ENUM
};

// The value's name in the key ("MusicVolume").
std::string_view reg_value_name(reg_value value);
// The value in the program's key, or its default; texts up to 511 bytes.
int reg_value_int(reg_value value);
std::string reg_value_text(reg_value value);
// Writes to the program's key without flush; reg_value_set_flush with flush.
void reg_value_set(reg_value value, int number);
void reg_value_set(reg_value value, std::string_view text);
void reg_value_set_flush(reg_value value, int number);

// The default of CapFolder: the "savedata" folder of the current folder.
std::string capture_folder_default();

// The options kept in memory: 0 at start; start-up fills them from the registry, the setters below
// change them and write their values.
struct registry_options {
    int reprot_no_voice = 0;
    int reprot_no_pic = 0;
    int log_no_voice = 0;
    int log_no_pic = 0;
    int auto_open_error_line = 0;
    int fast_voice_play = 0;
    int nanido = 0;      // difficulty 0..4
    int game_speed = 0;  // 0..3
    int topmost = 0;
    int full_screen_bits = 0;
    int full_screen_freq = 0;
    int joystick_mode = 0;    // 0 off, 1 the first joystick, 2 both: the joystick reader follows it
    int full_screen_fit = 0;  // the display follows it
    std::string watch_list;   // at most 259 bytes
};
extern registry_options reg_options;

// Each setter stores the option and writes its value (no flush); each getter returns the option.
void set_reprot_no_voice(int on);
int get_reprot_no_voice();
void set_reprot_no_pic(int on);
int get_reprot_no_pic();
void set_log_no_voice(int on);
int get_log_no_voice();
void set_log_no_pic(int on);
int get_log_no_pic();
void set_auto_open_error_line(int on);
int get_auto_open_error_line();
// In a packaged run the setter changes nothing and the getter gives 0.
void set_fast_voice_play(int on);
int fast_voice_play_enabled();
// Keeps the text (at most 259 bytes, cut at a character boundary) and writes WatchList.
void watch_list_set(std::string_view text);
// Mode 0, 1 or 2 (others are brought into that range); checks the joystick menu item when nonzero
// and writes JoyUse.
void joystick_use_set(int mode);
// -1 takes the stored FullScreenFit (default 1 when FITTOSCREEN is 2, else 0); the value is kept and
// written.
void full_screen_fit_set(int fit);
// -1 keeps the current state; returns the previous state. Written at exit, not here.
int topmost_set(int on);
int get_topmost();
void set_full_screen_bits(int bits);
int get_full_screen_bits();
void set_full_screen_freq(int freq);
int get_full_screen_freq();
// The difficulty and the game speed the menu chooses; written at exit.
void nanido_set(int level);
int nanido_value();
void game_speed_set(int speed);
int game_speed_value();

// The folder (drive and folder, no trailing separator) of a script dropped on the window.
void dropped_script_folder_set(std::string_view path);
const std::string& dropped_script_folder();
// The script the change-scenario built-in asks the run cycle to load next (empty: none).
void set_pending_script(std::string_view name);
const std::string& pending_script();

// The movie method: 0 no movies, 1 the MCI window, 2 DirectShow. The first call reads
// MoviePlayMethod (default 2 with MOVIEMETHOD, else 1); when AbnormalMovieTerminateFlg is set, a movie
// start brought an earlier run down, so the stored method is first replaced by a fallback and the
// flag cleared. Cached; the movie player reads it here.
int movie_play_method();
// Keeps the method and writes MoviePlayMethod.
void set_movie_play_method(int method);

// RegWidth3 / RegHeight3 (default -1 with USEDIRECT3D, else 0); a value above 0 is brought into
// 640..2560 (480..2560 for the height), 0 and below are returned as they are.
int reg_full_screen_width();
int reg_full_screen_height();
// The screen's aspect class, measured once: width * 100 / height below 136 is 0, below 175 is 1,
// else 2. Keeps the screen size for primary_screen_width and primary_screen_height.
int detect_wide_monitor();
int primary_screen_width();
int primary_screen_height();
// 0 when CLIENT_WIDTH is below 1280; otherwise RegSyukusyou (default 0) raised to at least 1 on a
// screen narrower than 1280 pixels and to at least 2 on one narrower than 1024.
int window_shrink_mode();
// 0 at once for aspect class 0; else FullScWide5 (default 0 with DEFAULTISWIDE, else the class).
int reg_full_screen_wide();

// The MCI extension values "mpg" and "mpeg" of the machine key "SOFTWARE\Microsoft\Windows
// NT\CurrentVersion\MCI Extensions". Swap (start-up): restore first (values a run that did not end in
// order left behind), then for each keep the system value in the program's key under the same name
// and set the system value to "MPEGVideo". Restore (orderly exit and abort): a non-empty kept value is
// written back to the system key, then both kept values become empty, so a system value that was
// empty before the swap stays "MPEGVideo".
extern const char mci_extensions_key[];
void mci_extensions_swap();
void mci_extensions_restore();

// Forgets the options and the cached derived values. Test hook.
void registry_clear();
