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

// Aligned to its size, so that a store may find the head of a block (or of a power-of-two part
// of it) from any address inside: mapped with room to spare, the spare trimmed.
void* MapBlock() {
  void* raw = mmap(nullptr, 2 * kLargeBlockSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(raw);
  char* block =
      reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kLargeBlockSize - 1) &
                              ~std::uintptr_t(kLargeBlockSize - 1));
  if (block > start) munmap(start, std::size_t(block - start));
  char* tail = block + kLargeBlockSize;
  char* end = start + 2 * kLargeBlockSize;
  if (tail < end) munmap(tail, std::size_t(end - tail));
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
