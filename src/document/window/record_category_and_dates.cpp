/*
 * Shows the selected record's creation and modification dates and the document's creation date,
 * and puts a CategoryView beside the record's category pop-up. refresh runs on each selection,
 * reset or data change of the record controller and on each lock change or content replacement.
 * While the document is locked, both texts are empty. Dates show in the locale's short format and
 * local time; a missing or invalid date leaves its part out.
 */
#include "document/window/record_category_and_dates.h"

#include "document/model/category_management.h"
#include "document/model/record.h"
#include "document/window/category_widgets.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace {

QString shownDate(const Value& value)
{
    // A value that is not a date, such as an absent key, shows as nothing.
    if (!value.isDate())
        return QString();
    const QDateTime dateTime = value.toDate().toDateTime();
    return dateTime.isValid() ? QLocale().toString(dateTime.toLocalTime(), QLocale::ShortFormat) : QString();
}

} // namespace

RecordCategoryAndDates::RecordCategoryAndDates(DocumentModelContext* context, CategoryManagement* categories,
                                               Widgets widgets, QObject* parent)
    : QObject(parent), m_context(context), m_widgets(widgets)
{
    // The label sits beside the record's category pop-up.
    if (widgets.detailLayout && widgets.categoryPopup) {
        // The pop-up's grid cell is read first so the holder can take exactly that cell and span.
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        const int at = widgets.detailLayout->indexOf(widgets.categoryPopup);
        if (at >= 0) {
            widgets.detailLayout->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
            // Removing the pop-up from the grid and adding it to the holder's box reparents it
            // into the holder; with stretch 1 each, pop-up and view split the width evenly.
            auto* holder = new QWidget(widgets.categoryPopup->parentWidget());
            auto* box = new QHBoxLayout(holder);
            box->setContentsMargins(0, 0, 0, 0);
            widgets.detailLayout->removeWidget(widgets.categoryPopup);
            box->addWidget(widgets.categoryPopup, 1);
            m_view = new CategoryView(holder);
            m_view->setObjectName(QStringLiteral("categoryView"));
            m_view->setMinimumWidth(120);
            box->addWidget(m_view, 1);
            widgets.detailLayout->addWidget(holder, row, column, rowSpan, columnSpan);
        }
    }
    // If the pop-up was not in the grid, no view is made and m_view stays null, so this and every
    // later use skip it.
    if (m_view) {
        m_view->setMyArrayController(context->recordController());
        auto* copy = new QAction(QStringLiteral("Copy"), m_view);
        connect(copy, &QAction::triggered, m_view, &CategoryView::CopyInClipboard);
        m_view->addAction(copy);
        m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
        // The connection's context is the view, so it ends when the view is destroyed.
        connect(categories, &CategoryManagement::categoryViewNeedsDisplay, m_view, [this] { m_view->update(); });
    }
    if (m_widgets.recordDates)
        m_widgets.recordDates->setTextFormat(Qt::PlainText);
    ArrayController* records = context->recordController();
    connect(records, &ArrayController::selectionChanged, this, &RecordCategoryAndDates::refresh);
    connect(records, &ArrayController::arrangedObjectsReset, this, &RecordCategoryAndDates::refresh);
    connect(records, &ArrayController::arrangedObjectsDataChanged, this, &RecordCategoryAndDates::refresh);
    connect(context->content(), &DocumentContent::lockChanged, this, &RecordCategoryAndDates::refresh);
    connect(context->content(), &DocumentContent::contentReplaced, this, &RecordCategoryAndDates::refresh);
    // The first refresh fills the texts before any signal arrives.
    refresh();
}

QString RecordCategoryAndDates::recordDatesText(const DictionaryPtr& record)
{
    if (!record)
        return QString();
    QStringList parts;
    const QString created = shownDate(record->value(RecordKey::creationDate));
    const QString modified = shownDate(record->value(RecordKey::modificationDate));
    // For example, both dates give "Created A · Modified B", only a modification date gives
    // "Modified B", and neither gives an empty string.
    if (!created.isEmpty())
        parts << QStringLiteral("Created ") + created;
    if (!modified.isEmpty())
        parts << QStringLiteral("Modified ") + modified;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString RecordCategoryAndDates::documentCreationText(const std::optional<Date>& date)
{
    if (!date)
        return QString();
    const QString shown = shownDate(Value(*date));
    return shown.isEmpty() ? QString() : QStringLiteral("Document created ") + shown;
}

void RecordCategoryAndDates::refresh()
{
    if (!m_context)
        return;
    const bool locked = m_context->isLocked();
    // A locked document uses a null record, so its selection is not read and the dates text comes
    // out empty.
    const DictionaryPtr record = locked ? DictionaryPtr() : m_context->recordController()->lastSelectedObject();
    if (m_widgets.recordDates)
        m_widgets.recordDates->setText(recordDatesText(record));
    if (m_widgets.documentCreationDate)
        m_widgets.documentCreationDate->setText(locked ? QString()
                                                       : documentCreationText(m_context->content()->creationDate()));
    if (m_view)
        m_view->update();
}
