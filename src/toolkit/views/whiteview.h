#pragma once

// A plain view that fills its area with white.
//
// Failure rules: none.

#include <QWidget>

class WhiteView : public QWidget {
public:
    explicit WhiteView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
