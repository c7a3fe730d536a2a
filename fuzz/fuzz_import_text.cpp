// Feeds arbitrary bytes to the import's text reader and splitter. The first byte picks the
// encoding code (the rest is the file). Whatever decodes must be free of replacement
// characters and unpaired surrogates and, as UTF-8, give the bytes back; every format
// must split; the quoted formats must count what they split, and writing their entries
// back with every field quoted must split into the same entries again.
#include "transfer/delimited_text_splitter.h"
#include "transfer/qxsmartstringfilereader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint32 kCodes[] = {0, 1, 10, 11, 12, 20, 21, 22, 30, 50, 7};

QString quotedText(const ImportTable& table, QChar separator)
{
    QString out;
    for (qsizetype e = 0; e < table.size(); ++e) {
        for (qsizetype i = 0; i < table.fieldCount(e); ++i) {
            if (i > 0)
                out += separator;
            QString field = table.field(e, i).toString();
            field.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out += QLatin1Char('"') + field + QLatin1Char('"');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

void checkSplitting(const QString& text)
{
    for (int format : {0, 1, 2, 3, 4}) {
        const auto table = DelimitedTextSplitter::split(text, format);
        qsizetype fields = 0;
        qsizetype widest = 0;
        for (qsizetype e = 0; e < table.size(); ++e) {
            if (table.fieldCount(e) == 0)
                std::abort();
            fields += table.fieldCount(e);
            widest = std::max(widest, table.fieldCount(e));
        }
        if (format == 2 || format == 3) {
            const QChar separator = format == 2 ? QChar(u',') : QChar(u';');
            if (fields != DelimitedTextSplitter::quotedFieldCount(text, separator)
                || widest != table.columns())
                std::abort();
            const auto again = DelimitedTextSplitter::split(quotedText(table, separator), format);
            if (again.size() != table.size())
                std::abort();
            for (qsizetype e = 0; e < table.size(); ++e)
                if (again.entry(e) != table.entry(e))
                    std::abort();
        }
        if (format == 1 && widest > table.columns())
            std::abort();
        if (format == 4 && (!table.empty() || table.columns() != 0))
            std::abort();
        // Never more than three times the text's size, past the room of the first entry and
        // its first field (which a text of one character already needs, and that outweighs
        // the text itself up to a few characters).
        constexpr qsizetype kFirstEntry = 2 * qsizetype(sizeof(quint32));
        if (table.bytesHeld() > 3 * text.size() * qsizetype(sizeof(char16_t)) + kFirstEntry)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qint32 code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QString why;
    std::optional<QString> text = QXSmartStringFileReader::autoReadFromData(bytes, code, &why);
    if (!text) {
        if (why.isEmpty())
            std::abort();
        return 0;
    }
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c.isHighSurrogate() && (i + 1 >= text->size() || !text->at(i + 1).isLowSurrogate()))
            std::abort();
        if (c.isLowSurrogate() && (i == 0 || !text->at(i - 1).isHighSurrogate()))
            std::abort();
    }
    if (code == QXSmartStringFileReader::UTF8) {
        if (text->contains(QChar(0xFFFD)) && !bytes.contains("\xEF\xBF\xBD"))
            std::abort();
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        if (text->toUtf8() != body)
            std::abort();
    }
    QXSmartStringFileReader::replaceStringWithNewline(*text);
    if (text->contains(QLatin1Char('\r')))
        std::abort();
    checkSplitting(*text);
    return 0;
}
