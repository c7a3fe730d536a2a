#pragma once

// The toolbar of a preferences window: one item per pane over a stack of panes; choosing
// an item shows its pane, titles the window after it and gives the window the pane's
// height (plus the toolbar's), keeping its top edge and width.
//
// This base knows no panes: a subclass supplies the identifiers, the pane of each and
// the heights. Unknown identifiers and out-of-range indexes are ignored.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QActionGroup;
class QStackedWidget;
class QToolBar;
#include <QWidget>

class QXPrefToolbarDelegate : public QObject {
    Q_OBJECT
public:
    // What a subclass says of one pane.
    struct Pane {
        QString label;     // label, palette label, tool tip and window title
        QString imageName; // an image of the application's resources
        int tag = 0;       // the pane's index
    };

    // `window` holds `tabView` (one pane per toolbar item, in order); this object is a
    // child of the window.
    QXPrefToolbarDelegate(QWidget* window, QStackedWidget* tabView);
    ~QXPrefToolbarDelegate() override;

    // Suppliers; the base supplies nothing.
    virtual QList<int> heightArray() const;
    virtual QStringList returnAllkeys() const;
    virtual std::optional<Pane> paneForItemIdentifier(const QString& identifier) const;

    // A new toolbar item for a known identifier, or nullptr.
    QAction* toolbarItemForItemIdentifier(const QString& identifier);

    // Makes the toolbar ("prefToolBar"), puts it on the window and shows the first pane.
    void awakeFromNib();
    void AttachToWindow();
    // Shows the pane of `item`; with no item, the first pane.
    void PanelAction(QAction* item);
    // Shows pane `index`; an index outside the items does nothing.
    void SetPanelTab(int index);
    // The height the window needs beside its pane: the toolbar and the margins.
    int ToolbarHeightForWindow(QWidget* window) const;

    QToolBar* toolbar() const { return m_toolbar; }
    QStackedWidget* myTabView() const { return m_myTabView; }
    QWidget* myWindow() const { return m_myWindow.data(); }
    QList<int> myHeightArray() const { return m_myHeightArray; }
    // The toolbar's items, in order.
    QList<QAction*> items() const { return m_items; }

private:
    QPointer<QWidget> m_myWindow;
    QStackedWidget* m_myTabView = nullptr;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_group = nullptr;
    QList<QAction*> m_items;
    QList<int> m_myHeightArray;

    void showPane(QAction* item, int index);
};
