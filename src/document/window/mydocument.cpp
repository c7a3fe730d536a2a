#include "document/window/mydocument.h"

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/record_management.h"
#include "document/window/alert_sheet.h"
#include "document/window/category_editor_sheet.h"
#include "platform/controllers/array_controller_model.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/documents/document_window.h"
#include "platform/ui/sheets.h"

#include "ui_ChangePasswordSheet.h"
#include "ui_InsertPasswordSheet.h"
#include "ui_MandatoryPasswordSheet.h"
#include "ui_MyDocument.h"
#include "ui_ToolbarSearchField.h"

#include <QCheckBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

const QString MyDocument::kTypeName = QStringLiteral("Keymora Document");
const QString MyDocument::kExtension = QStringLiteral("kymo");

namespace {

MyDocument::ApplicationHooks& applicationHooks()
{
    static MyDocument::ApplicationHooks hooks;
    return hooks;
}

enum SheetKind { MandatorySheet, ChangeSheet, InsertSheet };

// The record table's columns: identifier, key path, header.
struct ColumnSpec {
    const char* identifier;
    const char* keyPath;
    const char* title;
};
constexpr ColumnSpec kColumns[] = {
    {"category", "categoryPtr.cat_category", "Category"},
    {"name", "name", "Name"},
    {"url", "url", "Url"},
    {"account", "account", "Account"},
    {"userID", "userID", "User ID"},
    {"password", "password", "Password"},
    {"pin", "pin", "Pin"},
    {"security", "security", "Security"},
    {"email", "email", "Email"},
    {"createdDate", "creationDate", "Created"},
    {"modificationDate", "modificationDate", "Modified"},
    {"usageCount", "usageCount", "Usage Count"},
};

// Column switches and the identifier of the column each one shows or hides.
const QHash<QString, QString>& columnSwitches()
{
    static const QHash<QString, QString> switches = {
        {QStringLiteral("switchColumnVisibilityUrl"), QStringLiteral("url")},
        {QStringLiteral("switchColumnVisibilityCategory"), QStringLiteral("category")},
        {QStringLiteral("switchColumnVisibilityAccount"), QStringLiteral("account")},
        {QStringLiteral("switchColumnVisibilityUserID"), QStringLiteral("userID")},
        {QStringLiteral("switchColumnVisibilityPassword"), QStringLiteral("password")},
        {QStringLiteral("switchColumnVisibilityPin"), QStringLiteral("pin")},
        {QStringLiteral("switchColumnVisibilitySecurity"), QStringLiteral("security")},
        {QStringLiteral("switchColumnVisibilityEmail"), QStringLiteral("email")},
        {QStringLiteral("switchColumnVisibilityCreatedDate"), QStringLiteral("createdDate")},
        {QStringLiteral("switchColumnVisibilityModifiedDate"), QStringLiteral("modificationDate")},
        {QStringLiteral("switchColumnVisibilityUsageCount"), QStringLiteral("usageCount")},
    };
    return switches;
}

bool inList(const QString& action, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (action == QLatin1String(name))
            return true;
    return false;
}

QRect screenArea()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 1920, 1080);
}

int screenHeight()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().height();
    return 1080;
}

// A length read from a file, limited to [lo, hi]; 0 for anything not finite.
int clampedLength(double value, int lo, int hi)
{
    if (!std::isfinite(value))
        return 0;
    const double bounded = std::clamp(value, double(lo), double(std::max(lo, hi)));
    return int(std::lround(bounded));
}

} // namespace

void MyDocument::setApplicationHooks(ApplicationHooks hooks)
{
    applicationHooks() = std::move(hooks);
}

MyDocument::MyDocument(QObject* parent) : Document(parent)
{
    setFileType(kTypeName);
    m_context = new DocumentModelContext(this);
    m_records = new RecordManagement(m_context, this);
    m_categories = new CategoryManagement(m_context, m_records, this);
    m_context->setArrays(myArray(), myCategoryArray());
    connect(m_context, &DocumentModelContext::changeCountUpdated, this,
            [this](int change) { updateChangeCount(DocumentChangeType(change)); });
    setLayoutSource([this] { return currentLayout(); });
    registerActions();
    if (applicationHooks().setDocumentIsOpening)
        applicationHooks().setDocumentIsOpening(true);
}

MyDocument::~MyDocument()
{
    crypto::secureWipe(m_plainPasswordInserted);
    crypto::secureWipe(m_plainPasswordInsertedRetype);
    crypto::secureWipe(m_plainPasswordPrevious);
    // Undo steps hold records: drop them while the controllers still exist.
    m_context->undoStack()->clear();
}

// ------------------------------------------------------------------ platform document

std::optional<QByteArray> MyDocument::dataOfType(const QString& typeName)
{
    // A locked document is never written, nor one that was read and not yet unlocked.
    if (isEncrypted() || !YouCanSave())
        return std::nullopt;
    return QXCryptoDoc::dataOfType(typeName);
}

bool MyDocument::readFromData(const QByteArray& data, const QString& typeName)
{
    m_requiresMandatoryPassword = false;
    const bool ok = QXCryptoDoc::readFromData(data, typeName);
    if (!ok && docVersionRapresentation() > kCurrentFormatVersion)
        noteErrorWasPresented(); // the newer-document alert has been shown
    if (ok) {
        // What was shown before (a revert) is not the file's: forget it until the unlock.
        m_context->undoStack()->clear();
        dropUnlockedContent();
        m_context->setArrays(myArray(), myCategoryArray());
        setLockedState(isEncrypted());
        if (window())
            enterLockedWindow(false);
    }
    return ok;
}

void MyDocument::updateChangeCount(DocumentChangeType change)
{
    // A locked document never becomes edited.
    if (isEncrypted())
        return;
    Document::updateChangeCount(change);
}

QString MyDocument::autosavingFileType() const
{
    if (isEncrypted() || plainPassword().isEmpty())
        return QString();
    return Document::autosavingFileType();
}

void MyDocument::canCloseDocument(std::function<void(bool)> completion)
{
    // Nothing of a locked document can be written, so there is nothing to ask about; an
    // automatic lock that could not save first keeps the document edited and asks.
    if (isEncrypted() && !isDocumentEdited()) {
        completion(true);
        return;
    }
    Document::canCloseDocument(std::move(completion));
}

void MyDocument::close()
{
    if (QWidget* w = window()) {
        m_applyingGeometry = true;
        w->resize(kLockedWidth, kLockedHeight);
        m_applyingGeometry = false;
        if (m_ui)
            m_ui->modernToolbar->hide();
    }
    clearPlaintextWidgets();
    Document::close();
}

bool MyDocument::validateUserInterfaceItem(UserInterfaceItem& item)
{
    const QString& action = item.action();
    const bool unlocked = !isEncrypted();
    const bool selected = unlocked && m_context->recordController()->hasSelection();
    const bool hasRecords = unlocked && m_context->recordController()->arrangedCount() > 0;

    if (action == QLatin1String("lockDocument"))
        return unlocked && !filePath().isEmpty();
    if (inList(action, {"toggleCollapseExpandMainView", "importFromTextFile", "addRow",
                        "makeToolbarSearchFieldFirstResponder", "editCategoriesSheet", "emailListSheet",
                        "showPasswordMaker", "insertEmailFromPopup", "switchShowClearPassword"}))
        return unlocked;
    if (inList(action, {"copyName", "copyUrl", "copyAccount", "copyUserID", "copyPassword", "copyPin",
                        "copySecurity", "copyEmail", "copyNote", "copyCategory", "openUrl", "duplicateRow",
                        "deleteRow", "pushAndPull"}))
        return selected;
    if (action == QLatin1String("exportToTextFile"))
        return hasRecords;
    if (action == QLatin1String("showPasswordsInTable")) {
        item.setChecked(false);
        return hasRecords;
    }
    if (action == QLatin1String("editContentToggle")) {
        item.setChecked(m_context->isEditable());
        return hasRecords;
    }
    const auto column = columnSwitches().constFind(action);
    if (column != columnSwitches().constEnd()) {
        const int index = columnIndex(*column);
        item.setChecked(index >= 0 && m_ui && !m_ui->myTableView->isColumnHidden(index));
        return unlocked;
    }
    if (action == QLatin1String("undo"))
        return unlocked && m_context->undoStack()->canUndo();
    if (action == QLatin1String("redo"))
        return unlocked && m_context->undoStack()->canRedo();
    if (inList(action, {"saveDocument", "saveDocumentAs", "documentPassword", "revertDocumentToSaved",
                        "runPageLayout", "printDocument"})) {
        if (!unlocked)
            return false;
    }
    return Document::validateUserInterfaceItem(item);
}

void MyDocument::registerActions()
{
    addActionHandler(QStringLiteral("lockDocument"), [this](QObject*) { lockDocument(); });
    addActionHandler(QStringLiteral("documentPassword"), [this](QObject*) { documentPassword(); });
    addActionHandler(QStringLiteral("addRow"), [this](QObject*) {
        if (!isEncrypted())
            m_records->addRow();
    });
    addActionHandler(QStringLiteral("duplicateRow"), [this](QObject*) {
        if (!isEncrypted())
            m_records->duplicateRow();
    });
    addActionHandler(QStringLiteral("deleteRow"), [this](QObject*) {
        if (!isEncrypted())
            m_records->deleteRow();
    });
    addActionHandler(QStringLiteral("editCategoriesSheet"), [this](QObject*) {
        if (!isEncrypted())
            m_categories->editCategoriesSheet();
    });
    addActionHandler(QStringLiteral("editContentToggle"), [this](QObject*) { editContentToggle(); });
    addActionHandler(QStringLiteral("switchShowClearPassword"), [this](QObject*) { switchShowClearPassword(); });
    addActionHandler(QStringLiteral("makeToolbarSearchFieldFirstResponder"),
                     [this](QObject*) { makeToolbarSearchFieldFirstResponder(); });
    for (auto it = columnSwitches().constBegin(); it != columnSwitches().constEnd(); ++it) {
        const QString identifier = it.value();
        addActionHandler(it.key(), [this, identifier](QObject*) {
            const int index = columnIndex(identifier);
            if (isEncrypted() || !m_ui || index < 0)
                return;
            m_ui->myTableView->setColumnHidden(index, !m_ui->myTableView->isColumnHidden(index));
            updateChangeCount(DocumentChangeType::Done);
        });
    }
    // Record and category edits keep their undo steps on the document's model stack.
    addActionHandler(QStringLiteral("undo"), [this](QObject*) {
        if (!isEncrypted() && m_context->undoStack()->canUndo())
            m_context->undoStack()->undo();
    });
    addActionHandler(QStringLiteral("redo"), [this](QObject*) {
        if (!isEncrypted() && m_context->undoStack()->canRedo())
            m_context->undoStack()->redo();
    });
}

// ------------------------------------------------------------------ window

QWidget* MyDocument::makeWindow()
{
    auto* w = new DocumentWindow(this);
    m_ui = std::make_unique<Ui::MyDocument>();
    m_ui->setupUi(w);
    m_searchField = new QLineEdit(w);
    Ui::ToolbarSearchField searchUi;
    searchUi.setupUi(m_searchField);
    m_ui->modernToolbar->addWidget(m_searchField);
    w->installEventFilter(this);

    // The record table.
    QVector<ArrayControllerTableModel::Column> columns;
    for (const ColumnSpec& column : kColumns)
        columns.append({QString::fromLatin1(column.identifier), QString::fromLatin1(column.keyPath),
                        QString::fromLatin1(column.title), false});
    m_tableModel = new ArrayControllerTableModel(m_context->recordController(), columns, w);
    m_ui->myTableView->setModel(m_tableModel);
    m_ui->myTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    new ArrayControllerSelectionBinder(m_context->recordController(), m_ui->myTableView->selectionModel(), w);

    // The detail fields follow the selected record.
    const std::pair<QLineEdit*, QString> lineFields[] = {
        {m_ui->nameField, RecordKey::name},       {m_ui->urlField, RecordKey::url},
        {m_ui->accountField, RecordKey::account}, {m_ui->userIDField, RecordKey::userID},
        {m_ui->passwordField, RecordKey::password}, {m_ui->pinField, RecordKey::pin},
        {m_ui->securityField, RecordKey::security}, {m_ui->emailField, RecordKey::email},
    };
    for (const auto& [field, key] : lineFields) {
        const QString k = key;
        connect(field, &QLineEdit::textEdited, this, [this, k](const QString& text) { detailFieldEdited(k, text); });
    }
    connect(m_ui->noteField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshingFields)
            detailFieldEdited(RecordKey::note, m_ui->noteField->toPlainText());
    });
    m_records->setEmailField(m_ui->emailField);
    for (QLineEdit* secret : {m_ui->passwordField, m_ui->pinField, m_ui->securityField})
        secret->setEchoMode(QLineEdit::Password);
    connect(m_ui->showClearPasswordCheck, &QCheckBox::clicked, this, [this] { switchShowClearPassword(); });

    ArrayController* records = m_context->recordController();
    connect(records, &ArrayController::selectionChanged, this, [this] { refreshDetailFields(); });
    connect(records, &ArrayController::arrangedObjectsReset, this, [this] { refreshDetailFields(); });
    connect(records, &ArrayController::arrangedObjectsDataChanged, this, [this] { refreshDetailFields(); });
    connect(m_records, &RecordManagement::makeNameFieldFirstResponderRequested, this,
            [this] { makeNameFieldFirstResponder(); });
    connect(m_categories, &CategoryManagement::categorySubMenuChanged, this, [this] { refreshDetailFields(); });
    connect(m_ui->recordCategoryPopup, &QComboBox::activated, this, [this](int index) {
        if (!m_refreshingFields && !isEncrypted())
            m_categories->categoryWasSet(index, m_ui->recordCategoryPopup);
    });
    connect(m_context, &DocumentModelContext::editableChanged, this, [this] { refreshDetailFields(); });

    // The locked window's password field.
    m_ui->passwordToDecryptField->setEchoMode(QLineEdit::Password);
    connect(m_ui->passwordToDecryptField, &QLineEdit::returnPressed, this,
            [this] { submitPasswordToDecrypt(m_ui->passwordToDecryptField->text()); });
    m_ui->decryptProgressIndicator->hide();

    // The drop area takes a file or a web address for the selected record.
    m_ui->myDropFileArea->setAcceptDrops(true);
    m_ui->myDropFileArea->installEventFilter(this);

    // The category editor.
    m_categoryEditor = new CategoryEditorSheet(m_context, m_categories, w);
    m_categories->setCategorySheetHooks(m_categoryEditor->sheetHooks());
    m_context->setAlertSheetPresenter(AlertSheet::presenterFor(w));

    buildSheets(w);
    return w;
}

void MyDocument::windowDidLoad(QWidget* w)
{
    m_ui->modernToolbar->hide();
    if (applicationHooks().releaseString)
        m_ui->appReleaseLabel->setText(applicationHooks().releaseString());
    m_ui->filterInfoPane->hide();
    m_ui->docReleaseLabel->setText(docReleaseString());
    m_ui->convertFormatLabel->setText(convertFormatString());
    m_ui->moreDocDescriptionLabel->setText(moreDocDescription());
    m_ui->mainSplitView->setChildrenCollapsible(false);
    m_ui->mainSplitView->setCollapsible(1, true);
    w->setMinimumSize(kLockedWidth, kLockedHeight);

    if (isEncrypted()) {
        enterLockedWindow(true);
    } else {
        setDocumentCreationDate(m_context->now());
        m_ui->modernToolbar->show();
        if (m_context->categoryController()->content()->isEmpty())
            m_context->categoryController()->addDefault();
        setColumnVisibilityCompactPlusCMA();
        m_categories->synkCategorySubMenu();
        w->resize(std::max(w->width(), kLockedWidth + 200), std::max(w->height(), kLockedHeight + 140));
    }
    showContent();
    refreshDetailFields();
    Document::updateChangeCount(DocumentChangeType::Cleared);
}

void MyDocument::enterLockedWindow(bool deferred)
{
    QWidget* w = window();
    if (!w)
        return;
    m_ui->modernToolbar->hide();
    showContent();
    const QRect area = screenArea();
    const QPoint origin(area.x() + (area.width() - kLockedWidth) / 2,
                        area.y() + (area.height() - kLockedHeight) / 2);
    auto place = [this, origin] {
        QWidget* win = window();
        if (!win)
            return;
        m_applyingGeometry = true;
        win->setMinimumSize(kLockedWidth, kLockedHeight);
        win->setMaximumSize(kLockedWidth, kLockedHeight);
        win->setGeometry(QRect(origin, QSize(kLockedWidth, kLockedHeight)));
        m_applyingGeometry = false;
        m_ui->passwordToDecryptField->setFocus();
    };
    if (deferred) {
        w->setFixedSize(kLockedWidth, kLockedHeight);
        QTimer::singleShot(0, this, place);
    } else {
        place();
    }
}

void MyDocument::showContent()
{
    if (!m_ui)
        return;
    m_ui->encryptedTabView->setCurrentWidget(isEncrypted() ? m_ui->lockedPage : m_ui->contentPage);
}

QLineEdit* MyDocument::passwordToDecryptField() const
{
    return m_ui ? m_ui->passwordToDecryptField : nullptr;
}

QTableView* MyDocument::myTableView() const
{
    return m_ui ? m_ui->myTableView : nullptr;
}

QToolBar* MyDocument::modernToolbar() const
{
    return m_ui ? m_ui->modernToolbar : nullptr;
}

QLineEdit* MyDocument::nameField() const
{
    return m_ui ? m_ui->nameField : nullptr;
}

bool MyDocument::isEditable() const
{
    return m_context->isEditable();
}

bool MyDocument::eventFilter(QObject* watched, QEvent* event)
{
    if (m_ui && watched == window()) {
        if (event->type() == QEvent::WindowActivate)
            windowDidBecomeKey();
        else if (event->type() == QEvent::Resize && !m_applyingGeometry && event->spontaneous()
                 && static_cast<QResizeEvent*>(event)->oldSize().isValid()
                 && static_cast<QResizeEvent*>(event)->oldSize() != static_cast<QResizeEvent*>(event)->size()
                 && QGuiApplication::mouseButtons() != Qt::NoButton)
            windowDidResize();
    }
    if (m_ui && watched == m_ui->myDropFileArea) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            const QMimeData* mime = drag->mimeData();
            const bool acceptable = mime->hasUrls() || mime->text().startsWith(QLatin1String("http://"));
            if (acceptable && !isEncrypted())
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* mime = drop->mimeData();
            if (mime->hasUrls() && !mime->urls().isEmpty()) {
                const QUrl url = mime->urls().constFirst();
                if (url.isLocalFile())
                    dropFilePath(url.toLocalFile());
                else if (url.toString().startsWith(QLatin1String("http://")))
                    dropUrl(url.toString());
            } else if (mime->text().startsWith(QLatin1String("http://"))) {
                dropUrl(mime->text());
            }
            drop->acceptProposedAction();
            return true;
        }
    }
    return Document::eventFilter(watched, event);
}

void MyDocument::windowDidBecomeKey()
{
    if (!m_ui)
        return;
    if (isEncrypted()) {
        if (m_ui->passwordToDecryptField->text().isEmpty())
            m_ui->passwordToDecryptField->setFocus();
        return;
    }
    if (m_requiresMandatoryPassword && plainPassword().isEmpty())
        QTimer::singleShot(0, this, [this] { askMandatoryPasswordToProtectDocument(); });
    m_requiresMandatoryPassword = false;
}

void MyDocument::windowDidResize()
{
    updateChangeCount(DocumentChangeType::Done);
}

// ------------------------------------------------------------------ detail fields

void MyDocument::refreshDetailFields()
{
    if (!m_ui)
        return;
    m_refreshingFields = true;
    const DictionaryPtr record = isEncrypted() ? DictionaryPtr() : m_context->recordController()->lastSelectedObject();
    const bool editable = record && m_context->isEditable();
    const std::pair<QLineEdit*, QString> lineFields[] = {
        {m_ui->nameField, RecordKey::name},       {m_ui->urlField, RecordKey::url},
        {m_ui->accountField, RecordKey::account}, {m_ui->userIDField, RecordKey::userID},
        {m_ui->passwordField, RecordKey::password}, {m_ui->pinField, RecordKey::pin},
        {m_ui->securityField, RecordKey::security}, {m_ui->emailField, RecordKey::email},
    };
    for (const auto& [field, key] : lineFields) {
        const Value v = record ? record->value(key) : Value();
        const QString text = v.isString() ? v.toString() : QString();
        if (field->text() != text)
            field->setText(text);
        field->setReadOnly(!editable);
        field->setEnabled(bool(record));
    }
    const Value note = record ? record->value(RecordKey::note) : Value();
    const QString noteText = note.isString() ? note.toString() : QString();
    if (m_ui->noteField->toPlainText() != noteText)
        m_ui->noteField->setPlainText(noteText);
    m_ui->noteField->setReadOnly(!editable);
    m_ui->noteField->setEnabled(bool(record));
    for (QLineEdit* secret : {m_ui->passwordField, m_ui->pinField, m_ui->securityField})
        secret->setEchoMode(m_showClearPassword ? QLineEdit::Normal : QLineEdit::Password);
    m_ui->showClearPasswordCheck->setChecked(m_showClearPassword);

    // The record's category pop-up.
    m_ui->recordCategoryPopup->clear();
    int current = -1;
    if (!isEncrypted()) {
        const Value linked = record ? record->value(RecordKey::categoryPtr) : Value();
        const DictionaryPtr category = linked.isNull() ? DictionaryPtr() : valueForKeyPath(record, RecordKey::categoryPtr).toDictionary();
        ArrayController* menu = m_context->categoryArrayCotrollerForMenu();
        for (qsizetype i = 0; i < menu->arrangedCount(); ++i) {
            const DictionaryPtr c = menu->arrangedObjectAt(i);
            const Value title = c->value(CategoryKey::title);
            m_ui->recordCategoryPopup->addItem(title.isString() ? title.toString() : QString());
            if (category && c.get() == category.get())
                current = int(i);
        }
    }
    m_ui->recordCategoryPopup->setCurrentIndex(current);
    m_ui->recordCategoryPopup->setEnabled(editable);
    m_ui->recordCountLabel->setText(
        isEncrypted() ? QString() : QStringLiteral("%1 records").arg(m_context->recordController()->arrangedCount()));
    m_refreshingFields = false;
    invalidateCommands();
}

void MyDocument::detailFieldEdited(const QString& key, const QString& text)
{
    if (m_refreshingFields || isEncrypted() || !m_context->isEditable())
        return;
    if (!m_context->recordController()->hasSelection())
        return;
    m_refreshingFields = true; // the field already shows the text
    m_context->recordController()->setValueForKeyPathOfSelection(key, Value(text));
    m_refreshingFields = false;
    m_records->recordEdited(sender());
    updateChangeCount(DocumentChangeType::Done);
}

void MyDocument::setSelectedRecordValue(const QString& key, const QString& value)
{
    ArrayController* records = m_context->recordController();
    records->setValueForKeyPathOfSelection(key, Value(value));
    const Date now = m_context->now();
    for (const DictionaryPtr& record : records->selectedObjects()) {
        record->insert(RecordKey::modificationDate, Value(now));
        records->objectDidChange(record);
    }
    updateChangeCount(DocumentChangeType::Done);
    refreshDetailFields();
}

void MyDocument::clearPlaintextWidgets()
{
    if (!m_ui)
        return;
    m_refreshingFields = true;
    for (QLineEdit* field : {m_ui->nameField, m_ui->urlField, m_ui->accountField, m_ui->userIDField,
                             m_ui->passwordField, m_ui->pinField, m_ui->securityField, m_ui->emailField,
                             m_ui->passwordToDecryptField})
        field->clear();
    m_ui->noteField->clear();
    m_ui->recordCategoryPopup->clear();
    if (m_searchField)
        m_searchField->clear();
    m_refreshingFields = false;
    for (QDialog* sheet : {m_mandatorySheet.data(), m_changeSheet.data(), m_insertSheet.data()}) {
        if (!sheet)
            continue;
        for (QLineEdit* field : sheet->findChildren<QLineEdit*>())
            field->clear();
    }
}

// ------------------------------------------------------------------ drops and small actions

void MyDocument::dropFilePath(const QString& path)
{
    if (isEncrypted() || !m_context->recordController()->hasSelection())
        return;
    if (QFileInfo::exists(path))
        setFileToOpen(path);
}

void MyDocument::dropUrl(const QString& address)
{
    if (isEncrypted() || !m_context->recordController()->hasSelection())
        return;
    setUrlToOpen(address);
}

void MyDocument::setFileToOpen(const QString& path)
{
    if (isEncrypted() || !m_context->recordController()->hasSelection())
        return;
    setSelectedRecordValue(RecordKey::url, QStringLiteral("file://") + path);
}

void MyDocument::setUrlToOpen(const QString& address)
{
    if (isEncrypted() || !m_context->recordController()->hasSelection())
        return;
    setSelectedRecordValue(RecordKey::url, address);
}

void MyDocument::switchShowClearPassword()
{
    if (isEncrypted())
        return;
    m_showClearPassword = !m_showClearPassword;
    refreshDetailFields();
}

void MyDocument::editContentToggle()
{
    if (isEncrypted())
        return;
    m_context->setEditable(!m_context->isEditable());
    refreshDetailFields();
}

void MyDocument::makeToolbarSearchFieldFirstResponder()
{
    if (m_searchField && m_searchField->isEnabled() && !isEncrypted())
        m_searchField->setFocus();
}

void MyDocument::makeNameFieldFirstResponder()
{
    if (m_ui && m_ui->nameField->isEnabled())
        m_ui->nameField->setFocus();
}

void MyDocument::insertEmailFromPopup(const QString& address)
{
    if (isEncrypted() || !m_context->recordController()->hasSelection())
        return;
    setSelectedRecordValue(RecordKey::email, address);
}

// ------------------------------------------------------------------ columns and layout

int MyDocument::columnIndex(const QString& identifier) const
{
    return m_tableModel ? m_tableModel->columnOf(identifier) : -1;
}

void MyDocument::setColumnVisibilityCompactPlusCMA()
{
    if (!m_ui)
        return;
    static const QStringList hidden = {QStringLiteral("url"),      QStringLiteral("account"),
                                       QStringLiteral("userID"),   QStringLiteral("password"),
                                       QStringLiteral("pin"),      QStringLiteral("security"),
                                       QStringLiteral("email")};
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        m_ui->myTableView->setColumnHidden(columnIndex(id), hidden.contains(id));
    }
}

ArrayPtr MyDocument::getColumnSize() const
{
    ArrayPtr sizes = Array::create();
    if (!m_ui)
        return sizes;
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        sizes->append(Dictionary::create(
            {{QStringLiteral("name"), Value(id)},
             {QStringLiteral("size"), Value(double(m_ui->myTableView->columnWidth(columnIndex(id))))}}));
    }
    return sizes;
}

ArrayPtr MyDocument::getColumnVisibility() const
{
    ArrayPtr visibilities = Array::create();
    if (!m_ui)
        return visibilities;
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        visibilities->append(Dictionary::create(
            {{QStringLiteral("name"), Value(id)},
             {QStringLiteral("hidden"), Value(m_ui->myTableView->isColumnHidden(columnIndex(id)))}}));
    }
    return visibilities;
}

void MyDocument::applyColumnSize(const ArrayPtr& sizes)
{
    if (!m_ui || !sizes)
        return;
    const int widest = screenArea().width();
    for (const Value& entry : *sizes) {
        if (!entry.isDictionary())
            continue;
        const DictionaryPtr d = entry.toDictionary();
        const Value name = d->value(QStringLiteral("name"));
        const Value size = d->value(QStringLiteral("size"));
        const int index = name.isString() ? columnIndex(name.toString()) : -1;
        if (index < 0 || !size.isNumber())
            continue;
        const int width = clampedLength(size.toDouble(), 10, widest);
        if (width > 0)
            m_ui->myTableView->setColumnWidth(index, width);
    }
}

void MyDocument::applyColumnVisibility(const ArrayPtr& visibilities)
{
    if (!m_ui || !visibilities)
        return;
    for (const Value& entry : *visibilities) {
        if (!entry.isDictionary())
            continue;
        const DictionaryPtr d = entry.toDictionary();
        const Value name = d->value(QStringLiteral("name"));
        const Value hidden = d->value(QStringLiteral("hidden"));
        const int index = name.isString() ? columnIndex(name.toString()) : -1;
        // The name column always shows.
        if (index < 0 || !hidden.isNumber() || name.toString() == QLatin1String("name"))
            continue;
        m_ui->myTableView->setColumnHidden(index, hidden.toInt64() != 0);
    }
}

QRect MyDocument::windowRectFromStored(const Rect& stored)
{
    const QRect area = screenArea();
    const int width = clampedLength(stored.width, kLockedWidth, area.width());
    const int height = clampedLength(stored.height, kLockedHeight, area.height());
    if (width <= 0 || height <= 0 || stored.width <= 0 || stored.height <= 0)
        return QRect();
    // Stored frames count y upwards from the bottom of the screen to the window's bottom.
    const double top = double(screenHeight()) - (stored.y + stored.height);
    const int x = clampedLength(stored.x, area.left(), area.right() - width + 1);
    const int y = clampedLength(top, area.top(), area.bottom() - height + 1);
    return QRect(x, y, width, height);
}

Rect MyDocument::storedRectFromWindow(const QRect& frame)
{
    Rect r;
    r.x = frame.x();
    r.width = frame.width();
    r.height = frame.height();
    r.y = double(screenHeight()) - (double(frame.y()) + frame.height());
    return r;
}

DocumentLayout MyDocument::currentLayout() const
{
    DocumentLayout layout = storedLayout();
    if (!m_ui || !window())
        return layout;
    layout.windowFrame = storedRectFromWindow(window()->geometry());
    layout.columnSizes = getColumnSize();
    layout.columnVisibilities = getColumnVisibility();
    auto paneRect = [this](int i) {
        Rect r;
        if (QWidget* pane = m_ui->mainSplitView->widget(i)) {
            r.x = pane->x();
            r.y = pane->y();
            r.width = pane->width();
            r.height = pane->height();
        }
        return r;
    };
    layout.splitLeftFrame = paneRect(0);
    layout.splitRightFrame = paneRect(1);
    layout.toolbarVisible = isEncrypted() ? makeToolbarVisibleAtDecrypt() : !m_ui->modernToolbar->isHidden();
    return layout;
}

// ------------------------------------------------------------------ unlock

qint32 MyDocument::decryptDone()
{
    m_context->setArrays(myArray(), myCategoryArray());
    QXCryptoDoc::decryptDone(); // creation date, writing allowed
    m_categories->synkCategorySubMenu();
    if (!m_ui || !window()) {
        setLockedState(false);
        return 1;
    }
    m_ui->decryptProgressIndicator->hide();
    QWidget* w = window();
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->setMinimumSize(kLockedWidth, kLockedHeight);

    applyColumnSize(startColumnSizes());
    setColumnVisibilityCompactPlusCMA();
    applyColumnVisibility(startColumnVisibilities());

    const Rect left = splitLeftFrame();
    const Rect right = splitRightFrame();
    if (std::isfinite(left.width) && left.width > 0) {
        QTimer::singleShot(0, this, [this, left, right] {
            if (!m_ui)
                return;
            const int widest = screenArea().width();
            const bool horizontal = m_ui->mainSplitView->orientation() == Qt::Horizontal;
            const int a = clampedLength(horizontal ? left.width : left.height, 0, widest);
            const int b = clampedLength(horizontal ? right.width : right.height, 0, widest);
            m_ui->mainSplitView->setSizes({a, b});
        });
    }

    setLockedState(false);

    m_applyingGeometry = true;
    const QRect stored = useMyWinRect() ? windowRectFromStored(myWinRectToUse()) : QRect();
    if (stored.isValid()) {
        w->setGeometry(stored);
    } else {
        QRect frame = w->geometry();
        frame.setHeight(kLockedHeight);
        w->setGeometry(frame);
    }
    m_applyingGeometry = false;

    m_ui->passwordToDecryptField->clear();
    m_ui->modernToolbar->setVisible(makeToolbarVisibleAtDecrypt());
    if (makeToolbarVisibleAtDecrypt())
        QTimer::singleShot(0, this, [this] { makeToolbarSearchFieldFirstResponder(); });
    setYouCanSave(true);
    refreshDetailFields();
    return 1;
}

void MyDocument::setLockedState(bool locked)
{
    setIsEncrypted(locked);
    m_context->setLocked(locked);
    showContent();
    invalidateCommands();
}

void MyDocument::submitPasswordToDecrypt(const QString& text)
{
    if (text.isEmpty() || !isEncrypted())
        return;
    setPlainPasswordInserted(text);
    setPlainPassword(text);
    if (m_ui) {
        m_ui->decryptProgressIndicator->setRange(0, 0);
        m_ui->decryptProgressIndicator->show();
    }
    const qint32 status = Decript();
    if (status != kDecriptSuccess) {
        if (m_ui)
            m_ui->decryptProgressIndicator->hide();
        passwordAlert(QStringLiteral("Wrong Password"),
                      QStringLiteral("You inserted a wrong password.\nTo access this document you must insert "
                                     "exactly the password used to protect it"),
                      {QStringLiteral("OK")});
    } else {
        decryptDone();
        setPlainPasswordInserted(QString());
        setPlainPasswordInsertedRetype(QString());
        setPlainPasswordPrevious(QString());
    }
    updateChangeCount(DocumentChangeType::Cleared);
    if (status == kDecriptSuccess && m_editedAtLock) {
        // The edits an automatic lock could not save are still not in the file.
        m_editedAtLock = false;
        updateChangeCount(DocumentChangeType::Done);
    }
}

// ------------------------------------------------------------------ lock

void MyDocument::lockDocument()
{
    if (isEncrypted() || filePath().isEmpty())
        return;
    passwordAlert(QStringLiteral("Lock Document back to the crypted state?"),
                  QStringLiteral("To browse the document data again you will need to re-insert the master password"),
                  {QStringLiteral("OK"), QStringLiteral("Cancel")}, [this](int code) {
                      if (code == kSheetFirstButtonReturn)
                          QTimer::singleShot(0, this, [this] { doLockDocument(true); });
                  });
}

void MyDocument::lockAutomatically()
{
    if (isEncrypted() || plainPassword().isEmpty() || filePath().isEmpty())
        return;
    if (QWidget* w = window()) {
        // Take every sheet away without accepting it.
        for (int guard = 0; guard < 16 && Sheets::attachedSheet(w); ++guard)
            Sheets::endSheet(w, kSheetClosedReturn);
    }
    QTimer::singleShot(0, this, [this] { doLockDocument(false); });
}

void MyDocument::doLockDocument(bool manual)
{
    if (isEncrypted() || isClosing() || plainPassword().isEmpty())
        return;

    // Edits not yet in the file are written first: a locked document is never written and
    // closes without a question, so they would otherwise be lost.
    if (isDocumentEdited() && !filePath().isEmpty()) {
        if (manual) {
            if (!saveDocument())
                return; // the failure has been shown; the document stays unlocked
        } else {
            QString error;
            if (!writeToPath(filePath(), fileType(), false, &error)) {
                emit saveFailed(error);
                m_editedAtLock = true;
            }
        }
    }

    const DocumentLayout layout = currentLayout();
    setOSXPlatformDictionary(document_layout::toPlatformDictionary(layout, false));
    m_context->setEditable(false);

    // The plaintext goes only once the encrypted form is known to hold it.
    if (!encryptData() || !verifyEncryptedForm()) {
        if (manual)
            passwordAlert(QStringLiteral("The document could not be locked."),
                          QStringLiteral("Its content could not be encrypted. Nothing was changed."),
                          {QStringLiteral("OK")});
        return;
    }
    setYouCanSave(false);
    const bool toolbarShown = m_ui && !m_ui->modernToolbar->isHidden();
    setLockedState(true);

    // Let go of every plaintext object; the unlock rebuilds them from the encrypted parts.
    m_context->undoStack()->clear();
    undoManager()->clear();
    dropUnlockedContent();
    m_context->setArrays(myArray(), myCategoryArray());
    crypto::secureWipe(m_plainPasswordInserted);
    crypto::secureWipe(m_plainPasswordInsertedRetype);
    crypto::secureWipe(m_plainPasswordPrevious);
    m_plainPasswordInserted.clear();
    m_plainPasswordInsertedRetype.clear();
    m_plainPasswordPrevious.clear();
    clearPlaintextWidgets();

    if (m_ui && window()) {
        setMakeToolbarVisibleAtDecrypt(toolbarShown);
        m_ui->modernToolbar->hide();
        QWidget* w = window();
        const QRect old = w->geometry();
        m_applyingGeometry = true;
        w->setMinimumSize(kLockedWidth, kLockedHeight);
        // The top edge stays where it was.
        w->setGeometry(QRect(old.x(), old.y(), kLockedWidth, kLockedHeight));
        w->setMaximumSize(kLockedWidth, kLockedHeight);
        m_applyingGeometry = false;
        m_ui->passwordToDecryptField->setFocus();
    }
    refreshDetailFields();
}

// ------------------------------------------------------------------ password sheets

void MyDocument::setPlainPasswordInserted(const QString& text)
{
    if (text == m_plainPasswordInserted)
        return;
    crypto::secureWipe(m_plainPasswordInserted);
    m_plainPasswordInserted = text;
}

void MyDocument::setPlainPasswordInsertedRetype(const QString& text)
{
    if (text == m_plainPasswordInsertedRetype)
        return;
    crypto::secureWipe(m_plainPasswordInsertedRetype);
    m_plainPasswordInsertedRetype = text;
}

void MyDocument::setPlainPasswordPrevious(const QString& text)
{
    if (text == m_plainPasswordPrevious)
        return;
    crypto::secureWipe(m_plainPasswordPrevious);
    m_plainPasswordPrevious = text;
}

void MyDocument::setShowClearPasswordInInsertPasswordSheet(bool show)
{
    m_showClearPasswordInSheets = show;
    for (QDialog* sheet : {m_mandatorySheet.data(), m_changeSheet.data(), m_insertSheet.data()}) {
        if (!sheet)
            continue;
        for (QLineEdit* field : sheet->findChildren<QLineEdit*>())
            field->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        if (auto* check = sheet->findChild<QCheckBox*>(QStringLiteral("showClearPasswordInInsertPasswordSheetCheck")))
            check->setChecked(show);
    }
}

QDialog* MyDocument::makePasswordSheet(QWidget* w, int kind)
{
    auto* sheet = new QDialog(w);
    QPushButton* confirm = nullptr;
    QPushButton* cancel = nullptr;
    if (kind == MandatorySheet) {
        Ui::MandatoryPasswordSheet ui;
        ui.setupUi(sheet);
        confirm = ui.confirmMandatoryPasswordButton;
        cancel = ui.cancelMandatoryPasswordButton;
    } else if (kind == ChangeSheet) {
        Ui::ChangePasswordSheet ui;
        ui.setupUi(sheet);
        confirm = ui.confirmChangePasswordButton;
        cancel = ui.cancelChangePasswordButton;
    } else {
        Ui::InsertPasswordSheet ui;
        ui.setupUi(sheet);
        confirm = ui.confirmInsertPasswordButton;
        cancel = ui.cancelInsertPasswordButton;
    }
    Sheets::setButtonCode(confirm, sheet, kSheetFirstButtonReturn);
    Sheets::setButtonCode(cancel, sheet, kSheetSecondButtonReturn);
    confirm->setDefault(true);

    // The fields write through to the document's sheet fields.
    if (auto* f = sheet->findChild<QLineEdit*>(QStringLiteral("plainPasswordInsertedField")))
        connect(f, &QLineEdit::textChanged, this, [this](const QString& t) { setPlainPasswordInserted(t); });
    if (auto* f = sheet->findChild<QLineEdit*>(QStringLiteral("plainPasswordInsertedRetypeField")))
        connect(f, &QLineEdit::textChanged, this, [this](const QString& t) { setPlainPasswordInsertedRetype(t); });
    if (auto* f = sheet->findChild<QLineEdit*>(QStringLiteral("plainPasswordPreviousField")))
        connect(f, &QLineEdit::textChanged, this, [this](const QString& t) { setPlainPasswordPrevious(t); });
    if (auto* check = sheet->findChild<QCheckBox*>(QStringLiteral("showClearPasswordInInsertPasswordSheetCheck")))
        connect(check, &QCheckBox::clicked, this, [this](bool on) { setShowClearPasswordInInsertPasswordSheet(on); });
    return sheet;
}

void MyDocument::buildSheets(QWidget* w)
{
    m_mandatorySheet = makePasswordSheet(w, MandatorySheet);
    m_changeSheet = makePasswordSheet(w, ChangeSheet);
    m_insertSheet = makePasswordSheet(w, InsertSheet);
    setShowClearPasswordInInsertPasswordSheet(m_showClearPasswordInSheets);
}

void MyDocument::loadSheetFields(QDialog* sheet)
{
    const std::pair<const char*, const QString*> fields[] = {
        {"plainPasswordInsertedField", &m_plainPasswordInserted},
        {"plainPasswordInsertedRetypeField", &m_plainPasswordInsertedRetype},
        {"plainPasswordPreviousField", &m_plainPasswordPrevious},
    };
    for (const auto& [name, value] : fields) {
        if (auto* f = sheet->findChild<QLineEdit*>(QString::fromLatin1(name))) {
            const QString text = *value; // the field's signal writes back into *value
            if (f->text() != text)
                f->setText(text);
        }
    }
    setShowClearPasswordInInsertPasswordSheet(m_showClearPasswordInSheets);
}

void MyDocument::beginPasswordSheet(QDialog* sheet, std::function<void(int)> completion)
{
    if (!sheet || !window())
        return;
    loadSheetFields(sheet);
    Sheets::beginSheet(window(), sheet, std::move(completion), Sheets::Ownership::Keep);
    if (auto* f = sheet->findChild<QLineEdit*>(QStringLiteral("plainPasswordPreviousField")))
        f->setFocus();
    else if (auto* g = sheet->findChild<QLineEdit*>(QStringLiteral("plainPasswordInsertedField")))
        g->setFocus();
}

void MyDocument::passwordAlert(const QString& message, const QString& informative, const QStringList& buttons,
                               std::function<void(int)> completion)
{
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.style = AlertRequest::Style::Warning;
    request.buttons = buttons;
    Sheets::beginAlertSheet(window(), request, std::move(completion));
}

void MyDocument::documentPassword()
{
    if (isEncrypted())
        return;
    if (plainPassword().isEmpty()) {
        askMandatoryPasswordToProtectDocument();
        return;
    }
    setShowClearPasswordInInsertPasswordSheet(false);
    setPlainPasswordPrevious(QString());
    setPlainPasswordInserted(QString());
    setPlainPasswordInsertedRetype(QString());
    showChangePasswordSheet();
}

void MyDocument::showChangePasswordSheet()
{
    beginPasswordSheet(m_changeSheet, [this](int code) { changePasswordSheetDidEnd(code); });
}

void MyDocument::confirmChangePasswordSheet()
{
    if (m_changeSheet && Sheets::attachedSheet(window()) == m_changeSheet)
        Sheets::end(m_changeSheet, kSheetFirstButtonReturn);
}

void MyDocument::cancelChangePasswordSheet()
{
    if (m_changeSheet && Sheets::attachedSheet(window()) == m_changeSheet)
        Sheets::end(m_changeSheet, kSheetSecondButtonReturn);
}

void MyDocument::changePasswordSheetDidEnd(int returnCode)
{
    setShowClearPasswordInInsertPasswordSheet(false);
    if (returnCode != kSheetFirstButtonReturn || isEncrypted())
        return;
    if (m_plainPasswordPrevious != plainPassword()) {
        passwordMustMatch();
        return;
    }
    if (m_plainPasswordInserted != m_plainPasswordInsertedRetype) {
        passwordNotEqualSheet();
        return;
    }
    if (m_plainPasswordInserted.length() <= 5) {
        passwordMustBe6CharLong();
        return;
    }
    setPlainPassword(QString(m_plainPasswordInserted));
    setPlainPasswordInserted(QString());
    setPlainPasswordInsertedRetype(QString());
    setPlainPasswordPrevious(QString());
    updateChangeCount(DocumentChangeType::Done);
    passwordAlert(QStringLiteral("Password changed successfuly"),
                  QStringLiteral("This new password will be used when saving this document.\nData will be stored on "
                                 "disk encrypted using a secure algorithm.\n\nNext time, to open this document, this "
                                 "new password will be required.\nStore your new password in a safe place.\nThere is "
                                 "no way, even for the Halvorn, to open the document and decrypt the data without "
                                 "the right password."),
                  {QStringLiteral("OK")});
}

void MyDocument::passwordMustMatch()
{
    passwordAlert(QStringLiteral("Password inserted in the 'Old Master Password' field must be equal to the password "
                                 "previously used to protect this document."),
                  QStringLiteral("No changes were applied"), {QStringLiteral("Retry"), QStringLiteral("Cancel")},
                  [this](int code) {
                      if (code == kSheetFirstButtonReturn)
                          QTimer::singleShot(0, this, [this] { showChangePasswordSheet(); });
                  });
}

void MyDocument::passwordNotEqualSheet()
{
    passwordAlert(QStringLiteral("Passwords inserted in the two fields doesn't match"),
                  QStringLiteral("You must insert exactly the same password in the two 'New Password' fields. No "
                                 "changes were applied"),
                  {QStringLiteral("Retry"), QStringLiteral("Cancel")}, [this](int code) {
                      if (code == kSheetFirstButtonReturn)
                          QTimer::singleShot(0, this, [this] { showChangePasswordSheet(); });
                  });
}

void MyDocument::passwordMustBe6CharLong()
{
    passwordAlert(
        QStringLiteral("Password Too Short. You have to use a password which is at least six character long."),
        QStringLiteral("No changes were applied"), {QStringLiteral("Retry"), QStringLiteral("Cancel")},
        [this](int code) {
            if (code == kSheetFirstButtonReturn)
                QTimer::singleShot(0, this, [this] { showChangePasswordSheet(); });
        });
}

void MyDocument::askMandatoryPasswordToProtectDocument()
{
    if (isEncrypted() || isClosing())
        return;
    beginPasswordSheet(m_mandatorySheet, [this](int code) { mandatoryPasswordSheetDidEnd(code); });
}

void MyDocument::confirmMandatoryPasswordSheet(int returnCode)
{
    if (m_mandatorySheet && Sheets::attachedSheet(window()) == m_mandatorySheet)
        Sheets::end(m_mandatorySheet, returnCode);
}

void MyDocument::mandatoryPasswordSheetDidEnd(int returnCode)
{
    // The show-in-clear switch keeps the user's choice: typed passwords are not revealed
    // because an attempt failed.
    if (returnCode != kSheetFirstButtonReturn) {
        // A new document without a password goes away, without a question.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (m_plainPasswordInserted != m_plainPasswordInsertedRetype) {
        mandatoryPasswordNonEqual();
        return;
    }
    if (m_plainPasswordInserted.length() <= 5) {
        mandatoryPasswordMustBe6CharLong();
        return;
    }
    acceptInsertedPassword(QStringLiteral("This password will be used when saving this document.\nData will be stored on disk "
                                 "encrypted using a secure algorithm.\n\nNext time, to open this document, this "
                                 "password will be required.\nStore your password in a safe place.\nThere is no way, "
                                 "even for the developers of this application, to open the document and decrypt the "
                                 "data without the right password."));
}

void MyDocument::acceptInsertedPassword(const QString& informativeText)
{
    setPlainPassword(QString(m_plainPasswordInserted));
    setPlainPasswordInserted(QString());
    setPlainPasswordInsertedRetype(QString());
    updateChangeCount(DocumentChangeType::Done);
    passwordAlert(QStringLiteral("Password accepted"), informativeText, {QStringLiteral("OK")});
}

void MyDocument::mandatoryPasswordNonEqual()
{
    passwordAlert(QStringLiteral("Password inserted in the two fields doesn't match"),
                  QStringLiteral("You must insert exactly the same password in the two fields."),
                  {QStringLiteral("Retry")}, [this](int) {
                      QTimer::singleShot(0, this, [this] { askMandatoryPasswordToProtectDocument(); });
                  });
}

void MyDocument::mandatoryPasswordMustBe6CharLong()
{
    passwordAlert(QStringLiteral("Password too short"),
                  QStringLiteral("You have to use a password which is at least six character long."),
                  {QStringLiteral("Retry")}, [this](int) {
                      QTimer::singleShot(0, this, [this] { askMandatoryPasswordToProtectDocument(); });
                  });
}

void MyDocument::showInsertPasswordSheet()
{
    beginPasswordSheet(m_insertSheet, [this](int code) { insertPasswordSheetDidEnd(code); });
}

void MyDocument::confirmInsertPasswordSheet()
{
    m_sheetWasConfirmed = true;
    if (m_insertSheet && Sheets::attachedSheet(window()) == m_insertSheet)
        Sheets::end(m_insertSheet, kSheetFirstButtonReturn);
}

void MyDocument::cancelInsertPasswordSheet()
{
    m_sheetWasConfirmed = false;
    if (m_insertSheet && Sheets::attachedSheet(window()) == m_insertSheet)
        Sheets::end(m_insertSheet, kSheetSecondButtonReturn);
}

void MyDocument::insertPasswordSheetDidEnd(int returnCode)
{
    m_sheetWasConfirmed = returnCode == kSheetFirstButtonReturn;
    if (!m_sheetWasConfirmed || isEncrypted())
        return;
    if (m_plainPasswordInserted != m_plainPasswordInsertedRetype) {
        passwordNotEqualSheet();
        return;
    }
    if (m_plainPasswordInserted.length() <= 5) {
        passwordMustBe6CharLong();
        return;
    }
    acceptInsertedPassword(QStringLiteral("This password will be used when saving this document.\nData will be stored on disk "
                                 "encrypted using a secure algorithm.\n\nNext time, to open this document, this "
                                 "password will be required.\nStore your password in a safe place.\nThere is no way, "
                                 "even for Halvorn, to open the document and decrypt the data without the right "
                                 "password."));
}
