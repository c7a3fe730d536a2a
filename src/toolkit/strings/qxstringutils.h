#pragma once

// Class-level string operations: fitting a label text to a width, unique strings made from
// the clock, a random number or a per-second serial, identifier strings, and small
// trimming and filtering helpers. Every operation returns a new string and leaves its
// arguments alone.

#include <QDateTime>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QPaintDevice;

// Measures the drawn width of a text, in points, in one font.
class QXTextMeasurer {
public:
    virtual ~QXTextMeasurer();
    virtual double widthOf(const QString& text) const = 0;
};

// The width a font gives a text on a paint device (the screen when none is given).
class QXFontTextMeasurer : public QXTextMeasurer {
public:
    explicit QXFontTextMeasurer(const QFont& font, QPaintDevice* device = nullptr);
    double widthOf(const QString& text) const override;

private:
    QFont m_font;
    QPaintDevice* m_device;
};

class QXStringUtils {
public:
    QXStringUtils() = delete;

    // The local date and time that the time strings read. An empty function goes back to
    // the system clock. Returns the clock installed before.
    using Clock = std::function<QDateTime()>;
    static Clock setClock(Clock clock);

    // The string when its width is at most pixelLenght; otherwise its longest beginning
    // that fits with ".." after it, never shorter than one character plus "..". Whole
    // characters go (a surrogate pair or a letter with its accents is never split).
    static QString trimStringToFit(const QString& text, qint32 pixelLenght,
                                   const QXTextMeasurer& measurer);
    static QString trimStringToFit(const QString& text, qint32 pixelLenght, const QFont& font);

    // Year, month, day, hour, minute and second of the clock: "20260308070409".
    static QString uniqueTimeString();
    // The time string followed by a random number of at least five digits; no value when
    // the random generator fails.
    static std::optional<QString> uniqueTimeRandString();
    // 0 for a time string other than the last one given, else one more than before.
    static QString getNewSerialForTimeString(const QString& timeString);
    // The time string followed by its serial: unique within the process.
    static QString uniqueTimeSerialString();
    // Puts the serial state back to its start (the empty time string, serial 0).
    static void resetSerialState();

    // 36 characters: upper-case hexadecimal digits in groups 8-4-4-4-12.
    static QString createUUIDString();
    static QString uniqueUUIDString();

    // The characters of text that occur in acceptedChars, in order.
    static QString trimString(const QString& text, const QString& acceptingOnlyChars);
    // Text without every character for which inSet answers true.
    static QString stringByRemovingCharacters(const QString& text,
                                              const std::function<bool(char32_t)>& inSet);
    // Text from its first character that is not a space separator or a tab (line breaks
    // are not white space here); no value when nothing remains.
    static std::optional<QString> removeInitialSpaces(const QString& text);
    // Text without spaces (U+0020 only) at both ends.
    static QString trimLateralSpace(const QString& text);
    static QString removeLateralSpace(const QString& text);
    // False for no value; else whether something other than spaces is left.
    static bool spaceTrimmedNotEmpy(const std::optional<QString>& text);
    // Text without double quotes at both ends.
    static QString trimLateralQuote(const QString& text);
    // Text without "\n\r" pairs, then without any other "\n" or "\r".
    static QString stripNewLines(const QString& text);
    // Text preceded by "0"s up to totalLen characters; never cut.
    static QString addLeading0(const QString& text, qint64 totalLen);

    // Whether a character is white space for removeInitialSpaces.
    static bool isWhitespace(char32_t c);
};
