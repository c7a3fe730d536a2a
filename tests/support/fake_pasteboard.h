#pragma once

// A recording pasteboard for tests. It installs itself as Pasteboard::shared() for its
// lifetime (putting the previous one back when destroyed) and keeps every write.

#include "platform/services/pasteboard.h"

#include <QList>
#include <QString>

class FakePasteboard : public Pasteboard {
public:
    struct Write {
        QString text;
        Content content;
    };

    FakePasteboard() : m_previous(Pasteboard::setShared(this)) {}
    ~FakePasteboard() override { Pasteboard::setShared(m_previous); }

    FakePasteboard(const FakePasteboard&) = delete;
    FakePasteboard& operator=(const FakePasteboard&) = delete;

    void writeString(const QString& text, Content content) override
    {
        writes.append(Write{text, content});
        noteWritten(text, content);
    }

    QString string() const override { return writes.isEmpty() ? QString() : writes.last().text; }

    QList<Write> writes;

private:
    Pasteboard* m_previous = nullptr;
};
