// Allocation wrappers. Every allocation of the engine's own records goes through these, so that an
// out-of-memory condition is shown to the user once, in one place.
#pragma once
#include <cstddef>

// A block of size + 32 bytes. On failure a box "メモリ容量が不足しています。処理を中断します。" with the
// caption "malloc" and the error icon, owned by no window, then nullptr.
void* mem_alloc(std::size_t size);

// As mem_alloc, with every byte of the block zero (fresh memory from the system is not cleared again).
void* mem_alloc_zeroed(std::size_t size);

// The block resized to size + 32 bytes (nullptr block: as mem_alloc). On failure the same box with the
// caption "realloc", then nullptr; the old block is left as it was.
void* mem_realloc(void* block, std::size_t size);

// Releases a block of mem_alloc or mem_realloc (nullptr is ignored).
void mem_free(void* block);

// A block an owner takes back from its own list of freed blocks counts as one allocation for the
// test hook below: false, after mem_alloc's box, when the hook fails this one.
bool mem_reuse();

// Test hook: the n-th next allocation (1 = the very next) fails; 0 turns it off.
void mem_fail_after(int n);
