#pragma once

// The application's own strength view: the stars of QXQualityView spaced wider, followed
// by the rating as text ("4/10"). SetQualityValue stores one less than the value given,
// kept within 1 to 10, so every value shows at least one star.

#include "shell/generator/qxqualityview.h"

class PasswordQualityView : public QXQualityView {
    Q_OBJECT
public:
    explicit PasswordQualityView(QWidget* parent = nullptr);

    void SetQualityValue(int value) override;
    // The text drawn after the stars.
    QString qualityText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    int starSpacing() const override { return 19; }
};
