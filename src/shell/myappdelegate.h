#pragma once

// The application's delegate: registers the user defaults, keeps the state of the
// password generator window and of the status-bar password item, builds the list of
// font families for the preferences, and opens "kymo" files as start-up documents.

#include "shell/qxappdelegatebase.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariantList>

class QWidget;
class UserDefaults;

class MyAppDelegate : public QXAppDelegateBase {
    Q_OBJECT
public:
    explicit MyAppDelegate(QObject* parent = nullptr);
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

    // Password generator state.
    int pwLength4PasswordMaker() const { return m_pwLength4PasswordMaker; }
    int pwTypeTag4PasswordMaker() const { return m_pwTypeTag4PasswordMaker; }
    bool pwIsVisible4PasswordMaker() const { return m_pwIsVisible4PasswordMaker; }
    QString password4PasswordMaker() const { return m_password4PasswordMaker; }

    // Status item state.
    bool pullMenuIsOn() const { return m_pullMenuIsOn; }
    QIcon pwMenuIcon() const { return m_pwMenuIcon; }

signals:
    void fontFamilyArrayChanged();

private:
    QVariantList m_fontFamilyArray;
    QPointer<QWidget> m_passwordMakerWindow;
    int m_pwLength4PasswordMaker = 12;
    int m_pwTypeTag4PasswordMaker = 40;
    bool m_pwIsVisible4PasswordMaker = false;
    QString m_password4PasswordMaker;
    bool m_pullMenuIsOn = false;
    QIcon m_pwMenuIcon;
    QList<QPointer<QWidget>> m_mainInterfaceWindows; // made by this delegate, deleted with it

    void registerValueTransformers();
    static void configureUpdateChecker();
};
