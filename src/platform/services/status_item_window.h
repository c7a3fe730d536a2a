#pragma once

// The stand-in for a status item where the desktop has no system tray: a small frameless
// window that stays above the other windows, holding one button with the item's image.
//
// It never takes the keyboard focus and is shown without being activated, so that the
// window the user is typing in keeps its focus (the user pastes there right after a
// click). Clicking the button sends `clicked`; the window itself does nothing else.

#include <QIcon>
#include <QWidget>

class QToolButton;

class StatusItemWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatusItemWindow(QWidget* parent = nullptr);
    ~StatusItemWindow() override;

    void setImage(const QIcon& image);
    QToolButton* button() const { return m_button; }

    // Shows the window in the top right-hand corner of the primary screen's available
    // area, without activating it.
    void showInCorner();

signals:
    void clicked();

private:
    QToolButton* m_button = nullptr;
};
