#pragma once

// Which QVariant types the user defaults count as numbers (flags, integers and reals are
// all numbers, and read as one another) and which of them as reals.

#include <QMetaType>

inline bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

inline bool isRealType(int id)
{
    return id == QMetaType::Float || id == QMetaType::Double;
}
