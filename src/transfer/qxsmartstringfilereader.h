#pragma once

// QXSmartStringFileReader turns a text file chosen for import into one string, in an
// encoding the user named or one guessed from the bytes, and rewrites its line ends to
// single line feeds.
//
// Contract:
// - Decoding is strict: a byte sequence that is not valid in the encoding (an invalid or
//   truncated UTF-8 sequence, an unpaired UTF-16 surrogate, a UTF-32 value outside
//   Unicode, a byte above 0x7F in ASCII) fails that attempt; no replacement character is
//   ever put in the text. One leading byte-order mark is removed; a second one stays.
// - Only regular files are read (a FIFO, a device or a folder is refused at once, never
//   waited on), and no file larger than kMaxFileSize.
// - Every failure gives no string and, when asked, a sentence saying why, for the user.
// - The guess (any code outside the table) tries a byte-order mark, then UTF-16 without
//   one, then UTF-8, then Mac OS Roman, which decodes every byte; the later attempts follow
//   for completeness. UTF-16 without a mark is taken when the byte count is even and zero
//   bytes stand in at least half of the two-byte units, all at odd offsets (little-endian)
//   or all at even ones (big-endian): text whose every other byte is zero, as UTF-16 text
//   of Latin letters has it. The two Western encodings are read only when chosen.
// - Western (Windows Latin 1) is Windows code page 1252, whose five unassigned bytes read as
//   the control characters of the same value, as Windows reads them; Western (ISO Latin 1)
//   gives every byte the character of the same value. Both decode every byte.
// The class keeps no state; every operation may run on any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QXSmartStringFileReader {
public:
    QXSmartStringFileReader() = delete;

    // The encoding codes; any other value guesses.
    enum Code : qint32 {
        Guess = 0,
        UTF8 = 1,
        UTF16 = 10,
        UTF16BigEndian = 11,
        UTF16LittleEndian = 12,
        UTF32 = 20,
        UTF32BigEndian = 21,
        UTF32LittleEndian = 22,
        MacOSRoman = 30,
        WindowsLatin1 = 40,
        ISOLatin1 = 41,
        ASCII = 50,
    };

    // The largest file read: 256 MiB.
    static constexpr qint64 kMaxFileSize = qint64(256) * 1024 * 1024;

    struct EncodingChoice {
        qint32 code;
        QString title;
    };
    // The choices offered to the user, in menu order, the guess first.
    static QList<EncodingChoice> encodingChoices();

    // The whole file in the coded encoding (or guessed). No value on failure, with the
    // reason in `whyNot` when given.
    static std::optional<QString> autoReadFromFile(const QString& path, qint32 code,
                                                   QString* whyNot = nullptr);
    // The same for bytes already in memory.
    static std::optional<QString> autoReadFromData(const QByteArray& bytes, qint32 code,
                                                   QString* whyNot = nullptr);

    // Every "\r\n" becomes "\n", then every remaining "\r" becomes "\n"; nothing else
    // changes. Works in place and returns its argument.
    static QString& replaceStringWithNewline(QString& text);

    // The file's bytes, refusing what is not a regular file or is too large.
    static std::optional<QByteArray> readRegularFile(const QString& path, QString* whyNot = nullptr);

    // One strict decoding attempt in a coded encoding (one of the table's codes).
    static std::optional<QString> decode(const QByteArray& bytes, qint32 code);
};
