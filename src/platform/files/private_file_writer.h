#pragma once

// Writes a whole file at once, atomically, for files that hold secrets in clear.
//
// The bytes go to a temporary file beside the target (QSaveFile), which replaces the
// target only once everything was written and flushed. A write that fails (no
// permission, a full disk, a folder that is gone) leaves no partial file: the target, when
// there was one, stays as it was, and the temporary is removed.
//
// A new file is created with mode 0600 (owner read and write only), whatever the umask;
// an existing file keeps its mode. The failure comes back as false with the system's
// message in `error`.

#include <QByteArray>
#include <QString>

class PrivateFileWriter {
public:
    PrivateFileWriter() = delete;

    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
};
