#pragma once

#include <QString>
#include <QStringList>

// One message of a translation catalogue: its key and what it shows. A
// message with plural forms has one translation per form.
struct CatalogueMessage
{
    QString context;
    QString source;
    QString comment;
    QStringList translations;
    // Read from a translation source (.ts) only.
    bool numerus = false;
    bool unfinished = false;
    // Left out of a compiled catalogue: no longer in the code.
    bool obsolete = false;
};
