#include "document/model/document_content.h"

#include "platform/crypto/secure_bytes.h"

DocumentContent::DocumentContent(QObject* parent)
    : QObject(parent), m_records(Array::create()), m_categories(Array::create()), m_emails(Array::create())
{
}

DocumentContent::~DocumentContent()
{
    crypto::secureWipe(m_password);
}

void DocumentContent::replace(ArrayPtr records, ArrayPtr categories)
{
    m_records = records ? std::move(records) : Array::create();
    m_categories = categories ? std::move(categories) : Array::create();
    emit contentReplaced();
}

void DocumentContent::setEmails(ArrayPtr entries)
{
    m_emails = entries ? std::move(entries) : Array::create();
}

void DocumentContent::setPassword(const QString& password)
{
    crypto::secureWipe(m_password);
    m_password = password;
}

void DocumentContent::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit lockChanged(locked);
}

void DocumentContent::drop()
{
    m_emails = Array::create();
    m_creationDate.reset();
    crypto::secureWipe(m_password);
    m_password.clear();
    replace(nullptr, nullptr);
}
