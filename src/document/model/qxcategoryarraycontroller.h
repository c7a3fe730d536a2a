#pragma once

// The category controllers: the document's list of categories with free titles, unique
// identifiers, lookups and the category constructor.

#include "platform/controllers/array_controller.h"
#include "toolkit/color/rgba_color.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DocumentModelContext;

class QXCategoryArrayController : public ArrayController {
    Q_OBJECT

public:
    explicit QXCategoryArrayController(QObject* parent = nullptr);

    void setMyDoc(DocumentModelContext* doc) { m_doc = doc; }
    DocumentModelContext* myDoc() const { return m_doc; }

    // True when no shown category has the string S under key K (true for an empty list).
    bool testForUnusedString(const QString& s, const QString& key) const;
    // B when free, else the first free of "B 1", "B 2", ...; after 31999 numbered tries
    // the last candidate is given even when taken.
    QString unusedCategoryNameWithPostfix(const QString& base) const;

    // A dictionary with a free title of the "Untitled" series.
    DictionaryPtr newObject() override;

    // Removes the selected categories that no record uses; the ones still in use stay
    // (their records would otherwise name a category the document no longer has).
    // Returns the titles of the categories that stayed.
    QStringList removeSelectedUnusedCategories();
    void remove() override;
    // Whether a selected category can go (one is selected and unused).
    bool canRemoveSelectedCategory() const;
    static bool isInUse(const DictionaryPtr& category);

    // The title field of the category editor changed: the document is edited.
    void controlTextDidChange();

    // The last category of the content, or null.
    DictionaryPtr getLastCategory() const;

private:
    QPointer<DocumentModelContext> m_doc;
};

class QXColoredCategoryArrayController : public QXCategoryArrayController {
    Q_OBJECT

public:
    explicit QXColoredCategoryArrayController(QObject* parent = nullptr);

    // A new category: a free title of the "Generic" series, light grey background, white
    // text, count 0, the smallest free identifier and an empty records list. Not added.
    DictionaryPtr newObject() override;
    // A new category, added.
    DictionaryPtr addDefault();
    // A new category with the given title (not tested for being free), added.
    DictionaryPtr addWithName(const QString& title);

    // The first category of the content with exactly this title, or null.
    DictionaryPtr categoryWithTitle(const QString& title) const;
    bool testForNewUniqueID(qint64 n) const;
    // The smallest identifier from 1 up that no category has.
    qint64 newUniqueID() const;
    DictionaryPtr getCategoryWithUniqueID(qint64 id) const;

    // The default colours of a new category.
    static DictionaryPtr defaultBackColor();
    static DictionaryPtr defaultTextColor();

    // Categories of older files: their colours become colour dictionaries (`colorOf`
    // reads whatever the older file held; a value it cannot read is left as it is).
    void adjustFromOldRelease(const ArrayPtr& categories,
                              const std::function<std::optional<RgbaColor>(const Value&)>& colorOf);
    // Categories of the oldest files: an empty list gets one new category; every category
    // gets missing colours and count, and the identifier of its position (from 1).
    void adjustFromAncientRelease(const ArrayPtr& categories);
};
