// The hand pattern of each character code 1 to 135. Every entry draws its random values in the order
// written: the shape choice first, then the steps in order, then the tendencies set after the shape.
#include "core/vm/random.h"
#include "mahjong/mahjong_internal.h"

namespace {

void set(plan_builder& b, int32_t reach, int32_t call) {
    b.plan.reach = reach;
    b.plan.call = call;
}

// "then call c, R r" with the values drawn in that order when they are random.
void then_call_reach(plan_builder& b, int32_t call, int32_t reach) {
    // The parameters stand in the opposite order to those of set: then_call_reach(b, 1, 0) and
    // set(b, 0, 1) both leave call at 1 and reach at 0. Check which helper a line uses before
    // changing its numbers.
    b.plan.call = call;
    b.plan.reach = reach;
}

// Two different suit groups (2 to 4), both drawn again until they differ.
void two_suits(int32_t& s1, int32_t& s2) {
    // Each draw gives 0 to 2 and adds 2, so both values name a suit group of plan_P, plan_T and
    // plan_S: 2 for kinds 1 to 9, 3 for 11 to 19, 4 for 21 to 29. Draws of 0 and 2 give s1 = 2 and
    // s2 = 4. An equal result such as 3 and 3 discards both values.
    do {
        s1 = random_below(3) + 2;
        s2 = random_below(3) + 2;
    } while (s1 == s2);
}

void random_call_random_reach(plan_builder& b) {
    // Callers run this after the shape, so it replaces the tendencies that the shape chose. The
    // two draws are independent, and all four combinations can come out.
    b.plan.call = random_below(2);
    b.plan.reach = random_below(2);
}

void pattern_5(plan_builder& b) {
    // One hand in three is shape_E with suit group 3, kinds 11 to 19. The tendencies are left as
    // the shape set them; code 78 replaces them after this call, code 5 keeps them.
    if (random_below(3) == 0)
        shape_E(b, 3);
    else
        shape_A(b);
}

void pattern_82(plan_builder& b) {
    if (random_below(2) == 0)
        shape_Q(b);
    else
        shape_B(b);
    // Both shapes write reach and call themselves, so these lines have to follow them. Reach ends
    // at 0 and call is 1 half of the time. Code 89 also comes here for a computer without
    // priority.
    b.plan.call = random_below(2);
    b.plan.reach = 0;
}

void E_A_B(plan_builder& b) {
    // The three shapes are equally likely and leave their own tendencies in the plan. Codes 35 and
    // 38 overwrite these afterwards, while 20, 24, 33 and 41 keep them.
    switch (random_below(3)) {
    case 0: shape_E(b); break;
    case 1: shape_A(b); break;
    default: shape_B(b); break;
    }
}

void H_Q_A_L_M(plan_builder& b) {
    // Which value leads to which shape matters as well as the odds: swapping two cases keeps each
    // chance at one in five but changes the hand that a given random sequence produces.
    switch (random_below(5)) {
    case 0: shape_H(b); break;
    case 1: shape_Q(b); break;
    case 2: shape_A(b); break;
    case 3: shape_L(b); break;
    default: shape_M(b); break;
    }
}

void four_of(plan_builder& b, void (*s0)(plan_builder&), void (*s1)(plan_builder&), void (*s2)(plan_builder&),
             void (*s3)(plan_builder&)) {
    // The order of the arguments decides which drawn value leads to which shape. Passing a shape
    // twice raises its share, as code 119 does with shape_S4 for two chances in four. shape_D and
    // shape_E have further parameters, so they do not match this pointer type.
    switch (random_below(4)) {
    case 0: s0(b); break;
    case 1: s1(b); break;
    case 2: s2(b); break;
    default: s3(b); break;
    }
}

// P(0) T(6) T(5) S(0) S(0)
void honour_mix(plan_builder& b) { plan_P(b, 0), plan_T(b, 6), plan_T(b, 5), plan_S(b, 0), plan_S(b, 0); }
// P(0) S(0) S(0) S(1) T(g)
void runs_and_triplet(plan_builder& b, int32_t g) {
    // The comma operator runs the steps from left to right, so the pair leaves the stock before
    // the sequences and the triplet look at it. They add 2 + 4 x 3 = 14 tiles. No tendencies are
    // set here, so the caller has to do that.
    plan_P(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 1), plan_T(b, g);
}
// S(6) S(6) S(6) T(g) P(6)
void terminal_runs(plan_builder& b, int32_t g) {
    // The number 6 differs by step: plan_S wants sequences starting on 1 or 7, plan_P wants a
    // terminal or honour, and plan_T would read a g of 6 as kinds 35 to 37.
    plan_S(b, 6), plan_S(b, 6), plan_S(b, 6), plan_T(b, g), plan_P(b, 6);
}

void pattern_107(plan_builder& b) {
    if (random_below(3) == 0)
        shape_S4(b);
    else
        shape_B(b);
    // These assignments follow the shape because shape_B draws a call value of its own, which must
    // not survive. shape_S4, chosen one time in three, leaves both fields alone.
    b.plan.call = 0;
    b.plan.reach = random_below(2);
}

}  // namespace

// Expects a freshly reset plan, because some cases rely on untouched stock or on reach and call
// starting at 0. Success is not checked here: after a failed step the later plan steps return
// without drawing, and mahjong_com_plan_hands replaces a hand that failed or is not full. The
// order of the calls in a case fixes both which tiles are still in stock and which random value
// each step gets.
void plan_character_pattern(plan_builder& b, int32_t code) {
    switch (code) {
    case 1:
    case 4: shape_A(b); break;
    case 2: shape_H(b); break;
    case 3: shape_M(b); break;
    case 5: pattern_5(b); break;
    case 6: shape_G(b); break;
    case 7: shape_T4(b); break;
    // The steps are those of shape_Q, but both tendencies stay 0 where shape_Q would set reach to
    // 1.
    case 8:
        set(b, 0, 0);
        plan_P(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0);
        break;
    case 9: set(b, 0, 1), shape_S4(b); break;
    // Each part is asked to hold a terminal or an honour: sequences start on 1 or 7, and the
    // triplet is of honours. plan_S and plan_T drop that demand after 99 counted draws, while
    // plan_P keeps it until it fails.
    case 10:
        set(b, 0, 1);
        plan_P(b, 6), plan_S(b, 6), plan_S(b, 6), plan_S(b, 6), plan_T(b, 5);
        break;
    case 11: set(b, 1, 0), shape_S4(b); break;
    case 12:
        set(b, 0, 1);
        // The coin only decides the last group: 0 gives a sequence, 1 a fourth triplet.
        if (random_below(2) % 2 == 0)
            plan_P(b, 0), plan_T(b, 0), plan_T(b, 0), plan_T(b, 0), plan_S(b, 0);
        else
            plan_P(b, 0), plan_T(b, 0), plan_T(b, 0), plan_T(b, 0), plan_T(b, 0);
        break;
    case 13: shape_E(b); break;
    case 14:
        set(b, 0, 1);
        // plan_san_edge adds three sequences at once, so the hand has 2 + 9 + 3 = 14 tiles.
        plan_P(b, 0), plan_san_edge(b), plan_T(b, 5);
        break;
    case 15:
        switch (random_below(3)) {
        case 0: shape_B(b); break;
        case 1: shape_A(b); break;
        default: shape_L(b); break;
        }
        // This matters for shape_B, which sets call to 1 one time in three; shape_A and shape_L
        // already leave it at 0. Reach keeps the value of the shape, 0 for shape_B and 1 for the
        // other two.
        b.plan.call = 0;
        break;
    case 16:
        set(b, 0, 1);
        plan_P(b, 0), plan_ittsu(b), plan_T(b, 0);
        break;
    case 17:
        if (random_below(2) == 0)
            shape_L(b);
        else
            shape_F(b);
        break;
    case 18:
        if (random_below(3) == 0) {
            shape_D(b);
        } else {
            set(b, 0, 1);
            plan_P(b, 6), plan_S(b, 6), plan_S(b, 6), plan_S(b, 6), plan_S(b, 6);
        }
        break;
    case 19: {
        set(b, 1, 0);
        int32_t s1, s2;
        two_suits(s1, s2);
        // With s1 = 2 and s2 = 4 the three sequences come from kinds 1 to 9, the pair and the
        // triplet from 21 to 29. With three players group 2 is widened to any kind, so the split
        // by suit no longer holds for it.
        plan_P(b, s2), plan_S(b, s1), plan_S(b, s1), plan_S(b, s1), plan_T(b, s2);
        break;
    }
    case 20:
    case 24:
    case 33:
    case 41: E_A_B(b); break;
    case 21:
        set(b, 0, 1);
        plan_T_dragon(b), plan_P(b, 0), plan_T(b, 0), plan_T(b, 0);
        // The plan steps do nothing after a failure, but the switch below would still use up a
        // random value. Leaving here keeps the draw from happening; code 36 has the same guard.
        if (b.plan.failed) break;
        switch (random_below(3)) {
        case 0: plan_T(b, 0); break;
        case 1: plan_S(b, 0); break;
        default: plan_T(b, 5); break;
        }
        break;
    case 22: shape_F(b); break;
    case 23:
        if (random_below(2) == 0)
            shape_D(b, 2);
        else
            shape_E(b, 2);
        break;
    case 25:
    case 32:
        if (random_below(2) == 0)
            shape_A(b);
        else
            shape_B(b);
        break;
    case 26:
    case 28:
    case 37:
        if (random_below(2) == 0)
            shape_B(b);
        else
            shape_E(b);
        // shape_B and shape_E both write tendencies, so the values have to be set after them. The
        // random values the shapes spent on their own tendencies stay spent.
        b.plan.call = 1;
        b.plan.reach = random_below(2);
        break;
    case 27: shape_K(b); break;
    case 29:
        set(b, 0, 0);
        // plan_table_pair takes its tiles without looking at the stock, so it has to run first,
        // while its kinds still have four tiles each.
        plan_table_pair(b), plan_table_triplet(b), plan_table_triplet(b), plan_table_sequence(b),
            plan_table_sequence(b);
        break;
    case 30: {
        int32_t s1, s2;
        two_suits(s1, s2);
        set(b, 0, 0);
        plan_P(b, s1), plan_T(b, 5), plan_T(b, 5), plan_S(b, s2), plan_S(b, s2);
        break;
    }
    case 31:
    case 79: shape_E(b), then_call_reach(b, 1, 0); break;
    case 34:
        switch (random_below(3)) {
        case 0: shape_E(b); break;
        case 1: shape_D(b); break;
        default: shape_B(b); break;
        }
        then_call_reach(b, 0, 0);
        break;
    case 35: E_A_B(b), then_call_reach(b, 0, 0); break;
    case 36:
        set(b, 1, 0);
        plan_P(b, 0), plan_T(b, 0), plan_T(b, 0), plan_T(b, 0);
        if (b.plan.failed) break;
        if (random_below(2) % 2)
            plan_T(b, 0);
        else
            plan_S(b, 0);
        break;
    case 38: E_A_B(b), then_call_reach(b, 0, 1); break;
    case 39:
        switch (random_below(3)) {
        // shape_T4 sets call to 1, and clearing it leaves both tendencies at 0. The other two
        // shapes keep theirs, reach for shape_K and call for shape_J.
        case 0: shape_T4(b), b.plan.call = 0; break;
        case 1: shape_K(b); break;
        default: shape_J(b); break;
        }
        break;
    case 40:
        switch (random_below(3)) {
        case 0: shape_L(b); break;
        case 1: set(b, 0, 0), shape_S4(b); break;
        default: shape_F(b); break;
        }
        break;
    case 42:
        if (random_below(2) == 0)
            shape_G(b);
        else
            shape_T4(b);
        break;
    case 43:
        set(b, 0, 1);
        plan_P(b, 1), plan_T(b, 1), plan_T(b, 1), plan_T(b, 1), plan_T(b, 1);
        break;
    case 44:
        // Six values share four shapes: shape_A and shape_B have two values each, a chance of one
        // in three, and shape_D and shape_E one each, a chance of one in six.
        switch (random_below(6)) {
        case 0: shape_D(b); break;
        case 1:
        case 2: shape_A(b); break;
        case 3:
        case 4: shape_B(b); break;
        default: shape_E(b); break;
        }
        break;
    case 45:
    case 52:
    case 46:
        switch (random_below(7)) {
        case 0: shape_Z(b); break;
        case 1:
        case 2: shape_A(b); break;
        case 3:
        case 4: shape_B(b); break;
        case 5: shape_E(b); break;
        // The three codes differ only for the value 6, where 46 takes shape_L and 45 and 52 take
        // shape_F.
        default: code == 46 ? shape_L(b) : shape_F(b); break;
        }
        break;
    case 47:
        set(b, 0, 0);
        plan_ittsu(b), plan_P(b, 0), plan_T(b, 5);
        break;
    case 48:
        if (random_below(2) == 0)
            shape_D(b, 3);
        else
            shape_E(b, 3);
        break;
    // These are the steps of shape_A with the tendencies turned round: call 1 and reach 0.
    case 49:
        set(b, 0, 1);
        plan_P(b, 0), plan_S(b, 0), plan_S(b, 6), plan_X(b, 0), plan_X(b, 0);
        break;
    // The last argument stops shape_E from running plan_rule_h, so the values set beforehand
    // survive. With true they would be overwritten.
    case 50: set(b, 0, 1), shape_E(b, 4, false); break;
    case 51:
        set(b, 0, 1);
        plan_P(b, 0), plan_S(b, 0), plan_S(b, 0), plan_T(b, 6), plan_T(b, 6);
        break;
    case 53:
        set(b, 1, 1);
        // Either the triplet or the pair is one of sevens, and the other part is free. Both
        // branches add five tiles, and the line after them adds the remaining nine. Codes 55 and
        // 61 are built the same way around kinds 35 and 11.
        if (random_below(2) % 2 == 0)
            plan_P(b, 0), plan_T_7(b);
        else
            plan_P_7(b), plan_T(b, 0);
        plan_S(b, 0), plan_S(b, 0), plan_T(b, 0);
        break;
    case 54: four_of(b, shape_H, shape_Q, shape_A, shape_L); break;
    case 55:
        set(b, 1, 1);
        if (random_below(2) % 2 == 0)
            plan_P(b, 0), plan_T_white(b);
        else
            plan_P_white(b), plan_T(b, 0);
        plan_S(b, 0), plan_S(b, 0), plan_T(b, 0);
        break;
    case 56:
    case 60: H_Q_A_L_M(b); break;
    // Reach is not assigned, because shape_E leaves it alone when its last argument is false; it
    // keeps the 0 from reset_plan.
    case 57: b.plan.call = 1, shape_E(b, 4, false); break;
    case 58:
    case 70:
        if (random_below(2) == 0)
            set(b, 1, 0), shape_S4(b);
        else
            shape_M(b);
        break;
    // shape_K sets reach to 1, so clearing it has to come second. mahjong_com_plan_hands also
    // singles out code 59 and fixes its com_te_susunda entry at 12.
    case 59: shape_K(b), set(b, 0, 0); break;
    case 61:
        set(b, 1, 1);
        if (random_below(2) % 2 == 0)
            plan_P(b, 0), plan_T_11(b);
        else
            plan_P_11(b), plan_T(b, 0);
        plan_S(b, 0), plan_S(b, 0), plan_T(b, 0);
        break;
    case 62:
    case 64:
    case 65: H_Q_A_L_M(b), then_call_reach(b, 0, 1); break;
    case 63:
        set(b, 1, 1);
        // Pair and triplet draw from the same short list of kinds. The pair leaves two tiles of
        // its kind, so the triplet has to be another one.
        plan_P_edge(b), plan_T_edge(b), plan_S(b, 0), plan_S(b, 0), plan_T(b, 0);
        break;
    case 66:
        set(b, 0, 1);
        plan_P(b, 0), plan_ittsu(b), plan_T(b, 0);
        set(b, 1, 1);
        break;
    case 67:
        set(b, 1, 1);
        plan_P_red(b), plan_T_red(b), plan_S(b, 0), plan_S(b, 0), plan_T(b, 0);
        break;
    case 68:
        switch (random_below(5)) {
        case 0:
        case 2: shape_E(b); break;
        case 1: shape_Q(b); break;
        case 3: shape_L(b); break;
        default: shape_M(b); break;
        }
        break;
    case 69:
    case 76:
        set(b, code == 76 ? 1 : 0, code == 76 ? 0 : 1);
        // If the free pair takes kind 35, two are left and the nine fixed tries of plan_T_white
        // all miss. It then takes a triplet of whatever stocked kind its random draws find, so the
        // hand can still be completed.
        plan_P(b, 0), plan_T_white(b), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0);
        break;
    case 71:
    case 75:
        if (random_below(4) == 0)
            shape_L(b);
        else
            shape_G(b);
        then_call_reach(b, 0, 1);
        break;
    case 72: four_of(b, shape_Q, shape_L, shape_F, shape_B), then_call_reach(b, 0, 1); break;
    case 73: four_of(b, shape_Q, shape_L, shape_T4, shape_B), then_call_reach(b, 0, 1); break;
    case 74: four_of(b, shape_Q, shape_L, shape_Z, shape_B), then_call_reach(b, 0, 0); break;
    case 77:
        if (random_below(4) == 0)
            shape_G(b);
        else
            shape_T4(b);
        set(b, 0, 1);
        break;
    case 78:
        if (random_below(2) % 2 == 0) {
            shape_H(b);
        } else {
            // pattern_5 can leave random tendencies from shape_E, so they are fixed afterwards at
            // reach 1 and call 0. The other branch keeps reach 0 and call 1 from shape_H.
            pattern_5(b);
            then_call_reach(b, 0, 1);
        }
        break;
    case 80:
        if (random_below(2) == 0)
            shape_Q(b);
        else
            shape_B(b);
        then_call_reach(b, 0, 1);
        break;
    case 81:
    case 99: shape_B(b), then_call_reach(b, 1, 0); break;
    case 82: pattern_82(b); break;
    case 83: four_of(b, shape_Q, shape_L, shape_T4, shape_B), then_call_reach(b, 1, 0); break;
    case 84:
        if (random_below(2) == 0)
            shape_E(b);
        else
            shape_T4(b);
        then_call_reach(b, 0, 1);
        break;
    case 85:
        switch (random_below(3)) {
        case 0: honour_mix(b); break;
        case 1: plan_P(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0); break;
        default: shape_B(b); break;
        }
        set(b, 0, 1);
        break;
    case 86:
    case 103:
    case 105:
    case 106:
        switch (random_below(6)) {
        case 0:
        case 2: shape_Q(b); break;
        case 1: shape_B(b); break;
        case 3: shape_M(b); break;
        case 4: shape_A(b); break;
        default: shape_L(b); break;
        }
        // The draws are independent: call is 1 one time in three and reach one time in two, so
        // both are 1 in one hand out of six.
        b.plan.call = random_below(3) == 0 ? 1 : 0;
        b.plan.reach = random_below(2);
        break;
    case 87: four_of(b, shape_Q, shape_B, shape_A, shape_Z), then_call_reach(b, 0, 1); break;
    case 88:
    case 90:
        switch (random_below(3)) {
        case 0: shape_Z(b); break;
        case 1: shape_B(b); break;
        default: shape_Q(b); break;
        }
        // Code 90 keeps what the shape set, for example both values at 1 for shape_Z; code 88 ends
        // with call alone.
        if (code == 88) set(b, 0, 1);
        break;
    case 89:
        // Priority is true only for the computer planned first, whose tiles are also reserved in
        // the wall. The others take the pattern of code 82, so at most one computer in a deal gets
        // the special hands of this case.
        if (!b.priority) {
            pattern_82(b);
        } else if (random_below(2) == 0) {
            shape_D(b);
            then_call_reach(b, 0, 0);
        } else {
            set(b, 0, 1);
            // The suit is drawn once so that the triplet and the sequence share it. plan_dragons_2
            // adds eight tiles, and these two groups bring the hand to 14.
            int32_t s = random_below(3) + 2;
            plan_dragons_2(b), plan_T(b, s), plan_S(b, s);
        }
        break;
    case 91:
    case 94:
        switch (random_below(3)) {
        case 0: honour_mix(b); break;
        case 1: shape_E(b); break;
        default: shape_T4(b); break;
        }
        then_call_reach(b, 1, 0);
        break;
    case 92:
        switch (random_below(3)) {
        case 0: shape_I(b); break;
        case 1: shape_H(b); break;
        default: shape_V(b); break;
        }
        random_call_random_reach(b);
        break;
    case 93:
        b.plan.call = 1;
        b.plan.reach = random_below(2);
        // When the pair takes kind 32, two are left and the triplet needs 34. All nine fixed tries
        // give 32 with a chance of 1 in 512, and after that any stocked kind may be taken.
        plan_P_SN(b), plan_T_SN(b);
        // Testing for failure in the loop condition avoids drawing a coin for a group that could
        // no longer be added.
        for (int i = 0; i < 3 && !b.plan.failed; ++i) {
            if (random_below(2) % 2 == 0)
                plan_S(b, 0);
            else
                plan_T(b, 0);
        }
        break;
    case 95:
        switch (random_below(3)) {
        case 0: shape_A(b); break;
        case 1: shape_E(b); break;
        default: shape_T4(b); break;
        }
        random_call_random_reach(b);
        break;
    case 96:
        if (random_below(2) == 0)
            shape_G(b);
        else
            shape_T4(b);
        b.plan.call = random_below(2);
        b.plan.reach = 1;
        break;
    case 97: {
        b.plan.reach = 0;
        b.plan.call = random_below(2);
        bool characters = true;
        // plan_ittsu_in does not test the stock, so the nine kinds are checked here. With three
        // players kinds 2 to 8 start with no tiles, which makes this false and leads to the other
        // branch.
        for (int32_t k = 1; k <= 9; ++k) characters = characters && b.plan.stock[k] >= 1;
        if (characters) {
            plan_ittsu_in(b, 0);
            if (random_below(2) % 2)
                plan_T(b, 0), plan_P(b, 0);
            else
                plan_S(b, 0), plan_P(b, 0);
        } else {
            switch (random_below(3)) {
            case 0: shape_A(b); break;
            case 1: shape_E(b); break;
            default: shape_T4(b); break;
            }
            // This replaces the call value drawn at the top of the case as well as the tendencies
            // of the shape.
            random_call_random_reach(b);
        }
        break;
    }
    case 98:
        shape_Q(b);
        b.plan.reach = random_below(2);
        b.plan.call = 0;
        // Call is drawn only without reach, so the two are never both 1: reach comes out half of
        // the time, call a quarter and neither a quarter.
        if (b.plan.reach == 0) b.plan.call = random_below(2);
        break;
    case 100:
        switch (random_below(3)) {
        case 0:
            // Group 7 of plan_P and group 6 of plan_T both mean kinds 35 to 37. The pair leaves
            // two tiles of its kind, so the triplet has to be another of the three.
            plan_P(b, 7), plan_T(b, 6), plan_S(b, 0), plan_S(b, 0), plan_X(b, 0);
            random_call_random_reach(b);
            break;
        case 1:
            plan_P(b, 0), plan_T(b, 6), plan_T(b, 6), plan_S(b, 0), plan_X(b, 0);
            random_call_random_reach(b);
            break;
        default:
            set(b, 0, 1);
            plan_dragons_2(b), plan_T(b, 0), plan_S(b, 0);
            break;
        }
        break;
    case 101:
        if (random_below(2) == 0)
            shape_E(b);
        else
            shape_D(b);
        random_call_random_reach(b);
        break;
    case 102: {
        // Drawn again until no white dragon is planned; a plan that never gets there fails.
        constexpr int max_rounds = 1000;
        int round = 0;
        for (; round < max_rounds; ++round) {
            switch (random_below(3)) {
            case 0: honour_mix(b); break;
            case 1: shape_E(b); break;
            default: shape_T4(b); break;
            }
            if (b.plan.failed || !plan_holds_kind(b.plan, 35)) break;
            // A rejected hand must be emptied before the next round, since append would otherwise
            // continue behind the old tiles and fail at the slot limit. plan_empty does not clear
            // the failed flag, which is why a failed hand leaves the loop at once.
            plan_empty(b.plan);
        }
        // The last rejected hand was emptied too. The flag sends the plan to fallback_plan, whose
        // fixed hand holds no kind 35.
        if (round == max_rounds) b.plan.failed = true;
        then_call_reach(b, 1, 0);
        break;
    }
    case 104:
        switch (random_below(4)) {
        case 0:
            set(b, 0, 1);
            plan_P(b, 6), plan_S(b, 6), plan_S(b, 6), plan_S(b, 6), plan_T(b, 5);
            break;
        case 1:
            set(b, 1, 1);
            plan_T(b, 6), plan_P(b, 6), plan_S(b, 6), plan_S(b, 6), plan_T(b, 5);
            break;
        // Two of the four values come here. No tendencies are set, so both stay at the 0 from
        // reset_plan.
        default: plan_P(b, 5), plan_T(b, 5), plan_chanta_3(b); break;
        }
        break;
    case 107: pattern_107(b); break;
    // The call value is changed last because pattern_107 ends by setting it to 0; the reach it
    // drew is kept.
    case 108: pattern_107(b), b.plan.call = 1; break;
    case 109:
        if (random_below(2) == 0)
            shape_A(b);
        else
            shape_E(b);
        then_call_reach(b, 0, 0);
        break;
    case 110:
        switch (random_below(4)) {
        case 0: shape_B(b); break;
        // A g of 7 asks for the triplet of the seat wind, and a g of 6 for one of kinds 35 to 37.
        case 1: runs_and_triplet(b, 7); break;
        case 2: runs_and_triplet(b, 6); break;
        default: shape_I(b); break;
        }
        then_call_reach(b, 1, 0);
        break;
    case 111:
        switch (random_below(4)) {
        case 0: shape_B(b); break;
        case 1: shape_E(b); break;
        case 2: runs_and_triplet(b, 7); break;
        default: runs_and_triplet(b, 6); break;
        }
        then_call_reach(b, 1, 0);
        break;
    case 112:
        switch (random_below(4)) {
        case 0:
        // The two notations agree: set(b, 1, 0) here and then_call_reach(b, 0, 1) below both give
        // reach 1 and call 0, so the branches differ only in their tiles.
        case 1: shape_I(b), set(b, 1, 0); break;
        case 2: terminal_runs(b, 6), then_call_reach(b, 0, 1); break;
        default: terminal_runs(b, 7), then_call_reach(b, 0, 1); break;
        }
        break;
    case 113:
        switch (random_below(5)) {
        case 0:
        case 1:
        case 2: shape_I(b); break;
        case 3: terminal_runs(b, 6); break;
        default: terminal_runs(b, 7); break;
        }
        then_call_reach(b, 1, 1);
        break;
    case 114:
        switch (random_below(3)) {
        case 0: shape_B(b); break;
        case 1: shape_I(b); break;
        default: plan_S(b, 0), plan_S(b, 0), plan_S(b, 0), plan_T(b, 8), plan_P(b, 0); break;
        }
        set(b, 1, 0);
        break;
    case 115:
        switch (random_below(4)) {
        case 0: shape_E(b); break;
        case 1: shape_B(b); break;
        case 2:
            plan_S(b, 0), plan_S(b, 0), plan_S(b, 0);
            // The argument is worked out before plan_T can see that the plan has failed, so
            // without this test a random value would be spent for nothing.
            if (!b.plan.failed) plan_T(b, 6 + random_below(2));
            plan_P(b, 0);
            break;
        default: shape_F(b); break;
        }
        then_call_reach(b, 0, 0);
        break;
    case 116:
        if (random_below(4) < 3)
            shape_E(b);
        else
            shape_D(b);
        then_call_reach(b, 1, 0);
        break;
    case 117:
        if (random_below(2) == 0)
            shape_B(b);
        else
            shape_F(b);
        then_call_reach(b, 1, 0);
        break;
    case 118:
        switch (random_below(3)) {
        case 0: shape_Q(b); break;
        case 1: shape_B(b); break;
        default: shape_S4(b); break;
        }
        b.plan.call = 0;
        b.plan.reach = random_below(2);
        break;
    case 119: four_of(b, shape_S4, shape_F, shape_S4, shape_L), then_call_reach(b, 0, 1); break;
    case 120:
        // Of eight values, shape_T4 has three, one with reach and two with call. shape_Z and
        // shape_G have two each and shape_K one.
        switch (random_below(8)) {
        case 0: shape_K(b), set(b, 0, 0); break;
        case 1: shape_T4(b), then_call_reach(b, 0, 1); break;
        case 2:
        case 3: shape_Z(b), set(b, 1, 0); break;
        case 4:
        case 5: shape_T4(b), then_call_reach(b, 1, 0); break;
        default: shape_G(b), set(b, 0, 0); break;
        }
        break;
    case 121:
        switch (random_below(3)) {
        case 0: shape_Q(b); break;
        case 1: shape_B(b); break;
        default: shape_Z(b); break;
        }
        set(b, 1, 1);
        break;
    case 122:
        switch (random_below(5)) {
        case 0: shape_Q(b), then_call_reach(b, 0, 1); break;
        case 1: shape_B(b), then_call_reach(b, 1, 0); break;
        case 2: shape_Z(b), then_call_reach(b, 1, 1); break;
        case 3: shape_L(b), then_call_reach(b, 0, 0); break;
        default: shape_A(b), then_call_reach(b, 0, 1); break;
        }
        break;
    case 123:
    case 131:
        if (random_below(3) < 2) {
            shape_S4(b);
        } else {
            set(b, 1, 0);
            // plan_twin adds the same sequence twice, six tiles, so two more sequences complete
            // the hand: 2 + 6 + 3 + 3 = 14.
            plan_P(b, 1), plan_twin(b, true), plan_S(b, 1), plan_S(b, 1);
        }
        b.plan.call = 0;
        b.plan.reach = random_below(2);
        break;
    case 124:
    case 128:
    case 132:
        if (random_below(2) == 0)
            shape_B(b);
        else
            shape_S4(b);
        then_call_reach(b, 1, 0);
        break;
    case 125:
    case 133:
        // The value is dropped, but drawing it moves the generator on. Without this call each
        // later draw would get a different value.
        random_next();
        plan_P(b, 6), plan_S(b, 6), plan_S(b, 6), plan_T(b, 8), plan_T(b, 8);
        set(b, 0, 1);
        break;
    case 126:
    case 134:
        switch (random_below(4)) {
        case 0:
        case 1: shape_B(b), set(b, 1, 1); break;
        case 2: shape_S4(b), set(b, 0, 1); break;
        default: runs_and_triplet(b, 7), set(b, 0, 1); break;
        }
        break;
    case 127:
    case 135:
        if (random_below(3) < 2)
            shape_S4(b), set(b, 1, 0);
        else
            shape_E(b), set(b, 0, 0);
        break;
    case 129:
        switch (random_below(4)) {
        case 0: shape_S4(b), then_call_reach(b, 0, 1); break;
        case 1: shape_F(b), then_call_reach(b, 0, 1); break;
        case 2: shape_D(b), then_call_reach(b, 1, 0); break;
        default: shape_L(b), then_call_reach(b, 0, 1); break;
        }
        break;
    case 130:
        switch (random_below(4)) {
        case 0: shape_S4(b), set(b, 1, 0); break;
        case 1: shape_B(b), set(b, 1, 0); break;
        case 2: shape_Z(b), set(b, 1, 0); break;
        default: shape_I(b), set(b, 0, 0); break;
        }
        break;
    // A code without a case leaves the plan empty. The caller sees that its slots are not filled
    // and uses fallback_plan.
    default:
        break;
    }
}
