#include "platform/rtl/LargeBlocks.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>

#include <sys/mman.h>

namespace {

struct Kept {
  std::mutex lock;
  void* blocks[kLargeBlocksKept] = {};
  std::size_t count = 0;
};

// Made before any code runs and never taken down (nothing in it has a destructor), so blocks
// freed while the process exits still find it.
constinit Kept keptBlocks;
static_assert(std::is_trivially_destructible_v<Kept>);
Kept& KeptBlocks() {
  return keptBlocks;
}

void* MapBlock() {
  // A huge page can only back an aligned block: mapped with room to spare, the spare trimmed.
  void* raw = mmap(nullptr, 2 * kLargeBlockSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(raw);
  char* block = reinterpret_cast<char*>(
      (reinterpret_cast<std::uintptr_t>(start) + kLargeBlockSize - 1) &
      ~std::uintptr_t(kLargeBlockSize - 1));
  if (block > start) munmap(start, std::size_t(block - start));
  char* tail = block + kLargeBlockSize;
  char* end = start + 2 * kLargeBlockSize;
  if (tail < end) munmap(tail, std::size_t(end - tail));
#ifdef MADV_HUGEPAGE
  madvise(block, kLargeBlockSize, MADV_HUGEPAGE); // advice only: the block works without it
#endif
  return block;
}

} // namespace

void* AllocateLargeBlock() {
  Kept& kept = KeptBlocks();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.count > 0) return kept.blocks[--kept.count];
  }
  return MapBlock();
}

void FreeLargeBlock(void* Block) noexcept {
  if (!Block) return;
  Kept& kept = KeptBlocks();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.count < kLargeBlocksKept) {
      kept.blocks[kept.count++] = Block;
      return;
    }
  }
  munmap(Block, kLargeBlockSize);
}

void ReleaseKeptLargeBlocks() noexcept {
  Kept& kept = KeptBlocks();
  std::lock_guard<std::mutex> guard(kept.lock);
  while (kept.count > 0)
    munmap(kept.blocks[--kept.count], kLargeBlockSize);
}
