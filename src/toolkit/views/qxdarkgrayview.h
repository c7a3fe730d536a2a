#pragma once

// A plain view that draws nothing and is opaque: whatever lies behind it is not painted.
//
// Failure rules: none.

#include <QWidget>

class QXDarkGrayView : public QWidget {
public:
    explicit QXDarkGrayView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
