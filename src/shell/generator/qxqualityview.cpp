/*
 * Shows a strength rating as a row of star images in one colour, with as many stars as the value.
 * The constructor loads the three images once. SetQualityValue stores the value and schedules a
 * repaint. paintEvent asks imageNameForValue for the colour and then draws that many copies of the
 * matching image.
 */
#include "shell/generator/qxqualityview.h"

#include "shell/shell_resources.h"

#include <QPainter>

namespace {

// The part of a star image that is drawn.
constexpr QRect kStarSource(0, 0, 16, 15);

} // namespace

namespace {

// The images need the shell's resources before the fields are made.
QPixmap starImage(const char* name)
{
    ensureShellResources();
    return QPixmap(QStringLiteral(":/images/") + QLatin1String(name));
}

} // namespace

QXQualityView::QXQualityView(QWidget* parent)
    : QWidget(parent),
      starRedImage(starImage("starRed.png")),
      starYellowImage(starImage("starYellow.png")),
      starGreenImage(starImage("starGreen.png"))
{
}

QString QXQualityView::imageNameForValue(int value)
{
    if (value == 1 || value == 2)
        return QStringLiteral("starRed.png");
    if (value == 3 || value == 4)
        return QStringLiteral("starYellow.png");
    if (value >= 5 && value <= 10)
        return QStringLiteral("starGreen.png");
    return QString();
}

void QXQualityView::SetQualityValue(int value)
{
    storeQualityValue(value);
}

void QXQualityView::storeQualityValue(int value)
{
    m_qualityValue = value;
    update();
}

QSize QXQualityView::sizeHint() const
{
    // Room for ten stars at the default 15-pixel spacing plus two pixels: 15 × 10 + 2 = 152 wide
    // and 19 high, which leaves space for the two-pixel top offset used in paintEvent.
    return QSize(starSpacing() * 10 + 2, 19);
}

void QXQualityView::paintEvent(QPaintEvent*)
{
    const QString name = imageNameForValue(m_qualityValue);
    if (name.isEmpty())
        return;
    const QPixmap& image = name == QLatin1String("starRed.png")      ? starRedImage
                           : name == QLatin1String("starYellow.png") ? starYellowImage
                                                                     : starGreenImage;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Star i's left edge is at starSpacing() × i, so with the default spacing of 15 the
    // 16-pixel-wide source makes each star overlap the next by one pixel; a value of 6 draws six
    // stars covering x 0 to 91.
    for (int i = 0; i < m_qualityValue; ++i)
        painter.drawPixmap(QPoint(starSpacing() * i, 2), image, kStarSource);
}
