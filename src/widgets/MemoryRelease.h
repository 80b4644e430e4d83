#pragma once
// Giving memory back to the system after a large window has gone. The allocator keeps
// freed blocks for reuse; after a detail view of a large file or a project window with a
// long result list that can be gigabytes the process holds without using them.

// Asks for the free memory of the heap to be returned to the system once the current
// event has been handled (the window that calls it from its destructor is gone by then).
// Several calls before that give one trim. User-interface thread only.
void ReleaseFreedMemory();

// Returns the free memory of the heap to the system now: the pages of jemalloc's arenas
// that hold no block, where the process's allocator is jemalloc (the programs), else the
// C library's free heap pages.
void TrimFreedMemory();
