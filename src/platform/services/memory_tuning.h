#pragma once

// How the process's allocator is set up, once, at the start of main() (the application's and
// each benchmark's, so that they measure what the application does).
//
// A large document is a million small blocks (its texts) that a lock or a close frees at once.
// With the allocator's fast bins those blocks pile up unmerged and are all sorted through later,
// at the next large free, in one pause that grows faster than the document; without them each
// block merges with its free neighbours as it is freed.
//
// Where the allocator has no such setting this does nothing. Never fails.

class MemoryTuning {
public:
    static void forLargeDocuments();
};
