#pragma once

// The layout of a document window as a file stores it, taken from the window when saving or
// locking and put back at the unlock: the window frame, the record table's column sizes and
// visibilities (through TableManagement), the two panes of the main split view and the
// toolbar. It also gives the window its locked size (820 x 460, only the password field).
//
// Stored frames use the bottom-left origin and come from files: they are converted at this
// edge and clamped to the screen; a stored frame without a positive size is not applied.
// While it moves or resizes the window itself, isApplyingGeometry() is true, and the size it
// asked for is remembered until the window manager confirms it, so that neither is taken for
// the user's resize. A restored frame is fitted to the screen's free area, title bar included,
// at any scale.

#include "document/format/document_layout.h"

#include <QObject>
#include <QPointer>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QSplitter;
class QXCollapsibleDetailPane;
class QXVSplitView;
class QXVSplitViewDelegate;
class QToolBar;
class QWidget;
class TableManagement;

class TableLayout : public QObject {
    Q_OBJECT

public:
    // The locked window's size, also its minimum while unlocked.
    static constexpr int kLockedWidth = 820;
    static constexpr int kLockedHeight = 460;

    TableLayout(QWidget* window, TableManagement* table, QSplitter* split, QToolBar* toolbar,
                QObject* parent = nullptr);

    // The layout of the window now; `base` gives what the window does not show (the custom
    // preset, the last sort) and, while locked, the toolbar flag.
    DocumentLayout currentLayout(const DocumentLayout& base, bool locked) const;
    // Applies a stored layout at the unlock: column sizes, the new-document preset and then the
    // stored visibilities, the split panes (on a later pass, once the window is laid out; without
    // stored panes a collapsed detail pane opens at its default width), and the stored frame
    // when `useFrame`, otherwise the current frame at the locked height.
    void restore(const DocumentLayout& stored, bool useFrame);

    // A new document's window: `wanted` or less, so that the whole window fits the screen's
    // free area; centred, and moved down and right past other windows already in that place.
    void placeNew(const QSize& wanted);
    // The window at the locked size, centred on the screen (now or on a later pass).
    void placeLocked(bool deferred);
    // The window shrinks to the locked size, keeping its top-left corner.
    void shrinkToLocked();
    // The window's size limits of an unlocked document.
    void releaseLockedSize();

    // The main split view's rules (detail pane at least 530 points, the record list at least
    // 260; only the detail pane collapses; a change of width shared half and half) and the
    // memory of the detail pane's width across a collapse.
    QXCollapsibleDetailPane* detailPaneMemory() const { return m_detailPane; }
    QXVSplitViewDelegate* splitRules() const { return m_splitRules; }
    void toggleCollapseExpandMainView();
    // A new document: the detail pane at its minimum width.
    void expandDetailPaneToMinimum();
    bool isApplyingGeometry() const { return m_applyingGeometry; }
    // Whether a resize of the window to `size` is the program's own: one it is making now,
    // or the window manager's late answer to the last size it asked for. Anything else (a
    // frame drag, maximising, tiling) is the user's.
    bool isOwnResize(const QSize& size);
    // A window frame placed so that the whole window, with its title bar and borders
    // (`frame`), lies inside `area`, no smaller than `minimum`.
    static QRect fitInside(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum);
    QRect fittedToScreen(const QRect& client) const;

    // The window frame in screen coordinates (top-left origin) for a stored frame, clamped to
    // the screen; an empty rectangle for a frame without a positive size.
    static QRect windowRectFromStored(const Rect& stored);
    static Rect storedRectFromWindow(const QRect& frame);

signals:
    // The window has its locked size and place: the password field takes the focus.
    void placedLocked();

private:
    void setGeometry(const QRect& frame);
    QMargins frameMargins() const;

    QPointer<QWidget> m_window;
    QPointer<TableManagement> m_table;
    QPointer<QSplitter> m_split;
    QPointer<QToolBar> m_toolbar;
    QPointer<QXVSplitView> m_ruledSplit;
    QXVSplitViewDelegate* m_splitRules = nullptr;
    QXCollapsibleDetailPane* m_detailPane = nullptr;
    bool m_applyingGeometry = false;
    std::optional<QSize> m_requestedSize;
};
