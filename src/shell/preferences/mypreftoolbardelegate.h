#pragma once

// The application's preferences panes: General, Font, Password Creation, Timing,
// Advanced and Software Update, identified "0" to "5", with their images and heights.

#include "shell/preferences/qxpreftoolbardelegate.h"

class MyPrefToolbarDelegate : public QXPrefToolbarDelegate {
    Q_OBJECT
public:
    using QXPrefToolbarDelegate::QXPrefToolbarDelegate;

    QList<int> heightArray() const override;
    QStringList returnAllkeys() const override;
    std::optional<Pane> paneForItemIdentifier(const QString& identifier) const override;
};
