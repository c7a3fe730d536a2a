#include "document/window/record_filter_controls.h"

#include "document/model/category_management.h"
#include "document/model/record.h"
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
                                           Widgets widgets, QObject* parent)
    : QObject(parent), m_context(context), m_categories(categories), m_widgets(widgets)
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
    connect(categories, &CategoryManagement::categorySubMenuChanged, this,
            [this](const QStringList& titles) { synkCategoryItems(m_widgets.actionPopup, titles); });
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
    // The controls show the filter in force, however it was set.
    if (m_widgets.searchField && m_widgets.searchField->text() != search) {
        const bool blocked = m_widgets.searchField->blockSignals(true);
        m_widgets.searchField->setText(search);
        m_widgets.searchField->blockSignals(blocked);
    }
    if (category.isEmpty() && m_widgets.actionPopup && m_widgets.actionPopup->currentIndex() != 0)
        m_widgets.actionPopup->setCurrentIndex(0);
    if (m_widgets.usedFilterDisplay)
        m_widgets.usedFilterDisplay->setText(RecordSearchFilter::filterDescription(category, search));
    // A search before the index was made (a keystroke right after the unlock) makes it now.
    if (!search.isEmpty() && !m_index->isReady() && !m_context->isLocked()) {
        m_indexBuildPending = true;
        buildIndex();
    }
    // The first row is selected after each filtering.
    m_context->recordController()->filterSelectingFirstRow(
        RecordSearchFilter::predicate(m_index, category, search),
        RecordSearchFilter::batch(m_index, category, search));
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
