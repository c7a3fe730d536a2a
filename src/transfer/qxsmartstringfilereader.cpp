#include "transfer/qxsmartstringfilereader.h"

#include "document/crypto/mac_roman.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/files/whole_file_reader.h"

#include <QFile>
#include <QStringDecoder>

namespace {

void setReason(QString* whyNot, const QString& reason)
{
    if (whyNot)
        *whyNot = reason;
}

bool hasUnpairedSurrogate(const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        if (u >= 0xDC00 || i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF)
            return true;
        ++i;
    }
    return false;
}

std::optional<QString> decodeStrictly(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    using E = QStringConverter::Encoding;
    // A unit cut off at the end is an error (the decoder would drop it or stand a
    // replacement character in for it).
    const qsizetype unit = encoding == E::Utf16 || encoding == E::Utf16BE || encoding == E::Utf16LE ? 2
                           : encoding == E::Utf32 || encoding == E::Utf32BE || encoding == E::Utf32LE ? 4
                                                                                                     : 1;
    if (bytes.size() % unit != 0)
        return std::nullopt;
    // Stateless: a sequence cut off at the end of the bytes is an error, not kept for later.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || hasUnpairedSurrogate(text)) {
        crypto::secureWipe(text); // what was decoded may hold passwords
        return std::nullopt;
    }
    return text;
}

std::optional<QString> decodeAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    return QString::fromLatin1(bytes);
}

// Windows code page 1252; none when the decoding library does not have it.
std::optional<QString> decodeWindowsLatin1(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        crypto::secureWipe(text);
        return std::nullopt;
    }
    return text;
}

// UTF-16 without a byte-order mark, told by its zero bytes: they stand in at least half of
// the two-byte units and all on one side of them (the high byte of Latin letters).
std::optional<QString> decodeUnmarkedUtf16(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() % 2 != 0 || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return std::nullopt; // a mark that did not decode is no unmarked text
    qsizetype zeroFirst = 0;  // units whose first byte is zero: big-endian Latin letters
    qsizetype zeroSecond = 0; // units whose second byte is zero: little-endian ones
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        zeroFirst += bytes[i] == '\0' ? 1 : 0;
        zeroSecond += bytes[i + 1] == '\0' ? 1 : 0;
    }
    const qsizetype half = (bytes.size() / 2 + 1) / 2;
    using E = QStringConverter::Encoding;
    if (zeroFirst == 0 && zeroSecond >= half)
        return decodeStrictly(bytes, E::Utf16LE);
    if (zeroSecond == 0 && zeroFirst >= half)
        return decodeStrictly(bytes, E::Utf16BE);
    return std::nullopt;
}

// The detecting read: the encoding of a byte-order mark, when the bytes start with one.
std::optional<QString> decodeByByteOrderMark(const QByteArray& bytes)
{
    using E = QStringConverter::Encoding;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeStrictly(bytes, E::Utf8);
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return decodeStrictly(bytes, E::Utf32BE);
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) {
        // Also the start of UTF-16 text whose first character is U+0000.
        if (auto text = decodeStrictly(bytes, E::Utf32LE))
            return text;
        return decodeStrictly(bytes, E::Utf16LE);
    }
    if (bytes.startsWith("\xFE\xFF"))
        return decodeStrictly(bytes, E::Utf16BE);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeStrictly(bytes, E::Utf16LE);
    return std::nullopt;
}

bool isTableCode(qint32 code)
{
    using R = QXSmartStringFileReader;
    switch (code) {
    case R::UTF8:
    case R::UTF16:
    case R::UTF16BigEndian:
    case R::UTF16LittleEndian:
    case R::UTF32:
    case R::UTF32BigEndian:
    case R::UTF32LittleEndian:
    case R::MacOSRoman:
    case R::WindowsLatin1:
    case R::ISOLatin1:
    case R::ASCII:
        return true;
    default:
        return false;
    }
}

QString titleOf(qint32 code)
{
    for (const auto& choice : QXSmartStringFileReader::encodingChoices())
        if (choice.code == code)
            return choice.title;
    return QString();
}

} // namespace

QList<QXSmartStringFileReader::EncodingChoice> QXSmartStringFileReader::encodingChoices()
{
    return {
        {Guess, QStringLiteral("Automatic")},
        {UTF8, QStringLiteral("UTF-8")},
        {UTF16, QStringLiteral("UTF-16")},
        {UTF16BigEndian, QStringLiteral("UTF-16 Big Endian")},
        {UTF16LittleEndian, QStringLiteral("UTF-16 Little Endian")},
        {UTF32, QStringLiteral("UTF-32")},
        {UTF32BigEndian, QStringLiteral("UTF-32 Big Endian")},
        {UTF32LittleEndian, QStringLiteral("UTF-32 Little Endian")},
        {MacOSRoman, QStringLiteral("Mac OS Roman")},
        {WindowsLatin1, QStringLiteral("Western (Windows Latin 1)")},
        {ISOLatin1, QStringLiteral("Western (ISO Latin 1)")},
        {ASCII, QStringLiteral("ASCII")},
    };
}

std::optional<QString> QXSmartStringFileReader::decode(const QByteArray& bytes, qint32 code)
{
    using E = QStringConverter::Encoding;
    switch (code) {
    case UTF8:
        return decodeStrictly(bytes, E::Utf8);
    case UTF16:
        return decodeStrictly(bytes, E::Utf16);
    case UTF16BigEndian:
        return decodeStrictly(bytes, E::Utf16BE);
    case UTF16LittleEndian:
        return decodeStrictly(bytes, E::Utf16LE);
    case UTF32:
        return decodeStrictly(bytes, E::Utf32);
    case UTF32BigEndian:
        return decodeStrictly(bytes, E::Utf32BE);
    case UTF32LittleEndian:
        return decodeStrictly(bytes, E::Utf32LE);
    case MacOSRoman:
        return mac_roman::decode(bytes);
    case WindowsLatin1:
        return decodeWindowsLatin1(bytes);
    case ISOLatin1:
        return QString::fromLatin1(bytes);
    case ASCII:
        return decodeAscii(bytes);
    default:
        return std::nullopt;
    }
}

std::optional<QString> QXSmartStringFileReader::autoReadFromData(const QByteArray& bytes, qint32 code,
                                                                 QString* whyNot)
{
    if (isTableCode(code)) {
        if (auto text = decode(bytes, code))
            return text;
        setReason(whyNot, QStringLiteral("The text is not valid %1.").arg(titleOf(code)));
        return std::nullopt;
    }
    if (auto text = decodeByByteOrderMark(bytes))
        return text;
    if (auto text = decodeUnmarkedUtf16(bytes))
        return text;
    static constexpr qint32 kGuessOrder[] = {UTF8,  MacOSRoman,     UTF16,          UTF16BigEndian,
                                             UTF16LittleEndian, UTF32,  UTF32BigEndian, UTF32LittleEndian,
                                             ASCII};
    for (const qint32 attempt : kGuessOrder)
        if (auto text = decode(bytes, attempt))
            return text;
    setReason(whyNot, QStringLiteral("The text is not in any of the supported encodings."));
    return std::nullopt;
}

std::optional<QByteArray> QXSmartStringFileReader::readRegularFile(const QString& path, QString* whyNot)
{
    return WholeFileReader::read(
        path, kMaxFileSize,
        QStringLiteral("The file is larger than 256 MB, the largest file that can be imported."), whyNot);
}

std::optional<QString> QXSmartStringFileReader::autoReadFromFile(const QString& path, qint32 code,
                                                                 QString* whyNot)
{
    std::optional<QByteArray> bytes = readRegularFile(path, whyNot);
    if (!bytes)
        return std::nullopt;
    // The bytes may hold every password of the file.
    crypto::WipeOnExit<QByteArray> wipe(*bytes);
    return autoReadFromData(*bytes, code, whyNot);
}

QString& QXSmartStringFileReader::replaceStringWithNewline(QString& text)
{
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    qsizetype first = 0;
    while (first < n && in[first] != u'\r')
        ++first;
    if (first == n)
        return text;
    QChar* out = text.data(); // detaches once
    qsizetype w = first;
    for (qsizetype r = first; r < n; ++r) {
        const QChar c = out[r];
        if (c == u'\r') {
            out[w++] = u'\n';
            if (r + 1 < n && out[r + 1] == u'\n')
                ++r;
        } else {
            out[w++] = c;
        }
    }
    text.truncate(w);
    return text;
}
