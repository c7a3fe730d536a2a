#include "frame_document.h"

#include "shell/qxappdelegatebase.h"

const QString FrameDocument::kTypeName = QStringLiteral("Keymora Document");
const QString FrameDocument::kExtension = QStringLiteral("kymo");

FrameDocument::FrameDocument(QObject* parent) : Document(parent)
{
    // A document being made: the start-up action opens nothing more.
    if (QXAppDelegateBase* delegate = QXAppDelegateBase::applicationDelegate())
        delegate->setDocumentIsOpening(true);
}

std::optional<QByteArray> FrameDocument::dataOfType(const QString&)
{
    return std::nullopt;
}

bool FrameDocument::readFromData(const QByteArray&, const QString&)
{
    return true;
}
