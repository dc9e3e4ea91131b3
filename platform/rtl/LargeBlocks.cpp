#include "platform/rtl/LargeBlocks.h"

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
  void* block = mmap(nullptr, kLargeBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

} // namespace

void* TakeKeptLargeBlock() noexcept {
  Kept& kept = KeptBlocks();
  std::lock_guard<std::mutex> guard(kept.lock);
  return kept.count > 0 ? kept.blocks[--kept.count] : nullptr;
}

void* AllocateLargeBlock() {
  if (void* block = TakeKeptLargeBlock()) return block;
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
