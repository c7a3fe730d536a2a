#pragma once

// A recording pasteboard for tests. It installs itself as Pasteboard::shared() for its
// lifetime (putting the previous one back when destroyed) and keeps every write to its
// clipboard; it has no selection. Emptying the clipboard is recorded as a write of the empty
// text.

#include "platform/services/pasteboard.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    QString text(Mode mode) const override
    {
        return mode == Mode::Clipboard && !writes.isEmpty() ? writes.last().text : QString();
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Write& w : writes)
            all << w.text;
        return all;
    }

    QList<Write> writes;

protected:
    void put(const QString& text, Content content) override { writes.append(Write{text, content}); }
    void clearContents(Mode mode) override
    {
        if (mode == Mode::Clipboard)
            writes.append(Write{QString(), Content::Plain});
    }

private:
    Pasteboard* m_previous = nullptr;
};
