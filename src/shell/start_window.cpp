/*
 * Builds the start window: its menu bar from a CommandSet, a title, New and Open buttons, and a
 * recent-documents list. Each control hands its action to the commands or to the RecentDocuments
 * service on a later event-loop pass. The list is rebuilt from the service's entries at
 * construction, on each show, and on each change signal while visible. Every item keeps its file
 * reference under a private role. Closes are refused and turned into a deferred quitRequested
 * until allowClose() has been called.
 */
#include "shell/start_window.h"

#include "platform/ui/commands.h"
#include "platform/ui/standard_commands.h"
#include "shell/recent_documents.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Private item-data role under which each list item keeps its entry's reference bytes, read back
// when the item is activated.
constexpr int kReferenceRole = Qt::UserRole + 1;

} // namespace

StartWindow::StartWindow(RecentDocuments* recent, QWidget* parent) : QMainWindow(parent), m_recent(recent)
{
    setObjectName(QStringLiteral("startWindow"));
    setWindowTitle(QStringLiteral("Keymora"));
    // A close must hide the window, not delete it, so the same instance can be shown again later.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_commands = new CommandSet(this);
    setMenuBar(m_commands->buildMenuBar(this));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* title = new QLabel(QStringLiteral("Keymora"), body);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Create a new password document or open one."), body));

    auto* buttons = new QHBoxLayout;
    m_newButton = new QPushButton(QStringLiteral("New Document"), body);
    m_newButton->setObjectName(QStringLiteral("newDocumentButton"));
    m_openButton = new QPushButton(QStringLiteral("Open\u2026"), body);
    m_openButton->setObjectName(QStringLiteral("openDocumentButton"));
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_openButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(QStringLiteral("Open Recent"), body));
    m_recentList = new QListWidget(body);
    m_recentList->setObjectName(QStringLiteral("recentDocumentsList"));
    layout->addWidget(m_recentList, 1);
    setCentralWidget(body);
    resize(460, 360);

    // The buttons are the menu's commands; they run on a later pass, as a menu item does
    // once its menu has closed (the open panel must not run inside the click).
    const auto perform = [this](const QString& action) {
        // The guard drops the queued command if the window is destroyed before the next pass.
        QPointer<StartWindow> self(this);
        QTimer::singleShot(0, this, [self, action] {
            if (self)
                self->m_commands->perform(action);
        });
    };
    connect(m_newButton, &QPushButton::clicked, this, [perform] { perform(StandardCommand::newDocument); });
    connect(m_openButton, &QPushButton::clicked, this, [perform] { perform(StandardCommand::openDocument); });
    connect(m_recentList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QByteArray reference = item->data(kReferenceRole).toByteArray();
        // The window, as the timer's context, and the QPointer both guard the deferred open: it is
        // skipped if either the window or the service has been destroyed.
        QPointer<RecentDocuments> recentDocuments = m_recent;
        QTimer::singleShot(0, this, [recentDocuments, reference] {
            if (recentDocuments)
                recentDocuments->openRecentDocument(reference);
        });
    });
    // Shown, it follows the list; hidden, it reads the list again when it shows.
    if (m_recent)
        connect(m_recent, &RecentDocuments::changed, this, [this] {
            if (isVisible())
                reloadRecentDocuments();
        });
    reloadRecentDocuments();
}

StartWindow::~StartWindow() = default;

void StartWindow::reloadRecentDocuments()
{
    // The list is cleared first, so a missing service leaves an empty list rather than stale
    // entries.
    m_recentList->clear();
    if (!m_recent)
        return;
    for (const RecentDocuments::Entry& entry : m_recent->entries()) {
        auto* item = new QListWidgetItem(entry.title, m_recentList);
        item->setToolTip(entry.path);
        item->setData(kReferenceRole, entry.reference);
    }
}

void StartWindow::showEvent(QShowEvent* event)
{
    reloadRecentDocuments();
    // Commands are validated again on each show, together with the list reload, so both reflect
    // what changed while the window was hidden.
    m_commands->validate();
    QMainWindow::showEvent(event);
}

void StartWindow::closeEvent(QCloseEvent* event)
{
    // Set by allowClose() and never reset here, so every later close is accepted as well.
    if (m_closeAllowed) {
        event->accept();
        return;
    }
    // Closing it quits the application, which closes it once every document has closed.
    event->ignore();
    // quitRequested is emitted on a later pass, after this ignored close event has returned, and
    // only if the window still exists.
    QPointer<StartWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            emit self->quitRequested();
    });
}
