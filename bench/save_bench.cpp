// Save files: writing and reading a state of 10,000 variables, 2,000 strings and 200 arrays against
// glibc stdio writing and reading the same bytes with the same flush; and the thumbnail of a 1280 x 720
// page at 160 x 90 against libswscale's area scaler. Prints the time of ours over the library's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <string>
#include <vector>

#include "bench/library_ratios.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/variables.h"
#include "graphics/page/page.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "shell/save/save_file.h"
#include "shell/save/save_slots.h"
#include "tools/bvo_assembler.h"

namespace {

constexpr const char* path = "save_bench.sav";

// The state: 10,000 save-scope variables, of which 2,000 strings and 200 arrays of 64 ints, the rest
// ints; a main thread at a save point of a small script.
void make_state() {
    bvo_assembly a = bvo_assemble(".lines 4\n.entry start\nstart:\n line 1\n push 0\n pop\n ret\n");
    script_object* o = script_object_load_bytes("start", a.file);
    var_table_create(save_vars, var_table_initial_capacity);
    thread* t = thread_alloc(0);
    set_current_thread(t);
    t->frames[0].ip = script_entry_address(o) + 8;
    for (int i = 0; i < 10000; ++i) {
        value_slot v{};
        slot_set_name_hash(v, uint32_t(i + 1));
        slot_set_scope(v, scope_save);
        if (i % 5 == 0) {
            std::string text = "string value number " + std::to_string(i);
            slot_set_object(v, type_string, string_create(text.data(), text.size()));
        } else if (i % 50 == 1) {
            slot_set_object(v, type_int_array, array_create(type_int_array, 1, 8, 8));
        } else {
            slot_set_int(v, i);
        }
        var_table_append(save_vars, v);
    }
    save_state.snapshot_exists = 1;
    save_snapshot_take();
}

// The durable replace in stdio: the bytes into a temporary beside the file, flushed to the disk,
// renamed over the file, then the folder flushed so the rename lasts. Every step the save writer
// takes, each checked.
bool durable_write(const std::vector<uint8_t>& bytes) {
    constexpr const char* temp = "save_bench.sav.tmp";
    std::FILE* f = std::fopen(temp, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp, path) == 0;
    int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return ok;
}

void ours_write(benchmark::State& s) {
    for (auto _ : s) {
        std::vector<uint8_t> bytes = save_file_bytes();
        if (!os_replace_file(path, bytes, true)) {
            s.SkipWithError("the write failed");
            break;
        }
    }
}

void stdio_write(benchmark::State& s) {
    std::vector<uint8_t> bytes = save_file_bytes();
    for (auto _ : s)
        if (!durable_write(bytes)) {
            s.SkipWithError("the write failed");
            break;
        }
}

std::vector<uint8_t> stdio_read_bytes() {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path, "rb");
    uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

void ours_read(benchmark::State& s) {
    durable_write(save_file_bytes());
    for (auto _ : s) {
        // A load reads into a freshly reset engine. The reset, which frees the last load's values,
        // is the run cycle's work and stays out of the reader's time.
        s.PauseTiming();
        set_current_thread(nullptr);
        thread_free(thread_find(0));
        set_current_thread(thread_alloc(0));
        var_table_release(save_vars);
        s.ResumeTiming();
        if (save_file_stage(path) != save_stage_result::staged) {
            s.SkipWithError("the file was refused");
            break;
        }
        save_file_read();
    }
}

void stdio_read(benchmark::State& s) {
    durable_write(save_file_bytes());
    for (auto _ : s) benchmark::DoNotOptimize(stdio_read_bytes());
}

page* frame_page() {
    static page* p = nullptr;
    if (p) return p;
    p = page_create32(1280, 720, 1);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280 * 4; ++x) page_row(*p, y)[x] = uint8_t(x * 7 + y * 3);
    return p;
}

void ours_thumbnail(benchmark::State& s) {
    page* p = frame_page();
    for (auto _ : s) thumbnail_grab(160, 90, p->id);
}

void swscale_thumbnail(benchmark::State& s) {
    page* p = frame_page();
    std::vector<uint8_t> out(160 * 90 * 4);
    SwsContext* ctx = sws_getContext(1280, 720, AV_PIX_FMT_BGRA, 160, 90, AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr,
                                     nullptr);
    const uint8_t* src[1] = {page_row(*p, 0)};
    const int src_stride[1] = {p->stride};
    uint8_t* dst[1] = {out.data()};
    const int dst_stride[1] = {160 * 4};
    for (auto _ : s) {
        sws_scale(ctx, src, src_stride, 0, 720, dst, dst_stride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    headless_install();
    make_state();
    add_library_pair("save_write", ours_write, stdio_write);
    add_library_pair("save_read", ours_read, stdio_read);
    add_library_pair("thumbnail", ours_thumbnail, swscale_thumbnail);
    benchmark::Initialize(&argc, argv);
    library_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(3);
    benchmark::Shutdown();
    std::remove(path);
    return 0;
}
