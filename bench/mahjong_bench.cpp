// Mahjong hand evaluation: winning hands scored per second (the evaluation alone, and the whole
// mahjong_hand_score built-in with the exchange of the game's 77 variables), and tenpai tests per
// second. No other engine follows these rules, so there is no peer to compare with: the figures stand
// on their own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/files/crc.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "core/vm/variables.h"
#include "mahjong/mahjong_builtins.h"
#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_exchange.h"
#include "platform/headless/headless_control.h"

namespace {

// Winning hands as tile codes, slot 13 the winning tile: pinfu, iipeikou with reach, four concealed
// triplets, seven pairs, daisharin (three splits), thirteen orphans, an open tanyao with a chi, a closed
// kan of white, honroutou, nine gates.
struct bench_hand {
    std::vector<int32_t> tiles;
    std::vector<int32_t> melds;
};
const std::vector<bench_hand> winning_hands = {
    {{10, 20, 30, 60, 70, 120, 121, 140, 152, 160, 270, 280, 290, 80}, {}},
    {{20, 21, 30, 31, 40, 41, 152, 160, 170, 230, 240, 260, 261, 250}, {}},
    {{20, 21, 22, 160, 161, 162, 240, 241, 242, 330, 331, 370, 371, 372}, {}},
    {{10, 11, 40, 41, 120, 121, 180, 181, 230, 231, 310, 311, 360, 361}, {}},
    {{120, 121, 130, 131, 140, 141, 152, 153, 160, 161, 170, 171, 180, 181}, {}},
    {{10, 90, 110, 190, 210, 290, 310, 320, 330, 340, 350, 360, 370, 371}, {}},
    {{20, 30, 40, 60, 70, 130, 140, 152, 240, 250, 260, 280, 281, 50}, {1, 2, 3}},
    {{350, 351, 352, 10, 20, 30, 90, 91, 170, 180, 190, 240, 250, 260}, {-1, -1, -1}},
    {{10, 11, 12, 90, 91, 92, 110, 111, 112, 310, 311, 350, 351, 352}, {}},
    {{10, 11, 12, 20, 30, 40, 50, 60, 70, 80, 90, 91, 92, 51}, {}},
};

// Thirteen-tile hands: open-ended, nine gates, thirteen-sided orphans, no wait at all.
const std::vector<std::vector<int32_t>> tenpai_hands = {
    {10, 20, 30, 40, 50, 60, 70, 80, 90, 110, 111, 130, 140},
    {10, 11, 12, 20, 30, 40, 50, 60, 70, 80, 90, 91, 92},
    {10, 90, 110, 190, 210, 290, 310, 320, 330, 340, 350, 360, 370},
    {10, 40, 70, 110, 140, 170, 210, 240, 270, 310, 320, 330, 350},
};

void put_hand(mahjong_state& st, const bench_hand& h) {
    for (int i = 0; i < 14; ++i) {
        st.my_pre_te[i] = h.tiles[std::size_t(i)];
        st.my_naki_flag[i] = i < int(h.melds.size()) ? h.melds[std::size_t(i)] : 0;
    }
}

void hand_evaluation(benchmark::State& state) {
    mahjong_state st;
    mahjong_state_init(st);
    st.maj_mode = 4;
    st.my_kaze = 1;
    std::size_t i = 0;
    for (auto _ : state) {
        put_hand(st, winning_hands[i]);
        benchmark::DoNotOptimize(mahjong_player_evaluate(st, 3));
        if (++i == winning_hands.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(hand_evaluation);

void tenpai_test(benchmark::State& state) {
    mahjong_state st;
    mahjong_state_init(st);
    st.maj_mode = 4;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::vector<int32_t>& h = tenpai_hands[i];
        for (int s = 0; s < 13; ++s) st.my_pre_te[s] = h[std::size_t(s)];
        st.my_pre_te[13] = 600;
        benchmark::DoNotOptimize(mahjong_player_tenpai(st, 3));
        if (++i == tenpai_hands.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(tenpai_test);

// The built-in as a script calls it: the arguments on the value stack, every mahjong variable copied
// in and out around the evaluation.
void hand_score_builtin(benchmark::State& state) {
    var_table_create(system_vars, var_table_initial_capacity);
    save_vars_reset();
    thread* main = thread_alloc(0);
    set_current_thread(main);
    builtin_register_table(mahjong_builtins());
    for (int v = 0; v < mahjong_var_count(); ++v) {
        mahjong_var_info info = mahjong_var_at(v);
        value_slot key{};
        slot_set_name_hash(key, crc32_str(info.name));
        slot_set_scope(key, info.scope);
        value_slot* slot = var_find_or_create(key, nullptr);
        if (info.length > 0)
            slot_set_object(*slot, type_int_array, array_create(type_int_array, 1, 1, uint32_t(info.length)));
    }
    auto array_of = [](const char* name) {
        value_slot key{};
        slot_set_name_hash(key, crc32_str(name));
        slot_set_scope(key, scope_save);
        return array_elements(slot_array(*var_find(key, nullptr)));
    };
    array_of("@M_dora#@GLOBAL")[0] = uint32_t(-1);
    array_of("@M_dora_ura#@GLOBAL")[0] = uint32_t(-1);
    const uint32_t id = crc32_str("$mahjong_hand_score@BRIVEL_INTER");
    std::size_t i = 0;
    for (auto _ : state) {
        uint32_t* hand = array_of("@M_my_pre_te#@GLOBAL");
        uint32_t* melds = array_of("@M_my_naki_flag#@GLOBAL");
        const bench_hand& h = winning_hands[i];
        for (int s = 0; s < 14; ++s) {
            hand[s] = uint32_t(h.tiles[std::size_t(s)]);
            melds[s] = uint32_t(s < int(h.melds.size()) ? h.melds[std::size_t(s)] : 0);
        }
        vm_push_int(3);
        builtin_invoke(id, 1, false);
        benchmark::DoNotOptimize(slot_int(*vm_top()));
        vm_pop();
        if (++i == winning_hands.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    set_current_thread(nullptr);
    thread_free(main);
    builtin_index_clear();
    var_table_free(system_vars);
    var_table_free(save_vars);
}
BENCHMARK(hand_score_builtin);

}  // namespace

int main(int argc, char** argv) {
    headless_install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
