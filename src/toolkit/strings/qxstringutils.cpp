/*
 * Provides string helpers: fitting text to a pixel width with a pluggable measurer, time-based
 * identifiers, UUID strings, and filtering and trimming by code point. The clock, the last time
 * string and the serial counter are function-local statics shared by every caller. setClock swaps
 * the clock, and resetSerialState clears the serial.
 */
#include "toolkit/strings/qxstringutils.h"

#include "platform/crypto/crypto_primitives.h"

#include <QChar>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <vector>

QXTextMeasurer::~QXTextMeasurer() = default;

QXFontTextMeasurer::QXFontTextMeasurer(const QFont& font, QPaintDevice* device)
    : m_font(font), m_device(device)
{
}

double QXFontTextMeasurer::widthOf(const QString& text) const
{
    const QFontMetricsF metrics = m_device ? QFontMetricsF(m_font, m_device) : QFontMetricsF(m_font);
    return metrics.horizontalAdvance(text);
}

namespace {

QXStringUtils::Clock& clockSlot()
{
    static QXStringUtils::Clock clock;
    return clock;
}

QDateTime now()
{
    const QXStringUtils::Clock& clock = clockSlot();
    // An empty clock falls back to the system time.
    return clock ? clock() : QDateTime::currentDateTime();
}

// The serial state of getNewSerialForTimeString (main thread only).
QString& lastTimeString()
{
    static QString last = QStringLiteral("");
    return last;
}

qint64& serialCounter()
{
    static qint64 counter = 0;
    return counter;
}

// Calls f for every code point of text, with its position and length in code units.
template <typename F>
void forEachCodePoint(const QString& text, F&& f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), i, qsizetype(2));
            i += 2;
        } else {
            f(char32_t(c.unicode()), i, qsizetype(1));
            i += 1;
        }
    }
}

} // namespace

QXStringUtils::Clock QXStringUtils::setClock(Clock clock)
{
    // The old clock is returned so a caller can restore it. Passing an empty Clock brings back the
    // system time.
    Clock previous = std::move(clockSlot());
    clockSlot() = std::move(clock);
    return previous;
}

// ---------------------------------------------------------------- fitting

QString QXStringUtils::trimStringToFit(const QString& text, qint32 pixelLenght,
                                       const QXTextMeasurer& measurer)
{
    const double limit = double(pixelLenght);
    // Text that already fits returns whole, without dots.
    if (limit >= measurer.widthOf(text))
        return text;

    // Where each whole character (grapheme) ends, so that shortening never splits one.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ends.push_back(finder.position());
    if (ends.empty() || ends.back() != text.size())
        ends.push_back(text.size());

    static const QString kDots = QStringLiteral("..");
    std::size_t kept = ends.size(); // number of whole characters kept
    qsizetype length = text.size();
    // Each round drops the last grapheme and measures again with the dots. For example, "abcdef"
    // tries "abcdef..", then "abcde..", down to "a..". The loop stops at one grapheme, so the
    // result can still be wider than the limit.
    while (measurer.widthOf(text.left(length) + kDots) > limit) {
        if (kept < 2 || length == 0)
            break;
        --kept;
        length = ends[kept - 1];
    }
    return text.left(length) + kDots;
}

QString QXStringUtils::trimStringToFit(const QString& text, qint32 pixelLenght, const QFont& font)
{
    return trimStringToFit(text, pixelLenght, QXFontTextMeasurer(font));
}

// ---------------------------------------------------------------- unique strings

QString QXStringUtils::uniqueTimeString()
{
    const QDateTime t = now();
    const QDate d = t.date();
    const QTime tm = t.time();
    // Two calls within the same second give the same string. The year is not padded.
    return QString::asprintf("%li%02li%02li%02li%02li%02li", long(d.year()), long(d.month()),
                             long(d.day()), long(tm.hour()), long(tm.minute()), long(tm.second()));
}

std::optional<QString> QXStringUtils::uniqueTimeRandString()
{
    // No random number means no identifier. The number is zero-padded to at least five digits, so
    // the length of the result varies.
    const std::optional<qint64> n = randomIntegerInRange(1, 32000000000000LL);
    if (!n)
        return std::nullopt;
    return uniqueTimeString() + QString::asprintf("%05lld", static_cast<long long>(*n));
}

QString QXStringUtils::getNewSerialForTimeString(const QString& timeString)
{
    qint64& counter = serialCounter();
    // The counter restarts at 0 for each new time string and counts up while the string repeats.
    // For example, three calls in one second give 0, 1 and 2. It stops at the largest qint64.
    if (timeString == lastTimeString())
        counter = counter < std::numeric_limits<qint64>::max() ? counter + 1 : counter;
    else
        counter = 0;
    lastTimeString() = timeString;
    return QString::number(counter);
}

QString QXStringUtils::uniqueTimeSerialString()
{
    const QString t = uniqueTimeString();
    return t + getNewSerialForTimeString(t);
}

void QXStringUtils::resetSerialState()
{
    lastTimeString() = QStringLiteral("");
    serialCounter() = 0;
}

QString QXStringUtils::createUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString QXStringUtils::uniqueUUIDString()
{
    // Gives the same form as createUUIDString: a new UUID in uppercase, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---------------------------------------------------------------- filtering and trimming

QString QXStringUtils::trimString(const QString& text, const QString& acceptingOnlyChars)
{
    std::vector<char32_t> accepted;
    // Code points are compared, so a surrogate pair in either string counts as one character.
    forEachCodePoint(acceptingOnlyChars, [&](char32_t c, qsizetype, qsizetype) { accepted.push_back(c); });
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, qsizetype at, qsizetype len) {
        if (std::find(accepted.begin(), accepted.end(), c) != accepted.end())
            out.append(QStringView(text).mid(at, len));
    });
    return out;
}

QString QXStringUtils::stringByRemovingCharacters(const QString& text,
                                                  const std::function<bool(char32_t)>& inSet)
{
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, qsizetype at, qsizetype len) {
        // An empty inSet removes nothing.
        if (!inSet || !inSet(c))
            out.append(QStringView(text).mid(at, len));
    });
    return out;
}

bool QXStringUtils::isWhitespace(char32_t c)
{
    // Tabs and Unicode space separators count. Newlines and other control characters do not.
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

std::optional<QString> QXStringUtils::removeInitialSpaces(const QString& text)
{
    qsizetype start = -1;
    // start keeps the first non-whitespace position. An empty text or one made only of whitespace
    // gives no value.
    forEachCodePoint(text, [&](char32_t c, qsizetype at, qsizetype) {
        if (start < 0 && !isWhitespace(c))
            start = at;
    });
    if (start < 0)
        return std::nullopt;
    return text.mid(start);
}

namespace {

QString trimBoth(const QString& text, QChar c)
{
    qsizetype begin = 0, end = text.size();
    // Only the given character is removed, and only from the two ends.
    while (begin < end && text.at(begin) == c)
        ++begin;
    while (end > begin && text.at(end - 1) == c)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString QXStringUtils::trimLateralSpace(const QString& text)
{
    return trimBoth(text, QChar(u' '));
}

QString QXStringUtils::removeLateralSpace(const QString& text)
{
    return trimLateralSpace(text);
}

bool QXStringUtils::spaceTrimmedNotEmpy(const std::optional<QString>& text)
{
    // A missing text, or one made of spaces only, gives false. Tabs are not trimmed here.
    return text && !trimLateralSpace(*text).isEmpty();
}

QString QXStringUtils::trimLateralQuote(const QString& text)
{
    return trimBoth(text, QChar(u'"'));
}

QString QXStringUtils::stripNewLines(const QString& text)
{
    QString out = text;
    out.remove(QStringLiteral("\n\r"));
    // Every \n and \r goes, alone or paired. Other line separators stay.
    out.remove(QChar(u'\n'));
    out.remove(QChar(u'\r'));
    return out;
}

QString QXStringUtils::addLeading0(const QString& text, qint64 totalLen)
{
    // Longer text is never cut: addLeading0("123", 2) gives "123", and addLeading0("7", 3) gives
    // "007".
    if (totalLen <= text.size())
        return text;
    return QString(qsizetype(totalLen - text.size()), QChar(u'0')) + text;
}
