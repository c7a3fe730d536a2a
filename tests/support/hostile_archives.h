#pragma once

// Hostile and damaged property lists, made by tests/tools/hostile_archive_tool.py (see its
// list of shapes). Empty when the generator could not run.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace hostile_archives {

inline QByteArray make(const QString& shape, int n)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString out = dir.filePath(QStringLiteral("fixture"));
    QProcess p;
    p.start(QStringLiteral(KEYMORA_PYTHON3),
            {QStringLiteral(KEYMORA_TEST_TOOLS_DIR "/hostile_archive_tool.py"), shape, QString::number(n), out});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace hostile_archives
