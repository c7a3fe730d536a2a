#pragma once

// A tiny document type for tests: its content is the bytes of its file. Writes can be
// refused (dataOfType gives nothing), and reads fail for content starting with "BAD".

#include "platform/documents/document.h"
#include "platform/documents/document_controller.h"

#include <QByteArray>

class TestDocument : public Document {
public:
    static constexpr const char* kTypeName = "Test Document";
    static constexpr const char* kExtension = "ktest";

    static DocumentController::DocumentType type()
    {
        return {QString::fromLatin1(kTypeName), {QString::fromLatin1(kExtension)}, [] { return new TestDocument; }};
    }

    std::optional<QByteArray> dataOfType(const QString& typeName) override
    {
        lastWrittenType = typeName;
        if (refuseWrites)
            return std::nullopt;
        return content;
    }
    bool readFromData(const QByteArray& data, const QString&) override
    {
        if (data.startsWith("BAD"))
            return false;
        content = data;
        return true;
    }

    // An edit: new content, one change.
    void edit(const QByteArray& newContent)
    {
        content = newContent;
        updateChangeCount(DocumentChangeType::Done);
    }

    QByteArray content;
    bool refuseWrites = false;
    QString lastWrittenType;
};
