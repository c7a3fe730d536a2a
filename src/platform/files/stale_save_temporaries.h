#pragma once

// The names of the temporaries a write leaves beside a file while it runs, and the removal of
// those that a killed write left behind.
//
// A save (ReplacementFile) writes the whole file to a temporary beside it and renames that over
// the file. The temporary has no name where the file system allows it, and gets one only for
// the moment between being linked into the folder and being renamed; elsewhere it is named
// while it is written. Either way the name is one only this program makes and no person would
// choose: ".<file's name>.keymora-save-<16 hexadecimal digits>", hidden, the file's name cut
// short (at a character) where the whole would be longer than a folder entry may be. A write
// that is killed before its rename leaves that file behind (mode 0600, holding what the file
// was to hold).
//
// removeFor() removes those of one file: in its folder, named after it in that pattern exactly,
// regular files (not links) of this user, last written before this process started, so that no
// write still running (of another instance, or this one) loses its temporary. Any other name
// beside the file, however alike (the user's "Vault.kymo.backup"), is never touched. What
// cannot be removed is left; nothing fails.

#include <QByteArray>
#include <QString>

class StaleSaveTemporaries {
public:
    StaleSaveTemporaries() = delete;

    // A fresh temporary's path beside the file at `target` (an absolute path, as the system
    // takes it): random, so that a taken one is followed by another try.
    static QByteArray freshPathBeside(const QByteArray& target);

    // Removes the stale temporaries of the file at `path`; gives how many went.
    static int removeFor(const QString& path);

    // Whether `name` is a temporary's name for the file named `fileName` (no folders).
    static bool isTemporaryName(const QString& name, const QString& fileName);
};
