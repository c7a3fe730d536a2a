#pragma once

// The small window that shows a check for updates the user asked for is under way:
// "Checking for updates…" with a busy bar and a Cancel button. It follows its checker by
// itself: shown when the checker starts showing progress, hidden when the answer comes
// (or the check ends any other way). Cancel, Escape and closing the window cancel the
// check. The window is not modal: every other window stays usable meanwhile.

#include <QPointer>
#include <QWidget>

class QPushButton;
class QXPhoneHome;

class UpdateCheckProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateCheckProgressWindow(QXPhoneHome* checker, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QXPhoneHome> m_checker;
    QPushButton* m_cancel = nullptr;

    void follow(bool shown);
    void cancelCheck();
};
