#pragma once

#include "tests/language/CatalogueMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the messages back out of a compiled catalogue (.qm), the file the
// program loads, so that a check sees exactly what ships after lrelease has
// merged the sources, dropped empty and vanished texts and settled duplicates.
class QmCatalogue
{
public:
    // False, with error() set, for anything but a catalogue that keeps its
    // contexts and source texts (what lrelease writes without -compress).
    bool read(const QByteArray &bytes);

    QString error() const { return m_error; }
    const QList<CatalogueMessage> &messages() const { return m_messages; }

private:
    bool readMessages(const QByteArray &block);
    bool fail(const QString &why);

    QList<CatalogueMessage> m_messages;
    QString m_error;
};
