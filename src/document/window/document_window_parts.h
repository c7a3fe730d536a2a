#pragma once

// The document's window: the window built from its interface description (the locked page
// with its password field, the content page with the record table, the detail pane, the
// filter controls and the drop area, the toolbar with its search field) and the window parts
// made over it (TableManagement, TableLayout, RecordDetailPane, Print, the category editor,
// the copy notice, the e-mail list and push-and-pull help sheets, the copy buttons of the
// detail fields, the filter controls, the record's category and dates).
//
// It wires the parts to the document's model parts and reaches the document only through the
// context; what the document must act on it tells by signals: the window became active, the
// user resized it, the locked page's password field was confirmed. A web address dropped on
// a locked document is ignored. The parts are children of the window and go with it; every
// accessor and command answers null or does nothing once the window is gone.
//
// Its commands (the detail pane's clear-password switch, the split view, page layout and
// print, the table's orderings, presets and column switches) come as one table that the
// document registers; those marked unlocked-only must not run on a locked document.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CategoryEditorSheet;
class CategoryManagement;
class CopyNoticeWindow;
class DecryptEncrypt;
class DocumentModelContext;
class EmailListSheet;
class EmailManagement;
class Print;
class PushAndPullHelpSheet;
class QLineEdit;
class QMainWindow;
class QTableView;
class QToolBar;
class QWidget;
class QXCryptoDoc;
class RecordCategoryAndDates;
class RecordDetailPane;
class RecordFilterControls;
class RecordManagement;
class TableLayout;
class TableManagement;
class TextViewDelegate;
class UserDataTools;
class UserInterfaceItem;

namespace Ui {
class MyDocument;
}

class DocumentWindowParts : public QObject {
    Q_OBJECT
public:
    // The document's model parts the window parts work on.
    struct ModelParts {
        RecordManagement* records = nullptr;
        CategoryManagement* categories = nullptr;
        UserDataTools* userDataTools = nullptr;
        EmailManagement* emails = nullptr;
        DecryptEncrypt* decryptEncrypt = nullptr;
    };

    // A command of the window's parts, run on the parts when the document dispatches it.
    struct Command {
        QString name;
        bool unlockedOnly = true;
        std::function<void(DocumentWindowParts&)> run;
    };
    static const QList<Command>& commands();

    // Builds `window`'s content and makes the window parts over it; the context shows its
    // sheets on `window`.
    DocumentWindowParts(QMainWindow* window, DocumentModelContext* context, const ModelParts& model);
    ~DocumentWindowParts() override;

    // The window was loaded: the application's release string shown, the toolbar hidden until
    // the content shows, the split view's rules and the window's minimum size set.
    void windowDidLoad(const std::optional<QString>& releaseString);
    // The labels of the locked page describe `file` as read.
    void describeFile(const QXCryptoDoc& file);
    // Whether the table's or the print part's command is enabled; empty when neither knows it.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

    Ui::MyDocument* ui() const { return m_ui.get(); }
    TableManagement* tableManagement() const;
    TableLayout* tableLayout() const;
    RecordDetailPane* detailPane() const;
    Print* print() const;
    CopyNoticeWindow* copyNotice() const;
    EmailListSheet* emailListSheet() const;
    PushAndPullHelpSheet* pushAndPullHelpSheet() const;
    QLineEdit* passwordToDecryptField() const;
    QTableView* myTableView() const;
    QToolBar* modernToolbar() const;
    QLineEdit* toolbarSearchField() const;
    RecordFilterControls* filterControls() const;

signals:
    // The window became the active window.
    void becameKey();
    // The user resized the window (a drag, maximising, tiling), not the program.
    void resizedByUser();
    // The locked page's password field was confirmed with `text`.
    void passwordSubmitted(const QString& text);
    // The detail pane showed the selected record anew.
    void detailPaneRefreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireCopyAndPush(const ModelParts& model);

    QPointer<QWidget> m_window;
    DocumentModelContext* m_context;
    std::unique_ptr<Ui::MyDocument> m_ui;
    QPointer<QLineEdit> m_searchField;
    QPointer<TableManagement> m_table;
    QPointer<TableLayout> m_layout;
    QPointer<RecordDetailPane> m_detailPane;
    QPointer<Print> m_print;
    QPointer<CategoryEditorSheet> m_categoryEditor;
    QPointer<CopyNoticeWindow> m_copyNotice;
    QPointer<EmailListSheet> m_emailListSheet;
    QPointer<PushAndPullHelpSheet> m_pushAndPullHelpSheet;
    QPointer<TextViewDelegate> m_textViewDelegate;
    QPointer<RecordFilterControls> m_filter;
    QPointer<RecordCategoryAndDates> m_recordInfo;
};
