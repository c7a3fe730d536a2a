#pragma once

// User defaults in a temporary folder, installed as UserDefaults::standard() for the
// lifetime of the object (the previous ones are put back afterwards). Tests never read
// or write the user's own settings.

#include "platform/defaults/user_defaults.h"

#include <QTemporaryDir>

#include <memory>

class TemporaryUserDefaults {
public:
    TemporaryUserDefaults()
        : m_defaults(std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("test.ini")))),
          m_previous(UserDefaults::setStandard(m_defaults.get()))
    {
    }
    ~TemporaryUserDefaults() { UserDefaults::setStandard(m_previous); }

    TemporaryUserDefaults(const TemporaryUserDefaults&) = delete;
    TemporaryUserDefaults& operator=(const TemporaryUserDefaults&) = delete;

    UserDefaults* operator->() const { return m_defaults.get(); }
    UserDefaults* get() const { return m_defaults.get(); }
    QString path() const { return m_defaults->path(); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    UserDefaults* m_previous = nullptr;
};
