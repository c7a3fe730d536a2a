#pragma once

// The keys of the user defaults and the values registered for them at start-up.
// Integers and flags are registered as numbers; sizes and delays are in the units noted.

#include <QString>
#include <QVariantMap>

namespace DefaultsKey {

inline const QString notifyUpdate = QStringLiteral("notifyUpdate");
inline const QString lastVersionUsedToUpdatePref = QStringLiteral("lastVersionUsedToUpdatePref");
inline const QString StartupActionTag = QStringLiteral("StartupActionTag");
inline const QString StartupSelectedDoc = QStringLiteral("StartupSelectedDoc");
inline const QString tableFontFamily = QStringLiteral("tableFontFamily");
inline const QString tableFontSize = QStringLiteral("tableFontSize");
inline const QString tableFontBold = QStringLiteral("tableFontBold");
inline const QString tableFontItalic = QStringLiteral("tableFontItalic");
inline const QString openingSortBy = QStringLiteral("openingSortBy");
inline const QString autosavingDelay = QStringLiteral("autosavingDelay");                     // seconds
inline const QString automaticSavingInterval = QStringLiteral("automaticSavingInterval");
inline const QString autolocBackgroundEnabled = QStringLiteral("autolocBackgroundEnabled");
inline const QString autolocBackgroundInterval = QStringLiteral("autolocBackgroundInterval"); // seconds
inline const QString disposePasswordIconAfter = QStringLiteral("disposePasswordIconAfter");   // seconds
inline const QString noCharStringDisambiguator = QStringLiteral("noCharStringDisambiguator");
inline const QString tableSortCompare = QStringLiteral("tableSortCompare");
inline const QString notifyHudTimer = QStringLiteral("notifyHudTimer");                       // tenths of a second
inline const QString useHudNotifyForCopy = QStringLiteral("useHudNotifyForCopy");

// Read without registration.
inline const QString StartupSelectedDocBookmark = QStringLiteral("StartupSelectedDocBookmark"); // data
inline const QString lastCheckDateForUpdate = QStringLiteral("lastCheckDateForUpdate");         // date
inline const QString enableDisambiguator = QStringLiteral("enableDisambiguator");               // flag
// The recent documents, newest first: a list of file references (data), as the start-up
// document's.
inline const QString RecentDocumentBookmarks = QStringLiteral("RecentDocumentBookmarks");

} // namespace DefaultsKey

// The 18 registered defaults.
QVariantMap registeredDefaultValues();
