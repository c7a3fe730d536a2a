#pragma once

// What tells whether a file on disk is still the one a document last read or wrote: its
// device, inode, size and modification time (to the nanosecond). Another program that
// replaces the file (an atomic save gives a new inode), rewrites it in place or touches it
// changes the stamp.
//
// A stamp is taken of an open descriptor (the file that was actually read) or of a path;
// a path with no file, or one that cannot be examined, has no stamp.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    static std::optional<FileStamp> ofPath(const QString& path);
    static std::optional<FileStamp> ofDescriptor(int fd);

    // The modification time, to the millisecond, in local time.
    QDateTime modificationTime() const;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
