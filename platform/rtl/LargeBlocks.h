#pragma once
// Memory for stores that grow by the megabyte and are filled at once (a sheet's cells, a
// workbook's shared texts). Most of the time of filling fresh memory goes to the system handing
// out and clearing its pages one by one. A block here is 2 MB on a 2 MB boundary, offered to the
// system to back with one huge page (one fault and one clear instead of 512); and freed blocks
// are kept, up to kLargeBlocksKept of them, for the next store: price scripts read the same
// workbook again and again, and a kept block costs neither.
#include <cstddef>

constexpr std::size_t kLargeBlockSize = std::size_t(2) << 20;
constexpr std::size_t kLargeBlocksKept = 24; // 48 MB: a sheet of a million cells and its texts

// A block of kLargeBlockSize bytes (contents undefined); raises std::bad_alloc when the system
// has none. Any thread.
void* AllocateLargeBlock();
// Keeps the block for the next AllocateLargeBlock, or gives it back to the system.
void FreeLargeBlock(void* Block) noexcept;
// Gives every kept block back to the system (at unload).
void ReleaseKeptLargeBlocks() noexcept;
