/*
 * Supplies the starting value of each registered user-default key, used until the user stores a
 * value of their own.
 */
#include "shell/registered_defaults.h"

QVariantMap registeredDefaultValues()
{
    using namespace DefaultsKey;
    // Integer keys are registered as qint64 and the font size as a double. Keys the header marks
    // as read without registration, such as the start-up bookmark, are not in this map.
    return {
        {notifyUpdate, true},
        {lastVersionUsedToUpdatePref, qint64(0)},
        {StartupActionTag, qint64(0)},
        {StartupSelectedDoc, QString()},
        {tableFontFamily, QStringLiteral("Lucida Grande")},
        {tableFontSize, 12.0},
        {tableFontBold, false},
        {tableFontItalic, false},
        {openingSortBy, qint64(0)},
        {autosavingDelay, qint64(20)},
        {automaticSavingInterval, qint64(40)},
        {autolocBackgroundEnabled, false},
        {autolocBackgroundInterval, qint64(120)},
        {disposePasswordIconAfter, qint64(20)},
        {noCharStringDisambiguator, QStringLiteral("0O1lI")},
        {tableSortCompare, qint64(2)},
        {notifyHudTimer, qint64(10)},
        {useHudNotifyForCopy, true},
    };
}
