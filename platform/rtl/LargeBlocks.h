#pragma once
// Memory for stores that grow by the megabyte and are filled at once (a sheet's cells, a
// workbook's shared texts). Most of the time of filling fresh memory goes to the system handing
// out and clearing its pages one by one, so freed blocks are kept, up to kLargeBlocksKept of
// them, for the next store: price scripts read the same workbook again and again, and a kept
// block costs neither. (Huge pages would make the first filling cheaper, but asking for them can
// stall a load while the system compacts its memory.)
#include <cstddef>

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
