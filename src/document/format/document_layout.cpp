/*
 * Converts a DocumentLayout to and from the string-keyed dictionary that a document file stores.
 * Writing always puts in the four frame numbers and both split rectangles, and puts in the rest
 * only when present or requested. Reading looks up each key and passes it through a checker
 * (wholeNumber, storedRect, storedFlag or storedColumns), which turns a wrong type, a non-finite
 * number or one beyond kLimit into that field's default. Equality compares every field, and
 * compares arrays by content.
 */
#include "document/format/document_layout.h"

#include <cmath>

namespace {

const QString kWindowRecHeight = QStringLiteral("windowRecHeight");
const QString kWindowRecWidth = QStringLiteral("windowRecWidth");
const QString kWindowRecX = QStringLiteral("windowRecX");
const QString kWindowRecY = QStringLiteral("windowRecY");
const QString kColumnSizes = QStringLiteral("columnSizes");
const QString kColumnVisibilities = QStringLiteral("columnVisibilities");
const QString kSplitLeftFrame = QStringLiteral("splitLeftFrame");
const QString kSplitRightFrame = QStringLiteral("splitRightFrame");
const QString kMakeToolbarVisibleAtDecrypt = QStringLiteral("makeToolbarVisibleAtDecrypt");
const QString kCustomTableSettings = QStringLiteral("customTableSettings");
const QString kLatestOrderedColumn = QStringLiteral("latestOrderedColumn");
const QString kLatestOrderedColumnAscending = QStringLiteral("latestOrderedColumnAscending");
const QString kName = QStringLiteral("name");
const QString kSize = QStringLiteral("size");

// Bounds coordinates and sizes alike: NaN, infinity, 2.0e7 and -2.0e7 all fail, while 1.0e7 itself
// passes.
bool usable(double d)
{
    return std::isfinite(d) && std::fabs(d) <= document_layout::kLimit;
}

// A stored number of the window frame, as a whole number; no value for anything unusable.
std::optional<double> wholeNumber(const Value* v)
{
    // A boolean is refused even where it could read as a number, so a stored true never becomes a
    // coordinate of 1.
    if (!v || !v->isNumber() || v->isBool())
        return std::nullopt;
    const double d = v->toDouble();
    if (!usable(d))
        return std::nullopt;
    // The value is truncated toward zero, so 812.7 reads as 812 and -3.9 as -3.
    return std::trunc(d);
}

// The rectangle is all or nothing: one unusable component, or a value that is not a rectangle,
// gives the zero rectangle.
Rect storedRect(const Value* v)
{
    if (!v || !v->isRect())
        return Rect{};
    const Rect r = v->toRect();
    if (!usable(r.x) || !usable(r.y) || !usable(r.width) || !usable(r.height))
        return Rect{};
    return r;
}

// A flag stored as a boolean (or as a number, as some writers store flags).
std::optional<bool> storedFlag(const Value* v)
{
    if (!v || !v->isNumber())
        return std::nullopt;
    // A non-finite real is refused before the boolean conversion is applied to it.
    if (v->isReal() && !std::isfinite(v->toDouble()))
        return std::nullopt;
    return v->toBool();
}

// An entry counts only if it is a dictionary, is not a link and has a string `name`.
bool namedEntry(const Value& entry)
{
    const DictionaryPtr d = entry.toDictionary();
    return d && !entry.isLink() && d->value(kName).isString();
}

// Column entries with a name; for sizes also a width of 0 or more that a table can take.
ArrayPtr storedColumns(const Value* v, bool withSize)
{
    // A missing or non-array value gives null, so the field stays "none". An array whose entries
    // all fail gives an empty array instead, and toPlatformDictionary writes that back.
    if (!v || !v->isArray())
        return nullptr;
    auto out = Array::create();
    for (const Value& entry : *v->toArray()) {
        if (!namedEntry(entry))
            continue;
        if (withSize) {
            const Value size = entry.toDictionary()->value(kSize);
            // For example, {name, size: -5} or a size stored as a boolean is dropped. A size of
            // 120.5 is kept as stored, because column widths are not truncated the way window
            // numbers are.
            if (!size.isNumber() || size.isBool() || !usable(size.toDouble())
                || size.toDouble() < 0.0)
                continue;
        }
        // The entry goes in as stored, with any other keys such as a visibility flag.
        out->append(entry);
    }
    return out;
}

// Null equals only null: an empty array and a missing one compare unequal.
bool sameArray(const ArrayPtr& a, const ArrayPtr& b)
{
    if (!a || !b)
        return !a && !b;
    return Value(a) == Value(b);
}

} // namespace

bool operator==(const DocumentLayout& a, const DocumentLayout& b)
{
    return a.windowFrame == b.windowFrame && sameArray(a.columnSizes, b.columnSizes)
           && sameArray(a.columnVisibilities, b.columnVisibilities)
           && a.splitLeftFrame == b.splitLeftFrame && a.splitRightFrame == b.splitRightFrame
           && a.toolbarVisible == b.toolbarVisible
           && sameArray(a.customTableSettings, b.customTableSettings)
           && a.latestOrderedColumn == b.latestOrderedColumn
           && a.latestOrderedColumnAscending == b.latestOrderedColumnAscending;
}

namespace document_layout {

DictionaryPtr toPlatformDictionary(const DocumentLayout& layout, bool includeToolbar)
{
    // Zero frames and split rectangles are still written, so a reader sees zeros rather than
    // missing keys. Both paths give the same result, because a missing key also reads as 0.
    auto d = Dictionary::create();
    d->insert(kWindowRecHeight, layout.windowFrame.height);
    d->insert(kWindowRecWidth, layout.windowFrame.width);
    d->insert(kWindowRecX, layout.windowFrame.x);
    d->insert(kWindowRecY, layout.windowFrame.y);
    if (layout.columnSizes)
        d->insert(kColumnSizes, layout.columnSizes);
    if (layout.columnVisibilities)
        d->insert(kColumnVisibilities, layout.columnVisibilities);
    d->insert(kSplitLeftFrame, layout.splitLeftFrame);
    d->insert(kSplitRightFrame, layout.splitRightFrame);
    if (includeToolbar)
        d->insert(kMakeToolbarVisibleAtDecrypt, layout.toolbarVisible);
    if (layout.customTableSettings)
        d->insert(kCustomTableSettings, layout.customTableSettings);
    if (layout.latestOrderedColumn)
        d->insert(kLatestOrderedColumn, *layout.latestOrderedColumn);
    // A false ascending flag is omitted. This round-trips because the reader defaults a missing
    // flag to false.
    if (layout.latestOrderedColumnAscending)
        d->insert(kLatestOrderedColumnAscending, true);
    return d;
}

DocumentLayout fromPlatformDictionary(const Dictionary& dictionary)
{
    DocumentLayout layout;
    // A missing, boolean or unusable number reads as 0.
    const auto number = [&](const QString& key) {
        return wholeNumber(dictionary.find(key)).value_or(0.0);
    };
    layout.windowFrame.x = number(kWindowRecX);
    layout.windowFrame.y = number(kWindowRecY);
    // A negative size is no window; it reads like a missing one.
    layout.windowFrame.width = std::max(0.0, number(kWindowRecWidth));
    layout.windowFrame.height = std::max(0.0, number(kWindowRecHeight));
    layout.columnSizes = storedColumns(dictionary.find(kColumnSizes), true);
    layout.columnVisibilities = storedColumns(dictionary.find(kColumnVisibilities), false);
    layout.splitLeftFrame = storedRect(dictionary.find(kSplitLeftFrame));
    layout.splitRightFrame = storedRect(dictionary.find(kSplitRightFrame));
    // A missing flag reads as shown. That also covers a dictionary written for a lock, which
    // leaves the flag out.
    layout.toolbarVisible = storedFlag(dictionary.find(kMakeToolbarVisibleAtDecrypt)).value_or(true);
    layout.customTableSettings = storedColumns(dictionary.find(kCustomTableSettings), false);
    // A non-string value leaves the last sort unset rather than failing the read.
    if (const Value* column = dictionary.find(kLatestOrderedColumn); column && column->isString())
        layout.latestOrderedColumn = column->toString();
    layout.latestOrderedColumnAscending =
        storedFlag(dictionary.find(kLatestOrderedColumnAscending)).value_or(false);
    return layout;
}

} // namespace document_layout
