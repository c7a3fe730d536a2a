#include "shell/main_menu.h"

#include "platform/ui/commands.h"

#include <QKeySequence>

namespace {

struct Item {
    const char* action;
    const char* title;
    QKeySequence shortcut;
    bool checkable = false;
};

MenuEntry cmd(const char* action)
{
    return MenuEntry::command(QString::fromLatin1(action));
}

} // namespace

void installMainMenu(CommandRegistry& registry)
{
    const Item items[] = {
        // Application
        {"openPreferences", "Preferences\u2026", QKeySequence::Preferences},
        {"checkForLastReleaseAvailable", "Software Update\u2026", {}},
        {"showPasswordMaker", "Password Generator", QKeySequence(QStringLiteral("Ctrl+Shift+G"))},
        {"terminate", "Quit Keymora", QKeySequence::Quit},
        // File
        {"newDocument", "New", QKeySequence::New},
        {"openDocument", "Open\u2026", QKeySequence::Open},
        {"performClose", "Close", QKeySequence::Close},
        {"saveDocument", "Save", QKeySequence::Save},
        {"saveDocumentAs", "Save As\u2026", QKeySequence::SaveAs},
        {"revertDocumentToSaved", "Revert to Saved", {}},
        {"lockDocument", "Lock Document", QKeySequence(QStringLiteral("Ctrl+L"))},
        {"documentPassword", "Change Master Password\u2026", {}},
        {"importFromTextFile", "Import from Text File\u2026", {}},
        {"exportToTextFile", "Export to Text File\u2026", {}},
        {"runPageLayout", "Page Setup\u2026", {}},
        {"printDocument", "Print\u2026", QKeySequence::Print},
        // Edit
        {"undo", "Undo", QKeySequence::Undo},
        {"redo", "Redo", QKeySequence::Redo},
        {"cut", "Cut", QKeySequence::Cut},
        {"copy", "Copy", QKeySequence::Copy},
        {"paste", "Paste", QKeySequence::Paste},
        {"selectAll", "Select All", QKeySequence::SelectAll},
        {"makeToolbarSearchFieldFirstResponder", "Find", QKeySequence::Find},
        // Record
        {"addRow", "New Record", QKeySequence(QStringLiteral("Ctrl+Shift+N"))},
        {"duplicateRow", "Duplicate Record", QKeySequence(QStringLiteral("Ctrl+D"))},
        {"deleteRow", "Delete Record", {}},
        {"copyName", "Copy Name", {}},
        {"copyUrl", "Copy URL", {}},
        {"copyAccount", "Copy Account", {}},
        {"copyUserID", "Copy User ID", QKeySequence(QStringLiteral("Ctrl+Shift+U"))},
        {"copyPassword", "Copy Password", QKeySequence(QStringLiteral("Ctrl+Shift+C"))},
        {"copyPin", "Copy PIN", {}},
        {"copySecurity", "Copy Security", {}},
        {"copyEmail", "Copy Email", {}},
        {"copyNote", "Copy Note", {}},
        {"copyCategory", "Copy Category", {}},
        {"openUrl", "Open URL", QKeySequence(QStringLiteral("Ctrl+U"))},
        {"pushAndPull", "Push User ID and Pull Password", QKeySequence(QStringLiteral("Ctrl+Shift+P"))},
        {"editCategoriesSheet", "Edit Categories\u2026", {}},
        {"emailListSheet", "Email List\u2026", {}},
        {"phoneListSheet", "Phone List\u2026", {}},
        // View
        {"showPasswordsInTable", "Show Passwords in Table", {}, true},
        {"editContentToggle", "Edit Record Content", QKeySequence(QStringLiteral("Ctrl+E")), true},
        {"toggleCollapseExpandMainView", "Show or Hide Record Details", {}},
        {"switchColumnVisibilityCategory", "Category", {}, true},
        {"switchColumnVisibilityUrl", "Url", {}, true},
        {"switchColumnVisibilityAccount", "Account", {}, true},
        {"switchColumnVisibilityUserID", "User ID", {}, true},
        {"switchColumnVisibilityPassword", "Password", {}, true},
        {"switchColumnVisibilityPin", "Pin", {}, true},
        {"switchColumnVisibilitySecurity", "Security", {}, true},
        {"switchColumnVisibilityEmail", "Email", {}, true},
        {"switchColumnVisibilityCreatedDate", "Created", {}, true},
        {"switchColumnVisibilityModifiedDate", "Modified", {}, true},
        {"switchColumnVisibilityUsageCount", "Usage Count", {}, true},
        {"setColumnVisibilityCompact", "Compact", {}},
        {"setColumnVisibilityCompactPlusCMA", "Compact with Dates and Usage", {}},
        {"setColumnVisibilityAll", "All Columns", {}},
        {"setColumnVisibilityAllMinusCMA", "All Columns without Dates and Usage", {}},
        {"setCurrentToCustomTableSettings", "Custom Columns", {}},
        {"defineCustomTableSettingsToCurrent", "Keep Current Columns as Custom", {}},
        // Help
        {"openUserGuide", "Keymora User Guide", QKeySequence::HelpContents},
        {"visitUs", "Keymora Web Site", {}},
        {"visitAppUrl", "Keymora Product Page", {}},
        {"visitTwitter", "Orvane on Twitter", {}},
        {"emailUs", "Email Support\u2026", {}},
    };
    for (const Item& item : items)
        registry.registerCommand({QString::fromLatin1(item.action), QString::fromUtf8(item.title), item.shortcut,
                                  item.checkable});

    registry.mainMenu() = {
        MenuEntry::submenu(QStringLiteral("Keymora"),
                           {cmd("openPreferences"), MenuEntry::separator(), cmd("terminate")}),
        MenuEntry::submenu(QStringLiteral("File"),
                           {cmd("newDocument"), cmd("openDocument"), MenuEntry::separator(), cmd("performClose"),
                            cmd("saveDocument"), cmd("saveDocumentAs"), cmd("revertDocumentToSaved"),
                            MenuEntry::separator(), cmd("lockDocument"), cmd("documentPassword"),
                            MenuEntry::separator(), cmd("importFromTextFile"), cmd("exportToTextFile"),
                            MenuEntry::separator(), cmd("runPageLayout"), cmd("printDocument")}),
        MenuEntry::submenu(QStringLiteral("Edit"),
                           {cmd("undo"), cmd("redo"), MenuEntry::separator(), cmd("cut"), cmd("copy"), cmd("paste"),
                            cmd("selectAll"), MenuEntry::separator(), cmd("makeToolbarSearchFieldFirstResponder")}),
        MenuEntry::submenu(QStringLiteral("Record"),
                           {cmd("addRow"), cmd("duplicateRow"), cmd("deleteRow"), MenuEntry::separator(),
                            cmd("copyName"), cmd("copyUrl"), cmd("copyAccount"), cmd("copyUserID"),
                            cmd("copyPassword"), cmd("copyPin"), cmd("copySecurity"), cmd("copyEmail"),
                            cmd("copyNote"), cmd("copyCategory"), MenuEntry::separator(), cmd("openUrl"),
                            cmd("pushAndPull"), MenuEntry::separator(), cmd("editCategoriesSheet"),
                            cmd("emailListSheet"), cmd("phoneListSheet")}),
        MenuEntry::submenu(
            QStringLiteral("View"),
            {cmd("showPasswordsInTable"), cmd("editContentToggle"), cmd("toggleCollapseExpandMainView"),
             MenuEntry::separator(),
             MenuEntry::submenu(QStringLiteral("Columns"),
                                {cmd("switchColumnVisibilityCategory"), cmd("switchColumnVisibilityUrl"),
                                 cmd("switchColumnVisibilityAccount"), cmd("switchColumnVisibilityUserID"),
                                 cmd("switchColumnVisibilityPassword"), cmd("switchColumnVisibilityPin"),
                                 cmd("switchColumnVisibilitySecurity"), cmd("switchColumnVisibilityEmail"),
                                 cmd("switchColumnVisibilityCreatedDate"), cmd("switchColumnVisibilityModifiedDate"),
                                 cmd("switchColumnVisibilityUsageCount")}),
             MenuEntry::submenu(QStringLiteral("Column Presets"),
                                {cmd("setColumnVisibilityCompact"), cmd("setColumnVisibilityCompactPlusCMA"),
                                 cmd("setColumnVisibilityAll"), cmd("setColumnVisibilityAllMinusCMA"),
                                 MenuEntry::separator(), cmd("setCurrentToCustomTableSettings"),
                                 cmd("defineCustomTableSettingsToCurrent")})}),
        MenuEntry::submenu(QStringLiteral("Window"), {cmd("showPasswordMaker")}),
        MenuEntry::submenu(QStringLiteral("Help"), {cmd("openUserGuide"), MenuEntry::separator(), cmd("visitUs"), cmd("visitAppUrl"),
                                                      cmd("visitTwitter"), cmd("emailUs")}),
    };
}
