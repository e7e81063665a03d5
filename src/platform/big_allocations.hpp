#pragma once

// How the process's allocator treats big blocks (the tables and buffers of a big sheet).
namespace dedupe {

// Big blocks are taken from the system and given back when freed, whatever came before. glibc
// otherwise raises its threshold for that after the first big block is freed, keeps the later
// ones in its heap and holds on to their memory once they are freed: at a million rows the tables
// of the duplicate search would stay resident through the save, raising its peak. Call once, at
// the start of main; does nothing where the allocator has no such setting.
void give_big_blocks_back_when_freed() noexcept;

}  // namespace dedupe
