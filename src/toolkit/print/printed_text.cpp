#include "toolkit/print/printed_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Colour glyph images are drawn this many times finer than the font's pixel size.
constexpr double kGlyphImageScale = 4.0;
// Glyph images kept at most; the store starts over past it.
constexpr int kMaxGlyphImages = 512;

// Whether a text has characters that colour fonts draw: those beyond the basic plane, the
// symbols, arrows and dingbats, and the emoji presentation selector. Other texts are drawn
// whole, without looking at their glyphs one font at a time.
bool mayHoldColourGlyphs(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate() || (u >= 0x2190 && u <= 0x2BFF) || u == 0xFE0F)
            return true;
    }
    return false;
}

QString fontKey(const QRawFont& font)
{
    return font.familyName() + QLatin1Char('\n') + font.styleName();
}

// Colour fonts carry their glyphs as bitmaps (CBDT/CBLC, sbix) or as layers (COLR).
bool isColourFont(const QRawFont& font)
{
    static QHash<QString, bool> known;
    const QString key = fontKey(font);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const bool colour = !font.fontTable("CBLC").isEmpty() || !font.fontTable("COLR").isEmpty()
                        || !font.fontTable("sbix").isEmpty();
    known.insert(key, colour);
    return colour;
}

QImage colourGlyphImage(const QRawFont& font, quint32 glyph)
{
    static QHash<QString, QImage> images;
    const QString key = fontKey(font) + QLatin1Char('\n') + QString::number(font.pixelSize())
                        + QLatin1Char('\n') + QString::number(glyph);
    const auto found = images.constFind(key);
    if (found != images.constEnd())
        return *found;
    if (images.size() >= kMaxGlyphImages)
        images.clear();
    const QImage image = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing,
                                               QTransform::fromScale(kGlyphImageScale, kGlyphImageScale));
    images.insert(key, image);
    return image;
}

void drawRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs)
{
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        if (!isColourFont(font)) {
            painter.drawGlyphRun(origin, run);
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QImage image = colourGlyphImage(font, glyphs[i]);
            const QRectF box = font.boundingRect(glyphs[i]);
            if (!image.isNull() && !box.isEmpty())
                painter.drawImage(QRectF(origin + positions[i] + box.topLeft(), box.size()), image);
        }
    }
}

// A line laid out in a font on a device, shortened to its width when asked.
struct LaidOutLine {
    QTextLayout layout;
    double width = 0;
    double height = 0;
    bool colourCandidate = false;
};
using LinePtr = std::shared_ptr<const LaidOutLine>;

QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

// Lays a line out in `font`, which the calling thread alone uses (a copy made for it: a font
// made for the device, which carries its resolution). A layout made on a worker is drawn on
// the main thread, which then takes the fonts it needs from its own font cache.
LinePtr layOut(const QString& text, const QFont& font, double room, Qt::TextElideMode elide)
{
    auto line = std::make_shared<LaidOutLine>();
    QTextLayout& layout = line->layout;
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Keeps the shaped glyphs for drawing, which would otherwise shape the line again.
    layout.setCacheEnabled(true);
    const auto layOutOnce = [&layout] {
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (first.isValid())
            first.setLeadingIncluded(false);
        layout.endLayout();
        return first;
    };
    QTextLine first = layOutOnce();
    if (!first.isValid())
        return nullptr;
    QString shown = text;
    if (elide != Qt::ElideNone && first.naturalTextWidth() > room) {
        // Cut where the line itself reaches the room left beside the ellipsis, whole
        // characters only, and lay the shortened line out again.
        const QString ellipsis(QChar(0x2026));
        const double left = room - QFontMetricsF(font).horizontalAdvance(ellipsis);
        int cut = left > 0 ? first.xToCursor(left, QTextLine::CursorBetweenCharacters) : 0;
        while (cut > 0 && first.cursorToX(cut) > left)
            cut = layout.previousCursorPosition(cut);
        if (cut <= 0)
            return nullptr;
        shown = text.left(cut) + ellipsis;
        layout.setText(shown);
        first = layOutOnce();
        if (!first.isValid())
            return nullptr;
    }
    line->width = first.naturalTextWidth();
    line->height = first.height();
    line->colourCandidate = mayHoldColourGlyphs(shown);
    return line;
}

// A copy of `font` with state of its own, for one worker: no two threads share a font's state.
QFont fontOfItsOwn(const QFont& font)
{
    QFont own = font;
    own.setKerning(!font.kerning()); // detaches the copy
    own.setKerning(font.kerning());
    return own;
}

// The lines laid out for one font on one device: those of the rows before (a printed column
// repeats many of its values) and those prepared for the rows to come, which worker threads
// may still be laying out. Main thread only.
//
// Lines are kept in two generations: new lines go into the newer one, a line asked for from
// the older one moves into the newer one, and when the newer one is full the older one goes
// and the newer one takes its place. A line prepared for rows still to come is therefore kept
// until as many other lines have been asked for or prepared after it as a generation holds,
// which is more than a print prepares ahead.
constexpr std::size_t kLaidOutLinesPerGeneration = 4096;
// Lines prepared together on one worker.
constexpr std::size_t kLinesPerTask = 96;

class LineStore {
public:
    struct Key {
        QString text;
        qint64 room; // in 1/64 points, when the line is shortened to it
        bool operator==(const Key&) const = default;
    };

    static Key keyOf(const QString& line, double room, Qt::TextElideMode elide)
    {
        return {line, elide == Qt::ElideNone ? -1 : qint64(std::llround(room * 64))};
    }

    // Starts over when the painter's font or device is not the one of the lines kept.
    void follow(QPainter& painter)
    {
        QPaintDevice* device = painter.device();
        if (painter.font() == m_font && device == m_device && device->logicalDpiY() == m_dpi)
            return;
        m_newer.clear();
        m_older.clear();
        m_font = painter.font();
        m_device = device;
        m_dpi = device->logicalDpiY();
        m_deviceFont = QFont(m_font, device);
    }

    LinePtr line(const QString& text, double room, Qt::TextElideMode elide)
    {
        Key key = keyOf(text, room, elide);
        if (const Entry* kept = find(key))
            return kept->batch.get()[std::size_t(kept->index)];
        LinePtr laidOut = layOut(text, m_deviceFont, room, elide);
        std::promise<std::vector<LinePtr>> ready;
        ready.set_value({laidOut});
        makeRoom(1);
        m_newer.emplace(std::move(key), Entry{ready.get_future().share(), 0});
        return laidOut;
    }

    void prepare(const QList<PrintedText::Line>& lines)
    {
        makeRoom(std::size_t(lines.size()));
        // The lines not kept yet, each once, entered at once so that a repeat is seen.
        std::vector<std::pair<const Key*, Entry*>> missing;
        std::vector<double> rooms;
        std::vector<Qt::TextElideMode> elides;
        for (const PrintedText::Line& line : lines) {
            if (line.text.isEmpty())
                continue;
            Key key = keyOf(oneLine(line.text), line.room, line.elide);
            if (find(key))
                continue;
            auto [entry, added] = m_newer.try_emplace(std::move(key));
            if (!added)
                continue;
            missing.emplace_back(&entry->first, &entry->second);
            rooms.push_back(line.room);
            elides.push_back(line.elide);
        }
        for (std::size_t begin = 0; begin < missing.size(); begin += kLinesPerTask) {
            const std::size_t end = std::min(missing.size(), begin + kLinesPerTask);
            std::vector<QString> texts;
            texts.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i)
                texts.push_back(missing[i].first->text);
            // One font for the task's lines, made here: its worker is its only user.
            auto task = std::make_shared<std::packaged_task<std::vector<LinePtr>()>>(
                [font = fontOfItsOwn(m_deviceFont), texts = std::move(texts),
                 rooms =
                     std::vector<double>(rooms.begin() + qsizetype(begin), rooms.begin() + qsizetype(end)),
                 modes = std::vector<Qt::TextElideMode>(elides.begin() + qsizetype(begin),
                                                        elides.begin() + qsizetype(end))] {
                    std::vector<LinePtr> laidOut;
                    laidOut.reserve(texts.size());
                    for (std::size_t i = 0; i < texts.size(); ++i)
                        laidOut.push_back(layOut(texts[i], font, rooms[i], modes[i]));
                    return laidOut;
                });
            const std::shared_future<std::vector<LinePtr>> batch = task->get_future().share();
            for (std::size_t i = begin; i < end; ++i)
                *missing[i].second = Entry{batch, qsizetype(i - begin)};
            QThreadPool::globalInstance()->start([task] { (*task)(); });
        }
    }

    // Waits for the workers and lets go of every line (before the application's fonts go).
    void clear()
    {
        for (const auto* generation : {&m_newer, &m_older}) {
            for (const auto& entry : *generation)
                entry.second.batch.wait();
        }
        m_newer.clear();
        m_older.clear();
        for (const std::future<void>& gone : m_leaving)
            gone.wait();
        m_leaving.clear();
        m_font = QFont();
        m_deviceFont = QFont();
        m_device = nullptr;
        m_dpi = 0;
    }

private:
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.text) ^ size_t(key.room); }
    };
    struct Entry {
        std::shared_future<std::vector<LinePtr>> batch;
        qsizetype index = 0;
    };
    using Generation = std::unordered_map<Key, Entry, KeyHash>;

    // The line kept for this key, moved into the newer generation when it was in the older.
    const Entry* find(const Key& key)
    {
        const auto newer = m_newer.find(key);
        if (newer != m_newer.end())
            return &newer->second;
        const auto older = m_older.find(key);
        if (older == m_older.end())
            return nullptr;
        auto moved = m_older.extract(older);
        return &m_newer.insert(std::move(moved)).position->second;
    }

    // Makes room in the newer generation for this many lines.
    void makeRoom(std::size_t lines)
    {
        if (m_newer.size() + lines <= kLaidOutLinesPerGeneration)
            return;
        letGo(std::move(m_older));
        m_older = std::move(m_newer);
        m_newer = Generation();
    }

    // Takes a generation's lines apart on a worker thread, off the drawing's way; clear()
    // waits for it.
    void letGo(Generation&& generation)
    {
        std::erase_if(m_leaving, [](const std::future<void>& gone) {
            return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        if (generation.empty())
            return;
        auto task = std::make_shared<std::packaged_task<void()>>(
            [gone = std::move(generation)]() mutable { Generation().swap(gone); });
        m_leaving.push_back(task->get_future());
        QThreadPool::globalInstance()->start([task] { (*task)(); });
    }

    QFont m_font;
    QFont m_deviceFont;
    const QPaintDevice* m_device = nullptr;
    int m_dpi = 0;
    Generation m_newer;
    Generation m_older;
    std::vector<std::future<void>> m_leaving; // generations being taken apart
};

LineStore& lineStore()
{
    static LineStore* store = [] {
        auto* made = new LineStore;
        qAddPostRoutine([] { lineStore().clear(); });
        return made;
    }();
    return *store;
}

// Whether the painter keeps text as text (a PDF or a printer).
bool keepsTextAsText(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

} // namespace

void PrintedText::drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment,
                           const QString& text, Qt::TextElideMode elide)
{
    if (text.isEmpty())
        return;
    QString line = oneLine(text);
    if (!keepsTextAsText(painter)) {
        if (elide != Qt::ElideNone)
            line = QFontMetricsF(painter.font(), painter.device()).elidedText(line, elide, rect.width());
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine, line);
        return;
    }
    LineStore& store = lineStore();
    store.follow(painter);
    const LinePtr laidOut = store.line(line, rect.width(), elide);
    if (!laidOut)
        return;
    double x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - laidOut->width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - laidOut->width) / 2;
    double y = rect.top();
    if (alignment & Qt::AlignBottom)
        y = rect.bottom() - laidOut->height;
    else if (alignment & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - laidOut->height) / 2;
    if (laidOut->colourCandidate)
        drawRuns(painter, QPointF(x, y), laidOut->layout.glyphRuns());
    else
        laidOut->layout.draw(&painter, QPointF(x, y));
}

void PrintedText::release()
{
    lineStore().clear();
}

void PrintedText::prepare(QPainter& painter, const QList<Line>& lines)
{
    if (!keepsTextAsText(painter))
        return;
    LineStore& store = lineStore();
    store.follow(painter);
    store.prepare(lines);
}
