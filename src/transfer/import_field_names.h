#pragma once

// ImportFieldNames: the names that other password managers' CSV exports give their columns
// in the header line (KeePassXC, KeePass, Bitwarden, LastPass, 1Password, browsers), and the
// record key each one holds here: "Title" is a record's name, "Username" and "Login" its
// user ID, "Group" and "Folder" its category, "Website" its URL, "Notes" its note.
//
// Names are compared in any letter case, with surrounding spaces and the separators
// space, "-" and "_" inside them ignored ("E-mail", "email" and "E_Mail" are one name;
// "login_username" and "Login Username" too). A name the table does not hold gives an empty
// key. Nothing here fails.

#include <QString>

class ImportFieldNames {
public:
    ImportFieldNames() = delete;

    // The record key (RecordKey) of a column titled `headerName`, or "" when none is known.
    static QString recordKeyFor(const QString& headerName);
};
