/*
 * Keeps the document's categories in an array controller and adds what category editing needs:
 * titles made unique with a numeric suffix, the smallest free identifiers, lookups by title and by
 * identifier, and removal limited to unused categories. The base controller makes plain titled
 * dictionaries. The coloured subclass builds full categories with colours, count, identifier and
 * records list, and upgrades category lists read from older files in place. Title checks scan the
 * shown (arranged) categories, while the title and identifier lookups scan the whole content.
 */
#include "document/model/qxcategoryarraycontroller.h"

#include "document/model/document_model_context.h"
#include "document/model/record.h"
#include "toolkit/color/qxcolorutilosx.h"

#include <QSet>

namespace {

// Upper bound of the numbered suffix search; the last candidate tried is "base 31999".
constexpr int kLastNumberedTitle = 31999;

// The string under a key, or null when the key is absent or holds something else.
const QString* stringAt(const DictionaryPtr& dict, const QString& key)
{
    const Value* v = dict->find(key);
    return v ? v->stringPtr() : nullptr;
}

DictionaryPtr categoryAt(const Value& item)
{
    return item.isDictionary() ? item.toDictionary() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- QXCategoryArrayController

QXCategoryArrayController::QXCategoryArrayController(QObject* parent) : ArrayController(parent) {}

bool QXCategoryArrayController::testForUnusedString(const QString& s, const QString& key) const
{
    for (const DictionaryPtr& category : arrangedObjects()) {
        const QString* value = stringAt(category, key);
        if (value && *value == s)
            return false;
    }
    return true;
}

QString QXCategoryArrayController::unusedCategoryNameWithPostfix(const QString& base) const
{
    // One pass collects the titles; every candidate is then a set lookup, so the search
    // stays linear however many categories there are.
    QSet<QString> taken;
    taken.reserve(arrangedCount());
    for (const DictionaryPtr& category : arrangedObjects())
        if (const QString* title = stringAt(category, CategoryKey::title))
            taken.insert(*title);
    // Example: with "Untitled" and "Untitled 1" taken, the loop tries "Untitled 1", then returns
    // "Untitled 2".
    if (!taken.contains(base))
        return base;
    QString candidate;
    for (int i = 1; i <= kLastNumberedTitle; ++i) {
        candidate = base + QLatin1Char(' ') + QString::number(i);
        if (!taken.contains(candidate))
            break;
    }
    return candidate;
}

DictionaryPtr QXCategoryArrayController::newObject()
{
    return Dictionary::create(
        {{CategoryKey::title, Value(unusedCategoryNameWithPostfix(QStringLiteral("Untitled")))}});
}

bool QXCategoryArrayController::isInUse(const DictionaryPtr& category)
{
    // A category counts as used when its records list has entries or, failing that, when its
    // stored count is positive, so a category whose list is empty or absent but whose count is
    // above zero is kept.
    return Category::recordCount(category) > 0 ||
           (category && category->value(CategoryKey::howManyUsingThis).toInt64() > 0);
}

QStringList QXCategoryArrayController::removeSelectedUnusedCategories()
{
    QStringList kept;
    const std::vector<DictionaryPtr> selected = selectedObjects();
    // Walks a copy of the selection backwards and prepends each kept title, so the titles come out
    // in selection order and removals do not disturb the loop.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (isInUse(*it))
            kept.prepend(Category::title(*it));
        else
            ArrayController::removeObject(*it);
    }
    return kept;
}

void QXCategoryArrayController::remove()
{
    removeSelectedUnusedCategories();
}

bool QXCategoryArrayController::canRemoveSelectedCategory() const
{
    if (!canRemove())
        return false;
    // Enabled as soon as one selected category is unused, since removal then takes that one and
    // keeps the rest.
    for (const DictionaryPtr& category : selectedObjects())
        if (!isInUse(category))
            return true;
    return false;
}

void QXCategoryArrayController::controlTextDidChange()
{
    if (m_doc)
        m_doc->updateChangeCount(DocumentChangeType::Done);
}

DictionaryPtr QXCategoryArrayController::getLastCategory() const
{
    // Reads the raw content, not the arranged list, so a filter or sort does not change the
    // answer; a last item that is not a dictionary gives null.
    if (!content() || content()->isEmpty())
        return nullptr;
    return categoryAt(content()->items().back());
}

// ---------------------------------------------------------------- QXColoredCategoryArrayController

QXColoredCategoryArrayController::QXColoredCategoryArrayController(QObject* parent)
    : QXCategoryArrayController(parent)
{
}

DictionaryPtr QXColoredCategoryArrayController::defaultBackColor()
{
    // Components are fractions from 0 to 1: red, green and blue all at 0.75, with full alpha.
    return Dictionary::create(
        {{"r", Value(0.75)}, {"g", Value(0.75)}, {"b", Value(0.75)}, {"a", Value(1)}});
}

DictionaryPtr QXColoredCategoryArrayController::defaultTextColor()
{
    return Dictionary::create({{"r", Value(1)}, {"g", Value(1)}, {"b", Value(1)}, {"a", Value(1)}});
}

DictionaryPtr QXColoredCategoryArrayController::newObject()
{
    const QString title = unusedCategoryNameWithPostfix(QStringLiteral("Generic"));
    return Dictionary::create({
        {CategoryKey::title, Value(title)},
        {CategoryKey::backColor, Value(defaultBackColor())},
        {CategoryKey::textColor, Value(defaultTextColor())},
        {CategoryKey::howManyUsingThis, Value(qint64(0))},
        {CategoryKey::uniqueID, Value(newUniqueID())},
        {CategoryKey::records, Value(Array::create())},
    });
}

DictionaryPtr QXColoredCategoryArrayController::addDefault()
{
    DictionaryPtr category = newObject();
    addObject(category);
    return category;
}

DictionaryPtr QXColoredCategoryArrayController::addWithName(const QString& title)
{
    DictionaryPtr category = newObject();
    // Overwrites the Generic title that newObject chose; the identifier and colours it picked
    // stay.
    category->insert(CategoryKey::title, Value(title));
    addObject(category);
    return category;
}

DictionaryPtr QXColoredCategoryArrayController::categoryWithTitle(const QString& title) const
{
    if (!content())
        return nullptr;
    for (const Value& item : *content()) {
        const DictionaryPtr category = categoryAt(item);
        if (!category)
            continue;
        const QString* t = stringAt(category, CategoryKey::title);
        if (t && *t == title)
            return category;
    }
    return nullptr;
}

bool QXColoredCategoryArrayController::testForNewUniqueID(qint64 n) const
{
    // Scans the whole content; true when no category has that identifier.
    return !getCategoryWithUniqueID(n);
}

qint64 QXColoredCategoryArrayController::newUniqueID() const
{
    // Collect the identifiers once; the smallest free one is at most count + 1.
    QSet<qint64> taken;
    if (content()) {
        taken.reserve(qsizetype(content()->size()));
        for (const Value& item : *content())
            if (const DictionaryPtr category = categoryAt(item))
                taken.insert(Category::uniqueID(category));
    }
    qint64 n = 1;
    // Example: identifiers {1, 2, 4} give 3; an empty or missing content gives 1.
    while (taken.contains(n))
        ++n;
    return n;
}

DictionaryPtr QXColoredCategoryArrayController::getCategoryWithUniqueID(qint64 id) const
{
    if (!content())
        return nullptr;
    for (const Value& item : *content()) {
        const DictionaryPtr category = categoryAt(item);
        if (category && Category::uniqueID(category) == id)
            return category;
    }
    return nullptr;
}

void QXColoredCategoryArrayController::adjustFromOldRelease(
    const ArrayPtr& categories, const std::function<std::optional<RgbaColor>(const Value&)>& colorOf)
{
    if (!categories || !colorOf)
        return;
    for (const Value& item : *categories) {
        const DictionaryPtr category = categoryAt(item);
        if (!category)
            continue;
        for (const QString& key : {CategoryKey::backColor, CategoryKey::textColor}) {
            // Each key is handed to colorOf even when it is absent; a nullopt answer leaves the
            // stored value untouched.
            if (const std::optional<RgbaColor> color = colorOf(category->value(key)))
                category->insert(key, Value(QXColorUtilOSX::dictFromNSColor(*color)));
        }
    }
}

void QXColoredCategoryArrayController::adjustFromAncientRelease(const ArrayPtr& categories)
{
    if (!categories)
        return;
    // The identifier that newObject gives this added category is overwritten below with position
    // 1.
    if (categories->isEmpty())
        categories->append(Value(newObject()));
    qint64 position = 0;
    for (const Value& item : *categories) {
        // Position advances for every item, dictionary or not, so identifiers match list positions
        // from 1: the third item gets 3 even when the second was skipped.
        ++position;
        const DictionaryPtr category = categoryAt(item);
        if (!category)
            continue;
        if (!category->contains(CategoryKey::backColor))
            category->insert(CategoryKey::backColor, Value(defaultBackColor()));
        if (!category->contains(CategoryKey::textColor))
            category->insert(CategoryKey::textColor, Value(defaultTextColor()));
        // The identifier is always replaced, unlike the colours and the count, which are only
        // filled in when missing.
        category->insert(CategoryKey::uniqueID, Value(position));
        if (!category->contains(CategoryKey::howManyUsingThis))
            category->insert(CategoryKey::howManyUsingThis, Value(qint64(0)));
    }
}
