#pragma once

#include "tests/language/CatalogueMessage.h"

#include <QList>
#include <QString>

// Reads a translation source (.ts): every message the code was found to
// show, with its translation as written, empty ones included.
class TsCatalogue
{
public:
    // False, with error() set, when the file cannot be read or parsed.
    bool read(const QString &path);

    QString error() const { return m_error; }
    QString language() const { return m_language; }
    const QList<CatalogueMessage> &messages() const { return m_messages; }

private:
    QList<CatalogueMessage> m_messages;
    QString m_language;
    QString m_error;
};
