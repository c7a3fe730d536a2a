/*
 * Reads a whole file of at most kMaxBytes, parses it as CBOR and turns a top-level map into a
 * QVariantMap; any failure in reading or parsing gives none.
 */
#include "platform/defaults/former_defaults_file.h"

#include "platform/files/whole_file_reader.h"

#include <QCborMap>
#include <QCborValue>

std::optional<QVariantMap> FormerDefaultsFile::read(const QString& path)
{
    const std::optional<QByteArray> bytes = WholeFileReader::read(path, kMaxBytes, QString());
    if (!bytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue top = QCborValue::fromCbor(*bytes, &error);
    if (error.error != QCborError::NoError || !top.isMap())
        return std::nullopt;
    QVariantMap values;
    const QCborMap map = top.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // An entry whose key is an integer or another non-string CBOR value is dropped, not
        // converted.
        if (it.key().isString())
            values.insert(it.key().toString(), it.value().toVariant());
    }
    return values;
}
