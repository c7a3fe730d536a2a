#pragma once

// Hostile and damaged property lists, made by tests/tools/hostile_archive_tool.py (see its
// list of shapes). Empty when the generator could not run.

#include "support/python_tool.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace hostile_archives {

inline QByteArray make(const QString& shape, int n)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString out = dir.filePath(QStringLiteral("fixture"));
    if (!runPythonTool(QStringLiteral("hostile_archive_tool.py"), {shape, QString::number(n), out}).ok())
        return {};
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace hostile_archives
