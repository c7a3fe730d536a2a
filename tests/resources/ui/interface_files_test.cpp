// The interface descriptions hold the objects and fixed items that the code relies on.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

QString interfaceFolder()
{
    return QDir(QStringLiteral(KEYMORA_TEST_DATA_DIR)).filePath(QStringLiteral("../../resources/ui"));
}

struct InterfaceFile {
    QHash<QString, QString> classOf;          // object name -> class
    QHash<QString, QStringList> itemTexts;    // combo box name -> its items' texts
};

InterfaceFile readInterface(const QString& path)
{
    InterfaceFile file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return file;
    QXmlStreamReader xml(&f);
    QStringList widgets; // open <widget> names
    int itemDepth = 0;
    bool inItemText = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("widget")) {
                const QString name = xml.attributes().value("name").toString();
                file.classOf.insert(name, xml.attributes().value("class").toString());
                widgets << name;
            } else if (xml.name() == QLatin1String("item") && !widgets.isEmpty()
                       && file.classOf.value(widgets.last()) == QLatin1String("QComboBox")) {
                ++itemDepth;
            } else if (xml.name() == QLatin1String("property") && itemDepth > 0
                       && xml.attributes().value("name") == QLatin1String("text")) {
                inItemText = true;
            } else if (xml.name() == QLatin1String("string") && inItemText) {
                file.itemTexts[widgets.last()] << xml.readElementText();
                inItemText = false;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("widget"))
                widgets.removeLast();
            else if (xml.name() == QLatin1String("item") && itemDepth > 0)
                --itemDepth;
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return file;
}

struct Expected {
    const char* file;
    QStringList objects;
};

TEST(InterfaceFilesTest, EveryFileHoldsTheObjectsTheCodeUses)
{
    const Expected expected[] = {
        {"MyDocument/MyDocument.ui",
         {"myWindow", "modernToolbar", "mainSplitView", "filterInfoPane", "usedFilterDisplayLabel", "myDropFileArea",
          "myTableView", "nameField", "emailField", "emailPopupButton", "passwordToDecryptField",
          "decryptProgressIndicator", "myActionPopup", "recordCategoryPopup", "encryptedTabView", "lockedPage",
          "contentPage", "detailPane"}},
        {"MyDocument/ToolbarSearchField.ui", {"toolbarSearchField"}},
        {"MyDocument/ChangePasswordSheet.ui",
         {"changePasswordSheet", "plainPasswordPreviousField", "plainPasswordInsertedField",
          "plainPasswordInsertedRetypeField", "showClearPasswordInInsertPasswordSheetCheck",
          "confirmChangePasswordButton", "cancelChangePasswordButton"}},
        {"MyDocument/MandatoryPasswordSheet.ui",
         {"mandatoryPasswordSheet", "plainPasswordInsertedField", "plainPasswordInsertedRetypeField",
          "confirmMandatoryPasswordButton", "cancelMandatoryPasswordButton"}},
        {"MyDocument/InsertPasswordSheet.ui",
         {"insertPasswordSheet", "confirmInsertPasswordButton", "cancelInsertPasswordButton"}},
        {"MyDocument/CategorySheet.ui", {"myCategorySheet", "myCategoryTableView", "categoryView", "closeCategoriesSheetButton"}},
        {"MyDocument/EmailListSheet.ui", {"myEmailListSheet", "closeEmailListSheetButton"}},
        {"MyDocument/PhoneListSheet.ui", {"myPhoneListSheet", "closePhoneListSheetButton"}},
        {"Importer/Importer.ui", {"importSettingsPanel", "toolsPopUpButton", "destFieldTable"}},
        {"Importer/ImportDestinationPopup.ui", {"popupButtonCell"}},
        {"Importer/ImportAccessoryView.ui", {"importPanelAccessoryView"}},
        {"Importer/LoadingFileSheet.ui", {"loadingFileSheet", "loadingFileSheetProgressIndicator"}},
        {"Importer/ImportingProgressSheet.ui", {"importingFileSheet", "importingFileSheetProgressIndicator", "cancelImportingButton"}},
        {"Exporter/Exporter.ui", {"exportSettingsPanel", "leftTable", "rightTable", "fileFormatToSavePopup", "DoExportSettingButton", "CancelExportSettingButton"}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        const InterfaceFile file = readInterface(QDir(interfaceFolder()).filePath(QString::fromLatin1(e.file)));
        ASSERT_FALSE(file.classOf.isEmpty()) << "missing or empty";
        for (const QString& object : e.objects)
            EXPECT_TRUE(file.classOf.contains(object)) << object.toStdString();
    }
    // The locked window's password field hides what is typed.
    QFile document(QDir(interfaceFolder()).filePath("MyDocument/MyDocument.ui"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    EXPECT_TRUE(document.readAll().contains("QLineEdit::Password"));
}

TEST(InterfaceFilesTest, FixedMenuItemsThatTheCodeKeeps)
{
    const InterfaceFile window = readInterface(QDir(interfaceFolder()).filePath("MyDocument/MyDocument.ui"));
    EXPECT_EQ(window.itemTexts.value("myActionPopup").size(), 2);
    const InterfaceFile importer = readInterface(QDir(interfaceFolder()).filePath("Importer/Importer.ui"));
    const QStringList tools = importer.itemTexts.value("toolsPopUpButton");
    EXPECT_EQ(tools.size(), 6);
    EXPECT_TRUE(tools.contains("Import All to New Columns"));
    const InterfaceFile destination =
        readInterface(QDir(interfaceFolder()).filePath("Importer/ImportDestinationPopup.ui"));
    EXPECT_EQ(destination.itemTexts.value("popupButtonCell").size(), 2);
}

} // namespace
