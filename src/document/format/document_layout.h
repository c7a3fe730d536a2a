#pragma once

// The window and table layout that a document file carries beside its encrypted content
// (the file's "OSXPlatformDictionary").
//
// DocumentLayout is both what the window hands over when a file is written (frame, column
// widths and visibilities, split panes, toolbar, custom column preset, last sort) and what a
// read file leaves for the window to apply once the document is unlocked. It is plain data so
// that the format needs no window: a document without one writes back what it read.
//
// The stored numbers come from files and are not trusted: a value of the wrong type reads as
// no value, and a number that is not finite or lies beyond any screen is ignored.

#include "platform/value/value.h"

#include <QString>

#include <optional>

struct DocumentLayout {
    // The window frame with the file's bottom-left origin; whole points after reading.
    Rect windowFrame;
    // `ColumnSize` {name, size} and `ColumnVisibility` {name, hidden} entries in the table's
    // column order; none when there is nothing to apply.
    ArrayPtr columnSizes;
    ArrayPtr columnVisibilities;
    // The frames of the main split view's two panes; the zero rectangle for a missing pane.
    Rect splitLeftFrame;
    Rect splitRightFrame;
    // Whether the toolbar is shown.
    bool toolbarVisible = true;
    // The user's custom column preset (`ColumnVisibility` entries), none when not defined.
    ArrayPtr customTableSettings;
    // The identifier of the column last used for sorting, and whether that was ascending.
    std::optional<QString> latestOrderedColumn;
    bool latestOrderedColumnAscending = false;

    friend bool operator==(const DocumentLayout& a, const DocumentLayout& b);
};

namespace document_layout {

// Any stored coordinate or size beyond this many points is not a real layout and is ignored.
inline constexpr double kLimit = 1.0e7;

// The layout dictionary for a file. The toolbar flag goes in only when asked for: a save
// records it, a lock does not. The column arrays go in when present, the custom preset and
// the last sort only when they exist, the ascending flag only when it is true.
DictionaryPtr toPlatformDictionary(const DocumentLayout& layout, bool includeToolbar);

// The layout values of a stored layout dictionary, checked entry by entry: missing or unusable
// window numbers read as 0, split frames as the zero rectangle, the toolbar flag as shown, the
// ascending flag as false; column entries that are not dictionaries with a string `name`, or
// whose `size` is not a usable width, are left out.
DocumentLayout fromPlatformDictionary(const Dictionary& dictionary);

} // namespace document_layout
