#pragma once

// How the process's allocator is set up and when it gives memory back. forLargeDocuments() is
// called once, at the start of main() (the application's and each benchmark's, so that they
// measure what the application does).
//
// A large document is a million small blocks (its texts) that a lock or a close frees at once.
// With the allocator's fast bins those blocks pile up unmerged and are all sorted through later,
// at the next large free, in one pause that grows faster than the document; without them each
// block merges with its free neighbours as it is freed.
//
// The allocator keeps what is freed for later use rather than giving it back to the system, so
// the tables of one large operation would stay resident through the next one (a save's lookup
// tables through its encryption). releaseFreedMemory() gives the wholly free pages back, after
// such tables are freed.
//
// Where the allocator has no such settings these do nothing. Neither fails.

class MemoryTuning {
public:
    static void forLargeDocuments();
    static void releaseFreedMemory();
};
