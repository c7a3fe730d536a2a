#pragma once

// A plain view that draws nothing and is transparent.
//
// Failure rules: none.

#include <QWidget>

class QXGrayView : public QWidget {
public:
    explicit QXGrayView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
