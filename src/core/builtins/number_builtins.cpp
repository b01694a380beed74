// Number built-ins: integer arithmetic, trigonometry in degrees, random numbers, the date and time,
// and the frame clock.
//
// Integer results wrap as 32-bit two's complement; nothing here traps.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/diag/report_error.h"
#include "core/vm/main_loop.h"
#include "core/vm/random.h"
#include "platform/os_clock.h"

using namespace builtins;

namespace {

constexpr double degrees_to_radians = 3.1415926535 / 180.0;

// A double result as a float; beyond the float range it becomes the infinity of its sign.
float to_float(double d) {
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return float(d);
}

int abs_builtin(const builtin_call& call) {
    int32_t v = arg_int(call, 1);
    // Negation through unsigned: the most negative int stays as it is.
    vm_push_int(v < 0 ? int32_t(0u - uint32_t(v)) : v);
    return 0;
}

// max and min of all arguments; one argument gives itself, none 0.
template <bool larger>
int extreme(const builtin_call& call) {
    int32_t best = arg_int(call, 1);
    for (int k = 2; k <= call.argc; ++k) {
        int32_t v = arg_int(call, k);
        if (larger ? v > best : v < best) best = v;
    }
    vm_push_int(best);
    return 0;
}

// The angle argument in radians, computed in double precision.
double radians(const builtin_call& call) { return double(arg_float(call, 1)) * degrees_to_radians; }

int cos_builtin(const builtin_call& call) {
    vm_push_float(to_float(std::cos(radians(call))));
    return 0;
}
int sin_builtin(const builtin_call& call) {
    vm_push_float(to_float(std::sin(radians(call))));
    return 0;
}
int tan_builtin(const builtin_call& call) {
    vm_push_float(to_float(std::tan(radians(call))));
    return 0;
}

int rand_builtin(const builtin_call& call) {
    int32_t m = arg_int(call, 1);
    if (m == 0) {
        report_error("乱数の種に０が指定されました。");
        vm_push_int(0);
        return 0;
    }
    vm_push_int(random_below(m));
    return 0;
}

// frand%: r / 32767 with r drawn again while it is 32767, so the result stays below 1.
int frand(const builtin_call&) {
    int32_t r = random_next();
    while (r == 32767) r = random_next();
    vm_push_float(float(double(r) / 32767.0));
    return 0;
}

int time_string(const builtin_call&) {
    os_local_time t = os_now();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    vm_push_string(buf);
    return 0;
}

int date_string(const builtin_call&) {
    os_local_time t = os_now();
    char year[8], month[8], day[8], buf[32];
    std::snprintf(year, sizeof year, "%02d", t.year % 100);
    std::snprintf(month, sizeof month, "%02d", t.month);
    std::snprintf(day, sizeof day, "%02d", t.day);
    std::snprintf(buf, sizeof buf, "%s/%s/%s", year, month, day);
    vm_push_string(buf);
    return 0;
}

int frame_time(const builtin_call&) {
    vm_push_int(get_frame_time());
    return 0;
}

// time_ratio(start, duration, value): min(|frame_time - start|, duration) * value / duration.
int time_ratio(const builtin_call& call) {
    int32_t start = arg_int(call, 1), duration = arg_int(call, 2), value = arg_int(call, 3);
    if (duration <= 0) {
        vm_push_int(value);
        return 0;
    }
    int32_t e = int32_t(uint32_t(get_frame_time()) - uint32_t(start));
    if (e < 0) e = int32_t(0u - uint32_t(e));
    if (e < 0 || e > duration) e = duration;  // the most negative difference counts as the longest
    vm_push_int(int32_t(uint32_t(e) * uint32_t(value)) / duration);
    return 0;
}

constexpr std::array number_table = {
    builtin("abs", abs_builtin),
    builtin("max", extreme<true>),
    builtin("min", extreme<false>),
    builtin("cos%", cos_builtin),
    builtin("sin%", sin_builtin),
    builtin("tan%", tan_builtin),
    builtin("rand", rand_builtin),
    builtin("frand%", frand),
    builtin("time_string$", time_string),
    builtin("date_string$", date_string),
    builtin("frame_time", frame_time),
    builtin("time_ratio", time_ratio),
};
static_assert(names_unique(number_table));

}  // namespace

std::span<const builtin_entry> number_builtins() { return number_table; }
