#pragma once

// The sheet that explains push and pull (`pushAndPullHelpSheet`): what the command does with
// the selected record and how the user then logs in, in three steps. It ends with -1000 (its
// own close) from its Close button, Escape or the window's close button; nothing happens when
// it ends.

#include "document/window/kept_sheet.h"

class QLabel;
class QPushButton;

class PushAndPullHelpSheet : public KeptSheet {
    Q_OBJECT

public:
    explicit PushAndPullHelpSheet(QWidget* window);
    ~PushAndPullHelpSheet() override;

    QLabel* helpText() const { return m_text; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_text = nullptr;
    QPushButton* m_close = nullptr;
};
