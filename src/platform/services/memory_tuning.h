#pragma once

// How the process's allocator is set up, once, at the start of main() (the application's and
// each benchmark's, so that they measure what the application does).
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
// setWipeFreedBlocks(true): from then on every block the process frees (through free or realloc, from our
// code, Qt's or any library's) is overwritten with zeros before the allocator takes it back,
// so that a text a library copied and let go of (a widget's layout of a note, a line edit's
// old buffers) is not left readable in freed memory. Our own code still wipes what it holds
// itself; this is the second line, for the copies it cannot reach. Blocks that go back to
// the system whole (large ones, mapped apart) are not written: the system clears them. The
// cost is one write of each freed byte, except in large freed blocks (a mebibyte or more), whose
// whole pages are given back to the system, which hands them out again as zeros: a library that
// takes a large block and touches only its first pages pays for those pages alone. Where the allocator is not glibc's, or under a
// sanitizer that brings its own allocator, it does nothing (wipesFreedBlocks() says which).
//
// Where the allocator has no such setting these do nothing. Never fail.

class MemoryTuning {
public:
    static void forLargeDocuments();
    static void setWipeFreedBlocks(bool wipe);
    static bool wipesFreedBlocks();

    class RoomToGrow {
    public:
        RoomToGrow();
        ~RoomToGrow();
        RoomToGrow(const RoomToGrow&) = delete;
        RoomToGrow& operator=(const RoomToGrow&) = delete;
    };
};
