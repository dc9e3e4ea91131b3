#pragma once
// Memory for stores that grow by the megabyte and are filled at once (a sheet's cells, a
// workbook's shared texts). Most of the time of filling fresh memory goes to the system handing
// out and clearing its pages one by one, so freed blocks are kept, up to kLargeBlocksKept of
// them, for the next store: price scripts read the same workbook again and again, and a kept
// block costs neither. (Huge pages would make the first filling cheaper, but asking for them can
// stall a load while the system compacts its memory.)
#include <cstddef>
#include <memory>

// Set in builds with the address sanitizer, where stores that carve their own memory give it each
// object on its own instead, so that the sanitizer watches every one.
#if defined(__SANITIZE_ADDRESS__)
#define RP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RP_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef RP_ADDRESS_SANITIZER
#define RP_ADDRESS_SANITIZER 0
#endif

constexpr std::size_t kLargeBlockSize = std::size_t(2) << 20;
constexpr std::size_t kLargeBlocksKept = 24; // 48 MB: a sheet of a million cells and its texts

// A block of kLargeBlockSize bytes on a kLargeBlockSize boundary (contents undefined); raises
// std::bad_alloc when the system has none. Any thread.
void* AllocateLargeBlock();
// A kept block if there is one, else null: for a store that would start small, since a kept
// block costs nothing to fill.
void* TakeKeptLargeBlock() noexcept;
// Keeps the block for the next AllocateLargeBlock, or gives it back to the system.
void FreeLargeBlock(void* Block) noexcept;
// Gives every kept block back to the system (at unload).
void ReleaseKeptLargeBlocks() noexcept;

// An allocator for containers that are filled by the megabyte (a workbook's table of shared
// texts): room of between half a large block and a large block is a (kept) large block, any
// other room comes from the heap as usual.
template <class T> struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  static bool Large(std::size_t Count) noexcept {
    if (RP_ADDRESS_SANITIZER) return false;
    const std::size_t bytes = Count * sizeof(T);
    return bytes >= kLargeBlockSize / 2 && bytes <= kLargeBlockSize;
  }
  T* allocate(std::size_t Count) {
    if (Large(Count)) return static_cast<T*>(AllocateLargeBlock());
    return std::allocator<T>().allocate(Count);
  }
  void deallocate(T* Items, std::size_t Count) noexcept {
    if (Large(Count))
      FreeLargeBlock(Items);
    else
      std::allocator<T>().deallocate(Items, Count);
  }
  template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};
