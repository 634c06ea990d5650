// A module image of the tests' own for erp-host --module: DBSync leaves the loading thread a
// thread-local block of this image, which the C library allocates with malloc on its first use.
// Under the address sanitizer's allocator the block is placed 16 bytes past a page boundary, where
// the sanitizer's runtime takes the chunk header before it for a header of the block's bounds; DBSync
// prints the block's offset in its page. LibExit does nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// 40 bytes: the C library asks malloc for 40, a chunk of the allocator's 64-byte class.
thread_local char t_block[40];

constexpr int kMaxKept = 1 << 16;
void* g_kept[kMaxKept];

} // namespace

extern "C" {

__attribute__((visibility("default"))) void DBSync(uint32_t, uint32_t, uint32_t) {
    // The sanitizer's allocator hands a thread the chunks it carves in address order, 64 bytes
    // apart: chunks of that size are taken until the next one starts a page.
    int kept = 0;
    uintptr_t last = 0;
    while (kept < kMaxKept) {
        void* p = std::malloc(40);
        g_kept[kept++] = p;
        const auto at = reinterpret_cast<uintptr_t>(p);
        const bool carving = last && at == last + 64;
        last = at;
        if (carving && at % 4096 == 4096 - 64 + 16) break;
    }
    t_block[0] = 1;
    const auto block = reinterpret_cast<uintptr_t>(&t_block[0]);
    for (int i = 0; i < kept; ++i)
        std::free(g_kept[i]);
    std::printf("thread-local block at page offset %u\n", static_cast<unsigned>(block % 4096));
}

__attribute__((visibility("default"))) void LibExit() {}

} // extern "C"
