#pragma once

// How the process's allocator is set up, once, at the start of main() (the application's and
// each benchmark's, so that they measure what the application does). It only sets the C
// library's allocator through its own settings: nothing stands in for its functions, and its
// checks (a block freed twice, a pointer it never gave out) stay as they are.
//
// A large document is a million small blocks (its texts) that a lock or a close frees at once.
// With the allocator's fast bins those blocks pile up unmerged and are all sorted through later,
// at the next large free, in one pause that grows faster than the document; without them each
// block merges with its free neighbours as it is freed.
//
// RoomToGrow is for the threads that read a large document together: while one lives, a
// thread's memory that the allocator first sets up is set up whole, rather than grown a page
// at a time, each step of which makes every thread of the process wait a moment. It reserves
// addresses, not memory: what is never written costs nothing. Several may live at once, in
// any threads; the setting ends with the last.
//
// Where the allocator has no such setting these do nothing. Never fail.

class MemoryTuning {
public:
    static void forLargeDocuments();

    class RoomToGrow {
    public:
        RoomToGrow();
        ~RoomToGrow();
        RoomToGrow(const RoomToGrow&) = delete;
        RoomToGrow& operator=(const RoomToGrow&) = delete;
    };
};
