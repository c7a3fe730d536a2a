#pragma once

// Giving the memory of freed blocks back to the system. The allocator keeps the pages of the
// small blocks it takes back (a large document's texts, freed by the million at a lock) for
// later use, so that a process's resident memory after letting go of a document stays where
// it was with the document. giveBack() hands every whole free page back (the system clears
// it; it is mapped again, zeroed, when next used), in every arena of the allocator.
//
// Where the allocator has no such call it does nothing. Never fails; any thread may call it.

class FreedMemory {
public:
    static void giveBack();
};
