/*
 * Supplies the base toolbar delegate with six panes from one table: returnAllkeys, heightArray and
 * paneForItemIdentifier each walk kPanes in the same order, so identifier "n", height n and tag n
 * all belong to page n of the stack.
 */
#include "shell/preferences/mypreftoolbardelegate.h"

namespace {

struct PaneRow {
    const char* identifier;
    const char* label;
    const char* image;
    int height; // of the pane's content
};

// Row order is the toolbar order and the pane index; a new row needs a matching page in the
// window's stack at the same position.
constexpr PaneRow kPanes[] = {
    {"0", "General", "generalPref.png", 215},
    {"1", "Font", "font.png", 153},
    {"2", "Password Creation", "createPW32.png", 150},
    {"3", "Timing", "alarm.png", 424},
    {"4", "Advanced", "advanced.png", 140},
    {"5", "Software Update", "swUpdate.png", 150},
};

} // namespace

QList<int> MyPrefToolbarDelegate::heightArray() const
{
    QList<int> heights;
    for (const PaneRow& row : kPanes)
        heights.append(row.height);
    return heights;
}

QStringList MyPrefToolbarDelegate::returnAllkeys() const
{
    QStringList keys;
    for (const PaneRow& row : kPanes)
        keys.append(QString::fromLatin1(row.identifier));
    return keys;
}

std::optional<QXPrefToolbarDelegate::Pane> MyPrefToolbarDelegate::paneForItemIdentifier(const QString& identifier) const
{
    for (int i = 0; i < int(std::size(kPanes)); ++i)
        if (identifier == QLatin1String(kPanes[i].identifier))
            return Pane{QString::fromLatin1(kPanes[i].label), QString::fromLatin1(kPanes[i].image), i};
    return std::nullopt;
}
