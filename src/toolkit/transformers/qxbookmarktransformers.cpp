/*
 * Turns bookmark data into text for display. Both transformers read the value as data and resolve
 * it through resolvedPath, then return either the local path or only its file name.
 */
#include "toolkit/transformers/qxtransformers.h"

#include "toolkit/bookmarks/qxbookmark.h"
#include "toolkit/transformers/value_readings.h"

#include <QFileInfo>

namespace {

// The resolved path of bookmark data; staleness does not matter for showing it.
std::optional<QString> resolvedPath(const QByteArray& data)
{
    bool isStale = false;
    const auto url = QXBookmark::urlForBookmark(data, &isStale);
    if (!url)
        return std::nullopt;
    return url->toLocalFile();
}

} // namespace

QVariant QXPathFromBookmark::transformedValue(const QVariant& value) const
{
    const auto data = ValueReadings::dataValue(value);
    // No data and unresolvable data give different results: the first gives the empty string, the
    // second an invalid QVariant (no value).
    if (!data)
        return QVariant(QStringLiteral(""));
    const auto path = resolvedPath(*data);
    if (!path)
        return {};
    return QVariant(*path);
}

QVariant QXNameFromBookmark::transformedValue(const QVariant& value) const
{
    const auto data = ValueReadings::dataValue(value);
    if (!data)
        return QVariant(QStringLiteral(""));
    const auto path = resolvedPath(*data);
    if (!path)
        return {};
    return QVariant(QFileInfo(*path).fileName());
}
