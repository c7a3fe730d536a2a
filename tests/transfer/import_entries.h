#pragma once

// The entries of an import table as lists of strings, for comparing with expected rows.

#include "transfer/import_table.h"

#include <QStringList>

#include <vector>

inline std::vector<QStringList> entriesOf(const ImportTable& table)
{
    std::vector<QStringList> entries;
    for (qsizetype e = 0; e < table.size(); ++e)
        entries.push_back(table.entry(e));
    return entries;
}
