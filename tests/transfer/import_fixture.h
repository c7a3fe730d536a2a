#pragma once

// A document model with a window and its side of an import (DocumentImport), as the
// document will hold them: what the import tests share. Files are written to a temporary
// folder and chosen through scripted open panels; settle() runs the deferred steps (each a
// later pass of the event loop).

#include "document/model/model_fixture.h"
#include "import_entries.h"
#include "platform/ui/sheets.h"
#include "support/fake_file_panels.h"
#include "transfer/document_import.h"
#include "transfer/import_settings_panel.h"
#include "transfer/mydataimportmanager.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

class ImportFixture : public ModelFixture {
public:
    ImportFixture()
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        window->show();
    }

    ~ImportFixture() override
    {
        import.reset();
        window.reset();
    }

    // The document's ten field descriptors for import, in their order.
    static ArrayPtr importFieldDescriptors()
    {
        const char* titles[][2] = {{"Category", "categoryPtr.cat_category"}, {"Name", "name"},
                                   {"Url", "url"},      {"Account", "account"},
                                   {"User ID", "userID"}, {"Password", "password"},
                                   {"Pin", "pin"},      {"Security", "security"},
                                   {"Email", "email"},  {"Note", "note"}};
        ArrayPtr list = Array::create();
        for (const auto& t : titles)
            list->append(Value(Dictionary::create({{"publicKey", Value(QString::fromUtf8(t[0]))},
                                                    {"innerKey", Value(QString::fromUtf8(t[1]))}})));
        return list;
    }

    // Waits until the last import's file has been read (on its own thread) and its records
    // built, then runs the steps waiting for a later pass of the event loop.
    void settle()
    {
        waitForLoading(manager);
        for (int i = 0; i < 8; ++i)
            processEvents();
    }

    // Waits, as long as it takes, until `importer` has read its file and built its records.
    static void waitForLoading(const QXDataImportManager* importer)
    {
        if (importer)
            EXPECT_TRUE(QTest::qWaitFor(
                [importer] { return !importer->isLoading() && !importer->isImporting(); }, 120000));
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Chooses the file in the open panel, with a format and an encoding chosen in its
    // accessory view (0: guessed), and waits for the mapping sheet.
    void load(const QString& path, int format = 0, qint32 encoding = 0)
    {
        startImport(path, format, encoding);
        settle();
    }

    // The document's import action up to the panel's OK; the file is read on a later pass.
    void startImport(const QString& path, int format = 0, qint32 encoding = 0)
    {
        FakeFilePanels panels;
        panels.openAnswers = {{path}};
        panels.whileOpen = [&](const OpenPanelOptions& options) {
            ASSERT_TRUE(options.accessoryView);
            auto* formats = options.accessoryView->findChild<QComboBox*>("fileFormatPopup");
            auto* encodings = options.accessoryView->findChild<QComboBox*>("fileEncodingPopup");
            ASSERT_TRUE(formats && encodings);
            formats->setCurrentIndex(format);
            encodings->setCurrentIndex(encodings->findData(encoding));
        };
        import->importFromTextFile(window.get());
        manager = import->myDataImportManager();
    }

    ImportSettingsPanel* attachedPanel() const
    {
        return qobject_cast<ImportSettingsPanel*>(Sheets::attachedSheet(window.get()));
    }

    // Chooses destinations the way the pop-ups do, column by column.
    void choose(const std::vector<int>& destinations)
    {
        for (std::size_t i = 0; i < destinations.size(); ++i)
            manager->dataLoadingPopUpSelected(int(i), destinations[i]);
        settle();
    }

    DictionaryPtr recordNamed(const QString& name) const
    {
        for (const Value& v : *doc.myArray())
            if (v.toDictionary()->value(RecordKey::name).toString() == name)
                return v.toDictionary();
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DocumentImport> import =
        std::make_unique<DocumentImport>(&doc, &categories, importFieldDescriptors());
    // The manager of the last import.
    MyDataImportManager* manager = nullptr;
};

// Destination indexes of the document's pop-up.
namespace Dest {
inline constexpr int None = 0, Category = 2, Name = 3, Url = 4, Account = 5, UserID = 6, Password = 7,
                     Pin = 8, Security = 9, Email = 10, Note = 11;
} // namespace Dest
