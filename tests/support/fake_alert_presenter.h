#pragma once

// A scripted alert presenter for tests. It installs itself as AlertPresenter::shared()
// for its lifetime (putting the previous one back when destroyed), records every request
// and answers from a queue:
//
//     FakeAlertPresenter alerts;
//     alerts.answerButton("Cancel");   // or alerts.answer(1001)
//     ... code under test ...
//     ASSERT_EQ(alerts.requests.size(), 1);
//
// An alert with nothing left in the queue fails the running test, unless
// answerWhenUnscripted is set.

#include "platform/ui/alert_presenter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class FakeAlertPresenter : public AlertPresenter {
public:
    FakeAlertPresenter() : m_previous(AlertPresenter::setShared(this)) {}
    ~FakeAlertPresenter() override { AlertPresenter::setShared(m_previous); }

    FakeAlertPresenter(const FakeAlertPresenter&) = delete;
    FakeAlertPresenter& operator=(const FakeAlertPresenter&) = delete;

    // Queue an answer by code (1000 for the first button) ...
    void answer(int code) { m_answers.append(code); }
    // ... or by button title, looked up in the request when the alert runs.
    void answerButton(const QString& title) { m_answers.append(title); }

    int runModal(const AlertRequest& request) override
    {
        requests.append(request);
        if (whileShown)
            whileShown(request);
        if (m_answers.isEmpty()) {
            if (answerWhenUnscripted)
                return *answerWhenUnscripted;
            ADD_FAILURE() << "Unexpected alert: " << request.messageText.toStdString();
            return kAlertDismissedReturn;
        }
        const Answer next = m_answers.takeFirst();
        if (const int* code = std::get_if<int>(&next))
            return *code;
        const QString& title = std::get<QString>(next);
        const qsizetype index = request.buttons.indexOf(title);
        if (index < 0) {
            ADD_FAILURE() << "Alert \"" << request.messageText.toStdString()
                          << "\" has no button \"" << title.toStdString() << "\"";
            return kAlertDismissedReturn;
        }
        return kAlertFirstButtonReturn + int(index);
    }

    // Answers still queued (a test can check that every scripted alert was shown).
    qsizetype pendingAnswers() const { return m_answers.size(); }

    QList<AlertRequest> requests;
    std::optional<int> answerWhenUnscripted;
    // Called as each alert runs, before it is answered (to look at the application then).
    std::function<void(const AlertRequest&)> whileShown;

private:
    using Answer = std::variant<int, QString>;
    QList<Answer> m_answers;
    AlertPresenter* m_previous = nullptr;
};
