/*
 * Turns the bytes of a compiled catalogue into a list of messages. read checks the magic prefix
 * and walks the top-level blocks by their big-endian lengths, handing each message block to
 * readMessages, which builds messages field by field until each one's end tag. Both functions
 * append to m_messages and report through fail, which empties that list, so a caller never sees a
 * partial catalogue. read is the entry point, since it resets both members before anything else.
 */
#include "tests/language/QmCatalogue.h"

#include <QtEndian>

namespace {

// The layout QTranslator reads: a magic number, then tagged blocks; the
// message block holds tagged fields, each message closed by an end tag.
const QByteArray kMagic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
constexpr quint8 kMessagesBlock = 0x69;

enum Field : quint8 {
    End = 1,
    Translation = 3,
    Obsolete1 = 5,
    SourceText = 6,
    Context = 7,
    Comment = 8,
};

constexpr quint32 kNullString = 0xffffffffu;

} // namespace

// Clearing here means that any failed read leaves messages() empty, and returning false lets every
// caller write return fail(...).
bool QmCatalogue::fail(const QString &why)
{
    m_messages.clear();
    m_error = why;
    return false;
}

bool QmCatalogue::read(const QByteArray &bytes)
{
    // Resetting both members lets one object read several catalogues in turn.
    m_messages.clear();
    m_error.clear();
    if (!bytes.startsWith(kMagic))
        return fail(QStringLiteral("not a compiled catalogue (magic number)"));
    qsizetype at = kMagic.size();
    bool sawMessages = false;
    while (at < bytes.size()) {
        // A block header is one tag byte and a four-byte big-endian length. With a 16-byte magic
        // and a 19-byte input, at is 16 and only 3 bytes remain, so the read fails here.
        if (bytes.size() - at < 5)
            return fail(QStringLiteral("block header cut short at %1").arg(at));
        const quint8 tag = quint8(bytes.at(at));
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at + 1);
        at += 5;
        // The comparison is made in 64 bits, so a length near 2^32 cannot wrap around. at never
        // exceeds size here, so the difference is never negative.
        if (length > quint64(bytes.size() - at))
            return fail(QStringLiteral("block 0x%1 runs past the end").arg(tag, 2, 16, QLatin1Char('0')));
        // Every message block found is read and appended. Blocks with other tags are stepped over
        // by length without being read.
        if (tag == kMessagesBlock) {
            if (!readMessages(bytes.mid(at, length)))
                return false;
            sawMessages = true;
        }
        at += length;
    }
    if (!sawMessages)
        return fail(QStringLiteral("no message block"));
    return true;
}

bool QmCatalogue::readMessages(const QByteArray &block)
{
    CatalogueMessage message;
    bool hasContext = false;
    bool hasSource = false;
    qsizetype at = 0;
    while (at < block.size()) {
        // The end tag is one byte with no length after it. Every other field has a four-byte
        // length.
        const quint8 field = quint8(block.at(at++));
        if (field == End) {
            // A message must have both context and source text before it can be closed.
            if (!hasContext || !hasSource)
                return fail(QStringLiteral("message ending at %1 has no %2; compiled with -compress?")
                                .arg(at)
                                .arg(hasContext ? QStringLiteral("source text") : QStringLiteral("context")));
            m_messages.append(message);
            message = CatalogueMessage();
            hasContext = hasSource = false;
            continue;
        }
        if (block.size() - at < 4)
            return fail(QStringLiteral("field 0x%1 cut short at %2").arg(field, 2, 16, QLatin1Char('0')).arg(at));
        const quint32 length = qFromBigEndian<quint32>(block.constData() + at);
        at += 4;
        // The four bytes already consumed are all that this field takes. No further payload is
        // skipped.
        if (field == Obsolete1)
            continue;
        if (field != Translation && field != SourceText && field != Context && field != Comment)
            return fail(QStringLiteral("unknown field 0x%1 at %2").arg(field, 2, 16, QLatin1Char('0')).arg(at - 5));
        // The null-length marker still takes a slot, as a null QString, so the positions of later
        // forms stay in order.
        if (field == Translation && length == kNullString) {
            message.translations.append(QString());
            continue;
        }
        // Translations are UTF-16, so their byte length must be even: a length of 6 gives 3 code
        // units.
        if (length > quint64(block.size() - at) || (field == Translation && length % 2 != 0))
            return fail(
                QStringLiteral("field 0x%1 at %2 has a bad length").arg(field, 2, 16, QLatin1Char('0')).arg(at - 5));
        const QByteArray data = block.mid(at, length);
        at += length;
        switch (field) {
        case Translation: {
            QString text(data.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < text.size(); ++i)
                text[i] = QChar(qFromBigEndian<quint16>(data.constData() + 2 * i));
            message.translations.append(text);
            break;
        }
        case SourceText:
            // Source, context and comment are stored as UTF-8, unlike translations.
            message.source = QString::fromUtf8(data);
            hasSource = true;
            break;
        case Context:
            message.context = QString::fromUtf8(data);
            hasContext = true;
            break;
        case Comment:
            message.comment = QString::fromUtf8(data);
            break;
        }
    }
    // Fields left over after the last end tag mean the block was cut off inside a message.
    if (hasContext || hasSource || !message.translations.isEmpty())
        return fail(QStringLiteral("last message has no end"));
    return true;
}
