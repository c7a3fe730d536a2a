#include "document/window/record_filter_controls.h"

#include "document/model/category_management.h"
#include "document/model/record.h"
#include "document/model/record_management.h"
#include "document/search/record_search_filter.h"
#include "document/window/category_widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

RecordFilterControls::RecordFilterControls(DocumentModelContext* context, CategoryManagement* categories,
                                           RecordManagement* records, Widgets widgets, QObject* parent)
    : QObject(parent), m_context(context), m_categories(categories), m_records(records), m_widgets(widgets)
{
    context->setFilterPredicateHook([this] { setFilterPredicate(); });
    RecordSearchFilter::invalidateOnEdits(*context->recordController(), m_index);
    // The index may hold note text: it goes with the plaintext at every lock.
    connect(context->content(), &DocumentContent::lockChanged, this, [this](bool locked) {
        if (locked) {
            m_indexBuildPending = false;
            m_index->clear();
        } else {
            scheduleIndexBuild();
        }
    });
    connect(context->content(), &DocumentContent::contentReplaced, this, [this] {
        m_index->clear();
        if (m_context && !m_context->isLocked())
            scheduleIndexBuild();
    });
    if (m_widgets.recordTable)
        m_widgets.recordTable->installEventFilter(this);
    if (m_widgets.usedFilterDisplay)
        m_widgets.usedFilterDisplay->setTextFormat(Qt::PlainText);
    if (m_widgets.filterInfoPane)
        m_widgets.filterInfoPane->hide();
    connect(categories, &CategoryManagement::categorySubMenuChanged, this, [this](const QStringList& titles) {
        synkCategoryItems(m_widgets.actionPopup, titles);
        // A category filter whose title went (renamed or removed in the editor) shows no record
        // any more: the table says so at once, not at its next rearrange.
        const QString category = m_context ? m_context->categoryString() : QString();
        if (!category.isEmpty() && !titles.contains(category) && !m_context->isLocked())
            setFilterPredicate();
        else
            showFilterInForce();
    });
    if (m_widgets.actionPopup) {
        // The item after "All Categories" only separates it from the categories.
        if (auto* items = qobject_cast<QStandardItemModel*>(m_widgets.actionPopup->model());
            items && items->rowCount() >= CategoryManagement::kFixedActionPopupItems)
            items->item(CategoryManagement::kFixedActionPopupItems - 1)->setEnabled(false);
        connect(m_widgets.actionPopup, &QComboBox::activated, this, &RecordFilterControls::popupActivated);
    }
    if (m_widgets.searchField)
        connect(m_widgets.searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!m_context || m_context->isLocked() || m_context->searchString() == text)
                return;
            m_context->setSearchString(text);
            setFilterPredicate();
        });
    if (m_widgets.resetButton)
        connect(m_widgets.resetButton, &QPushButton::clicked, this, [this] {
            showAllCategory();
            ResetFilterPredicate();
        });
}

void RecordFilterControls::scheduleIndexBuild()
{
    m_indexBuildPending = true;
    // Without a table that will paint, nothing needs to go first.
    if (!m_widgets.recordTable || !m_widgets.recordTable->isVisible())
        QTimer::singleShot(0, this, &RecordFilterControls::buildIndex);
}

bool RecordFilterControls::eventFilter(QObject* watched, QEvent* event)
{
    // After the paint now under way.
    if (m_indexBuildPending && watched == m_widgets.recordTable && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, &RecordFilterControls::buildIndex);
    return QObject::eventFilter(watched, event);
}

void RecordFilterControls::buildIndex()
{
    if (!m_indexBuildPending || !m_context || m_context->isLocked())
        return;
    m_indexBuildPending = false;
    m_index->buildAll(*m_context->myArray());
}

void RecordFilterControls::popupActivated(int index)
{
    if (!m_context || m_context->isLocked())
        return;
    if (index == 0) {
        showAllCategory();
        return;
    }
    if (index < CategoryManagement::kFixedActionPopupItems || !m_categories)
        return;
    m_categories->doSelectCatMenu(m_widgets.actionPopup->itemText(index));
}

void RecordFilterControls::setFilterPredicate()
{
    if (!m_context)
        return;
    const QString category = m_context->categoryString();
    const QString search = m_context->searchString();
    showSearchInfoView(RecordSearchFilter::isActive(category, search));
    showFilterInForce();
    if (m_widgets.usedFilterDisplay)
        m_widgets.usedFilterDisplay->setText(RecordSearchFilter::filterDescription(category, search));
    // A search before the index was made (a keystroke right after the unlock) makes it now.
    if (!search.isEmpty() && !m_index->isReady() && !m_context->isLocked()) {
        m_indexBuildPending = true;
        buildIndex();
    }
    // The first row is selected after each filtering, and shown.
    m_context->recordController()->filterSelectingFirstRow(
        RecordSearchFilter::predicate(m_index, category, search),
        RecordSearchFilter::batch(m_index, category, search));
    if (m_records)
        m_records->showSelectedRecord();
}

void RecordFilterControls::showFilterInForce()
{
    if (!m_context)
        return;
    // A locked window shows no text of the document; the unlock applies the filter again.
    if (m_widgets.searchField && !m_context->isLocked()) {
        // The field's own change signal finds the text already in force and filters nothing
        // again; unblocked, the field's clear button follows its text.
        const QString search = m_context->searchString();
        if (m_widgets.searchField->text() != search)
            m_widgets.searchField->setText(search);
    }
    QComboBox* popup = m_widgets.actionPopup;
    if (!popup)
        return;
    const QString category = m_context->categoryString();
    int shown = 0; // every category
    if (!category.isEmpty()) {
        shown = -1;
        for (int i = CategoryManagement::kFixedActionPopupItems; i < popup->count() && shown < 0; ++i)
            if (popup->itemText(i) == category)
                shown = i;
    }
    // A title that no category has any more (renamed in the editor) still filters, and so
    // is still what the pop-up says until another item is chosen.
    popup->setPlaceholderText(shown < 0 ? category : QString());
    if (popup->currentIndex() != shown) {
        const bool blocked = popup->blockSignals(true);
        popup->setCurrentIndex(shown);
        popup->blockSignals(blocked);
    }
}

void RecordFilterControls::showAllCategory()
{
    if (!m_context)
        return;
    m_context->setCategoryString(QString());
    setFilterPredicate();
}

void RecordFilterControls::ResetFilterPredicate()
{
    if (!m_context)
        return;
    m_context->setSearchString(QString());
    m_context->setCategoryString(QString());
    setFilterPredicate();
}

void RecordFilterControls::showSearchInfoView(bool show)
{
    if (show == m_prevFilterInaction)
        return;
    m_prevFilterInaction = show;
    if (m_widgets.filterInfoPane)
        m_widgets.filterInfoPane->setVisible(show);
}
