/*
 * Parses a translation source with QXmlStreamReader. read walks TS, then context, then message
 * elements, keeping each context's name, and readMessage and readTranslation fill one
 * CatalogueMessage per message. Elements the code does not know are skipped whole. Any XML error,
 * or a missing TS root, empties the list and sets m_error with the line number.
 */
#include "tests/language/TsCatalogue.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

void readTranslation(QXmlStreamReader &xml, CatalogueMessage &message)
{
    // An absent or other type attribute clears both flags. The values vanished and obsolete both
    // count as obsolete.
    const QStringView type = xml.attributes().value(QLatin1String("type"));
    message.unfinished = type == QLatin1String("unfinished");
    message.obsolete = type == QLatin1String("vanished") || type == QLatin1String("obsolete");
    // numerus was set by readMessage from the attribute before this is called. A singular
    // translation is one string, with the text of child elements included.
    if (!message.numerus) {
        message.translations = {xml.readElementText(QXmlStreamReader::IncludeChildElements)};
        return;
    }
    // Each numerusform adds one form, in document order.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("numerusform"))
            message.translations.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else
            xml.skipCurrentElement();
    }
}

CatalogueMessage readMessage(QXmlStreamReader &xml, const QString &context)
{
    CatalogueMessage message;
    message.context = context;
    // This is read first because readTranslation depends on it.
    message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source"))
            message.source = xml.readElementText();
        else if (xml.name() == QLatin1String("comment"))
            message.comment = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            readTranslation(xml, message);
        else
            xml.skipCurrentElement();
    }
    return message;
}

} // namespace

bool TsCatalogue::read(const QString &path)
{
    m_messages.clear();
    m_language.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    if (xml.readNextStartElement() && xml.name() == QLatin1String("TS")) {
        m_language = xml.attributes().value(QLatin1String("language")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("context")) {
                xml.skipCurrentElement();
                continue;
            }
            // A message that comes before its context's name element gets an empty context.
            QString context;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("name"))
                    context = xml.readElementText();
                else if (xml.name() == QLatin1String("message"))
                    m_messages.append(readMessage(xml, context));
                else
                    xml.skipCurrentElement();
            }
        }
    } else if (!xml.hasError()) {
        // Raising an error sends a file with a different root element down the same error path as
        // malformed XML.
        xml.raiseError(QStringLiteral("no TS element"));
    }
    if (xml.hasError()) {
        m_error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        // Messages read before the error are dropped.
        m_messages.clear();
        return false;
    }
    return true;
}
