#include "platform/files/private_file_writer.h"

#include <QFileInfo>
#include <QSaveFile>

bool PrivateFileWriter::write(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given."));

    // QSaveFile copies the mode of a file it replaces; a new one would get 0666 less the
    // umask, so it is narrowed before a byte is written.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!existed && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString message = file.errorString();
        file.cancelWriting();
        return fail(message);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString message = file.errorString();
        file.cancelWriting();
        return fail(message);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
