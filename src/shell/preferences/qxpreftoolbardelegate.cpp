/*
 * Builds a preferences toolbar from what a subclass supplies and uses it to switch a stacked
 * widget's pages. awakeFromNib asks returnAllkeys for identifiers, makes one checkable action for
 * each known identifier through toolbarItemForItemIdentifier, and puts them in an exclusive group.
 * It then attaches the toolbar to the window's box layout and shows the first pane. Every pane
 * change goes through showPane. showPane checks the item, retitles the window, lets only the shown
 * page count for sizing, and fixes the window height to the pane's height plus
 * ToolbarHeightForWindow.
 */
#include "shell/preferences/qxpreftoolbardelegate.h"

#include "shell/shell_resources.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QLayout>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QToolBar>
#include <QWidget>

QXPrefToolbarDelegate::QXPrefToolbarDelegate(QWidget* window, QStackedWidget* tabView)
    : QObject(window), m_myWindow(window), m_myTabView(tabView)
{
}

QXPrefToolbarDelegate::~QXPrefToolbarDelegate() = default;

QList<int> QXPrefToolbarDelegate::heightArray() const
{
    return {};
}

QStringList QXPrefToolbarDelegate::returnAllkeys() const
{
    return {};
}

std::optional<QXPrefToolbarDelegate::Pane> QXPrefToolbarDelegate::paneForItemIdentifier(const QString&) const
{
    return std::nullopt;
}

QAction* QXPrefToolbarDelegate::toolbarItemForItemIdentifier(const QString& identifier)
{
    const std::optional<Pane> pane = paneForItemIdentifier(identifier);
    if (!pane)
        return nullptr;
    ensureShellResources();
    auto* item = new QAction(QIcon(QStringLiteral(":/images/") + pane->imageName), pane->label, this);
    item->setObjectName(identifier);
    item->setToolTip(pane->label);
    item->setIconText(pane->label);
    // The tag rides in the action's data so PanelAction can find the page index from the action
    // alone.
    item->setData(pane->tag);
    item->setCheckable(true);
    // The action is captured, not looked up again, so a click always shows the pane of the action
    // that was clicked.
    connect(item, &QAction::triggered, this, [this, item] { PanelAction(item); });
    return item;
}

void QXPrefToolbarDelegate::awakeFromNib()
{
    // Runs once: a second call finds m_toolbar set and returns. Without a window nothing is built.
    if (m_toolbar || !m_myWindow)
        return;
    m_toolbar = new QToolBar(m_myWindow);
    m_toolbar->setObjectName(QStringLiteral("prefToolBar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    for (const QString& identifier : returnAllkeys()) {
        if (QAction* item = toolbarItemForItemIdentifier(identifier)) {
            m_group->addAction(item);
            m_toolbar->addAction(item);
            m_items.append(item);
        }
    }
    // Heights are read after the items; heights and items are both indexed by page.
    m_myHeightArray = heightArray();
    AttachToWindow();
    // nullptr selects page 0 with the first item checked.
    PanelAction(nullptr);
}

void QXPrefToolbarDelegate::AttachToWindow()
{
    if (!m_toolbar || !m_myWindow)
        return;
    // Only a box layout receives the toolbar, at position 0 above the panes; with any other layout
    // the toolbar stays a child of the window with no place in the layout.
    if (auto* box = qobject_cast<QBoxLayout*>(m_myWindow->layout()))
        box->insertWidget(0, m_toolbar);
}

void QXPrefToolbarDelegate::PanelAction(QAction* item)
{
    if (!item) {
        if (m_items.isEmpty())
            return;
        // With no item, page 0 is shown with the first created item checked; with no items at all
        // nothing happens.
        showPane(m_items.first(), 0);
        return;
    }
    showPane(item, item->data().toInt());
}

void QXPrefToolbarDelegate::SetPanelTab(int index)
{
    // Compared as unsigned: a negative index is out of range too.
    if (unsigned(index) >= unsigned(m_items.size()))
        return;
    // Item index and page index are taken to be the same, as they are when every identifier has a
    // page in order.
    showPane(m_items.at(index), index);
}

int QXPrefToolbarDelegate::ToolbarHeightForWindow(QWidget* window) const
{
    if (!window || !window->layout())
        return 0;
    const QLayout* layout = window->layout();
    const QMargins margins = layout->contentsMargins();
    int height = margins.top() + margins.bottom();
    // The toolbar counts only while it sits in this window, plus the layout spacing, with a
    // negative spacing counted as 0. Example: margins 11 and 11, a toolbar hint of 58 and a
    // spacing of 6 give 86.
    if (m_toolbar && m_toolbar->parentWidget() == window)
        height += m_toolbar->sizeHint().height() + std::max(0, layout->spacing());
    return height;
}

void QXPrefToolbarDelegate::showPane(QAction* item, int index)
{
    // An item whose index has no page in the stack changes nothing, not even the title.
    if (!m_myWindow || !m_myTabView || index < 0 || index >= m_myTabView->count())
        return;
    item->setChecked(true);
    m_myWindow->setWindowTitle(item->text());
    // Only the pane shown counts for the window's size.
    for (int i = 0; i < m_myTabView->count(); ++i) {
        const QSizePolicy::Policy policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_myTabView->widget(i)->setSizePolicy(policy, policy);
    }
    m_myTabView->setCurrentIndex(index);
    // A page without a height entry is shown, but the window keeps its current height.
    if (index >= m_myHeightArray.size())
        return;
    // The window takes the pane's height; its top edge and width stay.
    m_myWindow->setFixedHeight(m_myHeightArray.at(index) + ToolbarHeightForWindow(m_myWindow));
}
