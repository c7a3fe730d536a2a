/*
 * A window that tracks its checker's progress state and routes every way of dismissing it to the
 * checker's cancelCheck. The constructor builds the label, busy bar and Cancel button. It connects
 * progressChanged and checkFinished to follow, which shows or hides the window. The checker is
 * held through a QPointer, so once the checker is destroyed, cancelling only hides the window.
 */
#include "shell/update/update_check_progress_window.h"

#include "shell/update/qxphonehome.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

UpdateCheckProgressWindow::UpdateCheckProgressWindow(QXPhoneHome* checker, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_checker(checker)
{
    setObjectName(QStringLiteral("updateCheckProgressWindow"));
    setWindowTitle(QStringLiteral("Software Update"));
    setWindowModality(Qt::NonModal);

    auto* label = new QLabel(QStringLiteral("Checking for updates\u2026"), this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: how long the mirrors take is not known
    bar->setTextVisible(false);
    bar->setMinimumWidth(280);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &UpdateCheckProgressWindow::cancelCheck);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (checker) {
        connect(checker, &QXPhoneHome::progressChanged, this, &UpdateCheckProgressWindow::follow);
        // Hiding on checkFinished as well means the window goes away however the check ends,
        // including a cancel.
        connect(checker, &QXPhoneHome::checkFinished, this, [this] { follow(false); });
        // Matches the current state: a window made while a user-requested check runs appears at
        // once, and one made at any other time starts hidden.
        follow(checker->showsProgress());
    }
}

void UpdateCheckProgressWindow::follow(bool shown)
{
    if (!shown) {
        hide();
        return;
    }
    show();
    // Brings an already visible window back above the others.
    raise();
}

void UpdateCheckProgressWindow::cancelCheck()
{
    hide();
    if (m_checker)
        m_checker->cancelCheck();
}

void UpdateCheckProgressWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window is cancelling; a window hidden by the checker is closed already.
    if (m_checker && m_checker->showsProgress())
        m_checker->cancelCheck();
    // Always accepted, so the window closes whether or not a check was cancelled.
    event->accept();
}

void UpdateCheckProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelCheck();
        return;
    }
    // Every key other than Escape gets the default handling.
    QWidget::keyPressEvent(event);
}
