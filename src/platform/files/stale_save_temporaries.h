#pragma once

// The temporaries that a save killed midway left beside a file, and their removal.
//
// A save writes the whole file to a temporary beside it and renames that over the file
// (QSaveFile). Where the file system cannot make an unnamed temporary, the temporary is
// named after the file: "<name>.XXXXXX", six letters in place of the Xs. A save that is
// killed before its rename leaves that file behind (mode 0600, holding an encrypted
// document). removeFor() removes those of one file: in its folder, named after it in that
// pattern exactly, regular files (not links) of this user, last written before this process
// started, so that no save still running (of another program, or this one) loses its
// temporary. What cannot be removed is left; nothing fails.

#include <QString>

class StaleSaveTemporaries {
public:
    StaleSaveTemporaries() = delete;

    // Removes the stale temporaries of the file at `path`; gives how many went.
    static int removeFor(const QString& path);

    // Whether `name` is a temporary's name for the file named `fileName` (no folders).
    static bool isTemporaryName(const QString& name, const QString& fileName);
};
