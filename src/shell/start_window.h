#pragma once

// The start window: what the application shows while no document window is open, standing
// in for the menu bar an application keeps without windows. It has the application's menu bar (File > New, Open…, Open Recent,
// Quit, the preferences, the password generator, help) and, in its body, "New Document",
// "Open…" and the recent documents (an entry opens on activation: double click or Return).
//
// Closing it asks the application to quit (`quitRequested`); it never closes by itself, but
// for the application's own closing of its windows as it quits (allowClose).
// Its commands go to the application's responder, so the document commands are disabled.

#include <QMainWindow>
#include <QPointer>

class CommandSet;
class QListWidget;
class QPushButton;
class RecentDocuments;

class StartWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit StartWindow(RecentDocuments* recent, QWidget* parent = nullptr);
    ~StartWindow() override;

    CommandSet* commands() const { return m_commands; }
    QPushButton* newDocumentButton() const { return m_newButton; }
    QPushButton* openButton() const { return m_openButton; }
    QListWidget* recentList() const { return m_recentList; }

    // The recent documents' list shows them anew.
    void reloadRecentDocuments();
    // The application is ending: the next close event (the application's own, as it quits)
    // goes through.
    void allowClose() { m_closeAllowed = true; }

signals:
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<RecentDocuments> m_recent;
    CommandSet* m_commands = nullptr;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QListWidget* m_recentList = nullptr;
    bool m_closeAllowed = false;
};
