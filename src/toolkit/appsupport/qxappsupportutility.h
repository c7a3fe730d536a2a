#pragma once

// Release numbers and their strings, the alerts for files written by a newer release,
// and the links to the maker's web site.
//
// A release number carries its parts in decimal: the last four digits are two of minor
// release and two of patch level, the digits before them the major release, so 40302 is
// release 4.3.2.

#include <QString>
#include <QUrl>

class QObject;

// This release of the program.
inline constexpr qint64 kApplicationReleaseNumber = 40302;

// The maker (Orvane) and its home page, where the latest release can be downloaded.
inline constexpr char kMakerName[] = "Orvane";
inline constexpr char kMakerHomePageAddress[] = "https://www.orvane.com/";

class QXAppSupportUtility {
public:
    QXAppSupportUtility() = delete;

    // The release string of a release number: 40302 -> "4.3.2", 40300 -> "4.3",
    // 4302 -> "4.3.02"; numbers of fewer than four characters give "". A negative
    // number keeps its minus sign at the front of the major part.
    static QString calcReleaseString(qint64 n);

    // The alert for a document written by a newer release. True when the user chose to
    // download the latest release (the maker's home page has then been opened).
    static bool sayFilecreatedWithANewerVersion(QObject* sender = nullptr);
    // The same alert for the program's own data files.
    static bool dataIn_ApplicationSupportFolder_CreatedWithANewerVersion(QObject* sender = nullptr);

    // Open the maker's home page in the user's browser; a page that cannot be opened
    // is not reported. The sender is not used.
    static void visitUs(QObject* sender = nullptr);
    static void visitMaker(QObject* sender = nullptr);

    static QUrl makerHomePage();
};
