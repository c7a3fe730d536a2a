/*
 * Keeps one process-wide factory in a function-local static; setFactory moves the old factory out
 * before moving the new one in, and returns the old one.
 */
#include "document/model/import_export_services.h"

namespace {

ImportExportServices::Factory& installedFactory()
{
    static ImportExportServices::Factory factory;
    return factory;
}

} // namespace

ImportExportServices::Factory ImportExportServices::setFactory(Factory factory)
{
    Factory previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

const ImportExportServices::Factory& ImportExportServices::factory()
{
    return installedFactory();
}
