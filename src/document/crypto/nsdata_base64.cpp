/*
 * Encoding is Qt's toBase64 read as Latin-1 text. Every decoding name goes to base64dec, which
 * drops whitespace and refuses non-ASCII characters and decoding errors: "QUJD\n" gives ABC, while
 * "QUJé" gives no value.
 */
#include "document/crypto/nsdata_base64.h"

namespace NSDataBase64 {

QString base64enc(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

QString base64EncodedString(const QByteArray& data)
{
    return base64enc(data);
}

std::optional<QByteArray> base64dec(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.append(static_cast<char>(c.unicode()));
    }
    // Bad characters or a bad length give no value instead of partial bytes.
    auto result = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QByteArray> dataFromBase64String(const QString& text)
{
    return base64dec(text);
}

std::optional<QByteArray> dataWithBase64EncodedString(const QString& text)
{
    return base64dec(text);
}

std::optional<QByteArray> dataBase64enc(const QString& text)
{
    return base64dec(text);
}

} // namespace NSDataBase64
