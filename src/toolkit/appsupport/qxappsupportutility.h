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
// The product's page on the maker's trade-name site, the maker's support page, its page on
// Twitter and its support mailbox. Every page is reached over https.
inline constexpr char kAppPageAddress[] = "https://www.halvorn.com/osx/keymora";
inline constexpr char kMakerSupportPageAddress[] = "https://www.orvane.com/support/";
inline constexpr char kMakerTwitterAddress[] = "https://twitter.com/orvane";
inline constexpr char kSupportMailAddress[] = "mailto:support@orvane.com";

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
    // The product's page, the support page and the maker's Twitter page, likewise.
    static void visitAppUrl(QObject* sender = nullptr);
    static void visitMakerMajorUpgrade(QObject* sender = nullptr);
    static void visitTwitter(QObject* sender = nullptr);

    // A new message to the support mailbox in the user's mail client, its subject naming
    // the program, its release and the operating system.
    static void emailUs(QObject* sender = nullptr);
    static void emailMaker(QObject* sender = nullptr);
    // The "mailto:" address emailUs opens, for an operating system named `system`: the
    // subject is percent-encoded so that nothing in it (blanks, "&", "=", "+", ";", "#")
    // can end it or add header fields.
    static QUrl supportEmailUrl(const QString& system);

    static QUrl makerHomePage();
};
