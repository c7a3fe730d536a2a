#pragma once

// The document type the application opens until the password document takes its place:
// it shows the document window's frame for a new document or a "kymo" file, and never
// writes a file (every write is refused, so no file can be damaged through it).

#include "platform/documents/document.h"

class FrameDocument : public Document {
    Q_OBJECT
public:
    static const QString kTypeName;
    static const QString kExtension;

    explicit FrameDocument(QObject* parent = nullptr);

    std::optional<QByteArray> dataOfType(const QString& typeName) override;
    bool readFromData(const QByteArray& data, const QString& typeName) override;
    QWidget* makeWindow() override;

private:
    bool m_readFromFile = false;
};
