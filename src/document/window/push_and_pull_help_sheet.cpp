/*
 * Builds a fixed help sheet in code: a bold title, a word-wrapped plain-text explanation of push
 * and pull, and a Close button at the bottom right. The button ends the sheet with
 * kSheetClosedReturn through KeptSheet's endSheet; the sheet holds no state beyond its two widget
 * pointers, which tests and callers reach through the accessors.
 */
#include "document/window/push_and_pull_help_sheet.h"

#include "platform/ui/sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PushAndPullHelpSheet::PushAndPullHelpSheet(QWidget* window) : KeptSheet(window)
{
    setObjectName(QStringLiteral("pushAndPullHelpSheet"));
    setWindowTitle(tr("Push and Pull"));

    auto* title = new QLabel(tr("Push User ID and Pull Password"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    m_text = new QLabel(this);
    // Plain text keeps the help from being read as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setText(tr(
        "Push logs you in to a site in three steps:\n\n"
        "1. Select the record and choose Record \u25b8 Push User ID and Pull Password. Keymora copies the "
        "record's User ID to the clipboard, opens its URL in your browser and keeps its password in the "
        "Keymora item of the system tray.\n\n"
        "2. Paste the User ID into the site's login form.\n\n"
        "3. Click the Keymora item: the password goes to the clipboard and the item goes away. Paste the "
        "password into the form.\n\n"
        "When the record has no User ID, Keymora asks whether to push its Account instead. Where the desktop "
        "has no system tray, a small window with the same button stands in for the item in the top "
        "right-hand "
        "corner of the screen. The item, and the password it keeps, go away by themselves after the time set "
        "in the preferences; a new push replaces them."));

    m_close = new QPushButton(tr("Close"), this);
    m_close->setDefault(true);
    // Close is the default button, so Return also ends the sheet.
    connect(m_close, &QPushButton::clicked, this, [this] { endSheet(kSheetClosedReturn); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    // Stretch factor 1 gives every extra height to the text, keeping the title and buttons at
    // their natural size.
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(460, 340);
}

PushAndPullHelpSheet::~PushAndPullHelpSheet() = default;
