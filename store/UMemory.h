#pragma once

#include <cstddef>

// Sets how the heap grows and gives memory back; call once at start, before the first large block.
// - Blocks below 32 MiB come from the heap, which keeps freed memory until more than 128 MiB lie free at its
//   top: a list's file read at start, a sort's working arrays and a save's text are handed out again from
//   pages already mapped, instead of fresh pages the system must clear and map one by one.
// - The heap grows 16 MiB at a time, so that a region advised by UseLargePagesForNext is mostly whole 2 MiB
//   pages when it is touched.
void PrepareHeap();

// Lets the system back what the calling thread allocates next (at least the given number of bytes) with
// 2 MiB pages, where it leaves that choice to programs (transparent huge pages in "madvise" mode). Reading a
// long list fills tens of MiB of small blocks at once, and every 4 KiB page costs a trap on its first
// touch: a few µs each, more on virtual machines. Does nothing where the system has no such pages.
void UseLargePagesForNext(size_t bytes);

// Gives the pages of freed blocks back to the system (those in the middle of the heap too). Before a block as
// large as a long list's file is taken (a save's text), the memory freed since (a sort's arrays, the text
// the list was read from) would otherwise stay with the program beside it wherever the block does not fit.
void GiveBackFreeMemory();
