#pragma once

// Base64 for data buffers: encoding gives one line of ASCII without breaks; decoding skips
// whitespace and gives no value for text that is not Base64.

#include <QByteArray>
#include <QString>

#include <optional>

namespace NSDataBase64 {

QString base64EncodedString(const QByteArray& data);
QString base64enc(const QByteArray& data);
std::optional<QByteArray> base64dec(const QString& text);
std::optional<QByteArray> dataFromBase64String(const QString& text);
std::optional<QByteArray> dataWithBase64EncodedString(const QString& text);
std::optional<QByteArray> dataBase64enc(const QString& text);

} // namespace NSDataBase64
