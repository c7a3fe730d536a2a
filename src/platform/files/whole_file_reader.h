#pragma once

// Reads a whole file into memory, within a bound set by the caller.
//
// - Only a regular file is read: it is opened without waiting (a FIFO never blocks the
//   program) and a FIFO, a device or a folder is refused at once.
// - A file larger than the bound is refused before any of it is read, by its size on disk
//   (a sparse file of a hundred gigabytes costs nothing); one that grows past the bound
//   while it is read is refused too.
// - The memory for the bytes is taken once, at the file's size (the bytes may be secrets in
//   clear: a buffer outgrown by a file that grows while it is read is wiped before it goes,
//   and so are the bytes of a read that fails). When the memory cannot be had, the read is
//   refused like any other failure: no exception leaves read().
// - A failure gives no bytes and, when asked, a sentence for the user saying why; the
//   sentence for a file too large is the caller's, which knows what the file was to be.
// - `opened`, when given, is called with the open descriptor of the file about to be read,
//   once it has passed the checks above (to take note of the very file read).
// - `headAccepted`, when given, is shown the file's first bytes (kHeadBytes, or all of a
//   shorter file) before any more is read: a file whose beginning it refuses is refused
//   there, with the sentence `headRefused`, at the cost of those bytes alone.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class WholeFileReader {
public:
    WholeFileReader() = delete;

    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes, const QString& tooLarge,
                                          QString* whyNot = nullptr,
                                          const std::function<void(int descriptor)>& opened = {},
                                          const std::function<bool(QByteArrayView head)>& headAccepted = {},
                                          const QString& headRefused = {});

    // How much of a file headAccepted is shown.
    static constexpr qsizetype kHeadBytes = 4096;

    // The sentence for a failure of the system call that set `error` (errno).
    static QString reasonForError(int error);
    // The sentence for a path that holds no regular file: a folder, or something else (a
    // FIFO, a socket, a device).
    static QString notAFileReason(bool folder);
    // The sentence for memory that could not be had.
    static QString outOfMemoryReason();
};
