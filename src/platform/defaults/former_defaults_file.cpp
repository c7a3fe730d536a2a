#include "platform/defaults/former_defaults_file.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>

std::optional<QVariantMap> FormerDefaultsFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue top = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !top.isMap())
        return std::nullopt;
    QVariantMap values;
    const QCborMap map = top.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.key().isString())
            values.insert(it.key().toString(), it.value().toVariant());
    }
    return values;
}
