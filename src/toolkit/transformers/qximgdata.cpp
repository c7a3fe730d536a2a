/*
 * Converts between image data and images. The forward direction decodes data with
 * QImage::loadFromData, which detects the format itself; the reverse accepts a QImage or a QPixmap
 * and encodes it as TIFF into an in-memory buffer.
 */
#include "toolkit/transformers/qxtransformers.h"

#include "toolkit/transformers/value_readings.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>

QVariant QXImgData::transformedValue(const QVariant& value) const
{
    const auto data = ValueReadings::dataValue(value);
    if (!data)
        return QVariant(QImage());
    QImage image;
    if (!image.loadFromData(*data))
        return {};
    return QVariant(image);
}

QVariant QXImgData::reverseTransformedValue(const QVariant& value) const
{
    QImage image;
    const int type = value.metaType().id();
    if (type == QMetaType::QImage)
        image = value.value<QImage>();
    else if (type == QMetaType::QPixmap)
        image = value.value<QPixmap>().toImage();
    // Any other kind of value leaves the image null and so gives no value, as does an empty image.
    if (image.isNull())
        return {};
    QByteArray tiff;
    QBuffer buffer(&tiff);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image))
        return {};
    buffer.close();
    return QVariant(tiff);
}
