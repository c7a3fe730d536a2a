#pragma once

// A tiny document type for tests: its content is the bytes of its file. Writes can be
// refused (dataOfType gives nothing), and reads fail for content starting with "BAD". Reads of
// content starting with "NOMEM", and writes while runOutOfMemory is set, run out of memory
// (std::bad_alloc); writes while threadsRefused is set find that the system starts no thread
// for them (std::system_error), as a pipelined write can.

#include "platform/documents/document.h"
#include "platform/documents/document_controller.h"

#include <QByteArray>

#include <new>
#include <system_error>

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
        if (runOutOfMemory)
            throw std::bad_alloc();
        if (threadsRefused)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        if (refuseWrites)
            return std::nullopt;
        return content;
    }
    bool readFromData(const QByteArray& data, const QString&) override
    {
        if (data.startsWith("BAD"))
            return false;
        if (data.startsWith("NOMEM"))
            throw std::bad_alloc();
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
    bool runOutOfMemory = false;
    bool threadsRefused = false;
    QString lastWrittenType;
};
