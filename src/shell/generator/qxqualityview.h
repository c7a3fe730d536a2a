#pragma once

// A row of stars showing a strength rating of 1 to 10: 1 or 2 red stars, 3 or 4 yellow,
// 5 to 10 green, drawn from the application's star images. Any other value draws nothing.
// SetQualityValue stores the value given unchanged.

#include <QPixmap>
#include <QWidget>

class QXQualityView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int qualityValue READ qualityValue WRITE SetQualityValue)
public:
    explicit QXQualityView(QWidget* parent = nullptr);

    int qualityValue() const { return m_qualityValue; }
    virtual void SetQualityValue(int value);

    // The image for a value: "starRed.png", "starYellow.png", "starGreen.png", or empty
    // for a value outside 1 to 10.
    static QString imageNameForValue(int value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Where star i is drawn (its left edge).
    virtual int starSpacing() const { return 15; }
    void storeQualityValue(int value);

    QPixmap starRedImage;
    QPixmap starYellowImage;
    QPixmap starGreenImage;

private:
    int m_qualityValue = 2;
};
