/*
 * Draws the rating as text after the stars of QXQualityView, with each star 19 pixels apart.
 */
#include "shell/generator/passwordqualityview.h"

#include <QPainter>

#include <algorithm>

PasswordQualityView::PasswordQualityView(QWidget* parent) : QXQualityView(parent)
{
}

// A value of 5 stores 4; 0 or less stores 1, and 20 stores 10.
void PasswordQualityView::SetQualityValue(int value)
{
    // value - 1 computed wide: the smallest int has no predecessor.
    storeQualityValue(int(std::clamp<qint64>(qint64(value) - 1, 1, 10)));
}

QString PasswordQualityView::qualityText() const
{
    return QStringLiteral("%1/10").arg(qualityValue());
}

QSize PasswordQualityView::sizeHint() const
{
    // Ten stars at 19 pixels plus 40 for the text: 230 by 19.
    return QSize(starSpacing() * 10 + 40, 19);
}

void PasswordQualityView::paintEvent(QPaintEvent* event)
{
    QXQualityView::paintEvent(event);
    const int v = qualityValue();
    QPainter painter(this);
    // "Lucida Grande" where installed, else the desktop's sans-serif face.
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text starts right after the last star: a rating of 4 starts it 76 pixels in.
    painter.drawText(QRect(starSpacing() * v, 0, starSpacing() * v + 32, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     qualityText());
}
