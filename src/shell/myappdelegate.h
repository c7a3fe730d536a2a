#pragma once

// The application's delegate: registers the user defaults, keeps the state of the
// password generator window and of the status-bar password item, builds the list of
// font families for the preferences, and opens "kymo" files as start-up documents.
//
// It owns the automatic lock (AutoLockTimer, following Qt's application state from its
// construction; when it fires, every open MyDocument of the shared document controller is
// sent lockAutomatically) and the pushed password's status item (PasswordStatusItem). The
// documents reach it through the hooks of documentHooks(), installed by the program.

#include "document/window/mydocument.h"
#include "platform/services/status_item.h"
#include "shell/qxappdelegatebase.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

class AutoLockTimer;
class PasswordStatusItem;

class QWidget;
class QXQualityView;
class UserDefaults;

class MyAppDelegate : public QXAppDelegateBase {
    Q_OBJECT
public:
    // `statusItem`: the item that shows a pushed password (the desktop's when null).
    explicit MyAppDelegate(QObject* parent = nullptr, std::unique_ptr<StatusItem> statusItem = nullptr);
    ~MyAppDelegate() override;

    // Registers the defaults (as the registered values and as the preferences' initial
    // values) and configures the update checker. Done by the constructor; safe to repeat.
    static void initialize(UserDefaults* defaults);

    QStringList allowedStartupDocExtensions() const override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool validateUserInterfaceItem(UserInterfaceItem& item) override;

    // One {"font": family} map per installed font family, in plain (case-sensitive,
    // code-unit) order of the names.
    QVariantList fontFamilyArray() const { return m_fontFamilyArray; }
    void buildUpFontMenuAndBindProgrammatically();
    static QVariantList fontFamilyEntries(QStringList families);

    QWidget* passwordMakerWindow() const { return m_passwordMakerWindow.data(); }
    void setPasswordMakerWindow(QWidget* window);
    void showPasswordMaker();

    // Password generator state. The length is kept as the user typed it; generating
    // clamps it to 5..42 without writing it back.
    int pwLength4PasswordMaker() const { return m_pwLength4PasswordMaker; }
    void setPwLength4PasswordMaker(int length) { m_pwLength4PasswordMaker = length; }
    int pwTypeTag4PasswordMaker() const { return m_pwTypeTag4PasswordMaker; }
    void setPwTypeTag4PasswordMaker(int tag) { m_pwTypeTag4PasswordMaker = tag; }
    bool pwIsVisible4PasswordMaker() const { return m_pwIsVisible4PasswordMaker; }
    void setPwIsVisible4PasswordMaker(bool visible) { m_pwIsVisible4PasswordMaker = visible; }
    QString password4PasswordMaker() const { return m_password4PasswordMaker; }
    // The rating of the last password, "4/10".
    QString passQualityLevel() const { return m_passQualityLevel; }
    void setPwQualityView(QXQualityView* view);

    // A new password of the chosen type and length, its rating shown in the window.
    void calcNewPasswordInPasswordMaker();
    // Stars to a quality of 1 to 10.
    static int CalcQualityValue(int stars);
    // Puts the default look-alike characters "0O1lI" back.
    void useDefaulltCharsForDisambiguator();

    // The documents' ways to the application delegate of the moment: the start-up action,
    // the release string, the pushed password, the application's active state.
    static MyDocument::ApplicationHooks documentHooks();

    // The status item where the password a document pushed waits.
    PasswordStatusItem* passwordStatusItem() const { return m_passwordStatusItem; }
    bool pullMenuIsOn() const;
    QIcon pwMenuIcon() const;

    // The automatic lock; its action sends lockAutomatically to every open document.
    AutoLockTimer* autoLockTimer() const { return m_autoLockTimer; }
    void AutomaticLockAllOpenedDocuments();

signals:
    void fontFamilyArrayChanged();
    // A new password (and rating) for the generator window's fields.
    void passwordMakerChanged();

private:
    QVariantList m_fontFamilyArray;
    QPointer<QWidget> m_passwordMakerWindow;
    int m_pwLength4PasswordMaker = 12;
    int m_pwTypeTag4PasswordMaker = 40;
    bool m_pwIsVisible4PasswordMaker = false;
    QString m_password4PasswordMaker;
    QString m_passQualityLevel;
    QPointer<QXQualityView> m_pwQualityView;
    PasswordStatusItem* m_passwordStatusItem = nullptr;
    AutoLockTimer* m_autoLockTimer = nullptr;
    QList<QPointer<QWidget>> m_mainInterfaceWindows; // made by this delegate, deleted with it

    void registerValueTransformers();
    static void configureUpdateChecker();
};
