#pragma once

// A plain view that fills its area with white and strokes its bounds in gray (1 point).
//
// Failure rules: none.

#include <QWidget>

class QXWhiteView : public QWidget {
public:
    explicit QXWhiteView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
