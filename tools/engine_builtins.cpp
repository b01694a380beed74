#include "tools/engine_builtins.h"

#include <span>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/vm/events.h"
#include "core/vm/read_marks.h"
#include "core/vm/skip_state.h"
#include "graphics/sprite/sprite_builtins.h"
#include "mahjong/mahjong_builtins.h"

std::vector<builtin_entry> engine_builtins() {
    const std::span<const builtin_entry> tables[] = {
        event_builtins(),    string_builtins(),    number_builtins(),    array_builtins(),
        variable_builtins(), state_builtins(),     box_builtins(),       text_file_builtins(),
        clipboard_builtins(), desktop_builtins(),  registry_builtins(),  shell_builtins(),
        skip_builtins(),     read_mark_builtins(), system_builtins(),    sprite_builtins(),
        mahjong_builtins(),
    };
    std::vector<builtin_entry> out;
    for (std::span<const builtin_entry> t : tables) out.insert(out.end(), t.begin(), t.end());
    return out;
}
