#pragma once

// How the page content streams of a PDF file (those that draw text) are compressed: the
// level class each one's zlib header names, read from the file as written.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace pdf_streams {

// zlib's header names one of four classes of level (its FLEVEL bits).
enum class Level { Fastest = 0, Fast = 1, Default = 2, Slowest = 3 };

// The level of each flate stream of the file that draws text, in file order.
inline QList<Level> pageStreamLevels(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    const QByteArray opening("/FlateDecode\n>>\nstream\n");
    QList<Level> levels;
    for (qsizetype at = pdf.indexOf(opening); at >= 0; at = pdf.indexOf(opening, at + 1)) {
        const qsizetype begin = at + opening.size();
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0 || end - begin < 2)
            break;
        const QByteArray stream = pdf.mid(begin, end - begin);
        // qUncompress takes the expected size first; a guess, which it outgrows when needed.
        QByteArray sized(4, '\0');
        sized[1] = 1;
        const QByteArray drawn = qUncompress(sized + stream);
        if (drawn.contains("BT\n") && drawn.contains(" Tj"))
            levels.append(Level((static_cast<unsigned char>(stream[1]) >> 6) & 3));
    }
    return levels;
}

} // namespace pdf_streams
