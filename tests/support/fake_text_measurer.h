#pragma once

// A text measurer for tests: ten points per UTF-16 code unit, whatever the font, so that
// widths are known in advance. It remembers every text it measured.

#include "toolkit/strings/qxstringutils.h"

#include <QString>
#include <QStringList>

class FakeTextMeasurer : public QXTextMeasurer {
public:
    double widthOf(const QString& text) const override
    {
        measured.append(text);
        return 10.0 * double(text.size());
    }

    mutable QStringList measured;
};
