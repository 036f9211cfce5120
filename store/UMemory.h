#pragma once

// Lets the process keep the memory of large blocks it frees (a list's file read at start, a sort's
// working arrays, a save's text) and hand it out again, instead of returning each block to the system and
// taking fresh pages, which the system must clear and map one by one, at the next sort or save.
// Call once at start, before the first large block.
void ReuseFreedLargeBlocks();
