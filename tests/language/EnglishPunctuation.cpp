#include "tests/language/EnglishPunctuation.h"

#include <QRegularExpression>

namespace EnglishPunctuation {

namespace {

struct Range
{
    char32_t first;
    char32_t last;
};

constexpr Range kChineseRanges[] = {
    {0x3000, 0x303F},   // CJK symbols and punctuation: 、。《》「」【】 and the ideographic space
    {0x3400, 0x4DBF},   // ideographs, extension A
    {0x4E00, 0x9FFF},   // unified ideographs
    {0xF900, 0xFAFF},   // compatibility ideographs
    {0xFE10, 0xFE1F},   // vertical forms
    {0xFE30, 0xFE4F},   // compatibility forms
    {0xFF00, 0xFFEF},   // half- and full-width forms: ！？：，（）；～￥
    {0x20000, 0x3134F}, // ideographs beyond the basic plane
};

constexpr char32_t kLeftDouble = 0x201C;
constexpr char32_t kRightDouble = 0x201D;
constexpr char32_t kLeftSingle = 0x2018;
constexpr char32_t kEmDash = 0x2014;
constexpr char32_t kEllipsis = 0x2026;

bool isChinese(char32_t c)
{
    for (const Range &range : kChineseRanges) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

QString describe(const std::u32string &mark)
{
    QString code;
    for (char32_t c : mark) {
        if (!code.isEmpty())
            code += QLatin1Char(' ');
        code += QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    }
    return QStringLiteral("%1 '%2'").arg(code, QString::fromStdU32String(mark));
}

QStringList chineseMarks(const QString &text)
{
    const QList<uint> units = text.toUcs4();
    const std::u32string chars(units.cbegin(), units.cend());
    QStringList found;
    const auto note = [&found](const std::u32string &mark) {
        const QString described = describe(mark);
        if (!found.contains(described))
            found.append(described);
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const char32_t before = i > 0 ? chars[i - 1] : 0;
        const char32_t after = i + 1 < chars.size() ? chars[i + 1] : 0;
        if (isChinese(c))
            note({c});
        else if ((c == kLeftDouble || c == kLeftSingle) && QChar::isLetterOrNumber(before))
            note({c});
        else if (c == kRightDouble && QChar::isLetterOrNumber(after))
            note({c});
        else if ((c == kEmDash || c == kEllipsis) && after == c)
            note({c, c});
    }
    return found;
}

// The text as shown: a line or block break of the markup parts words, any
// other tag joins them, an entity counts as a space; web and mail addresses
// go, their marks need no room.
QString shownWords(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("<(br|/?(p|div|li|tr|td|h[1-6]))\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression addresses(QStringLiteral("\\S*(://|www\\.|@)\\S*"));
    static const QRegularExpression entities(QStringLiteral("&(#x?)?[0-9A-Za-z]+;"));
    QString shown = text;
    shown.replace(breaks, QStringLiteral(" "));
    shown.replace(tags, QString());
    shown.replace(entities, QStringLiteral(" "));
    shown.replace(addresses, QStringLiteral(" "));
    return shown;
}

// A sentence mark before a capitalised word, a question or exclamation mark
// before any word, a comma or semicolon before a letter.
QStringList gluedMarks(const QString &text)
{
    static const QRegularExpression glued(
        QStringLiteral("(\\S*?)(?:([.:])(?=\\p{Lu}\\p{Ll})|([!?])(?=\\p{L})|([,;])(?=\\p{L}))(\\S*)"));
    QStringList found;
    auto it = glued.globalMatch(shownWords(text));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString mark = match.captured(2);
        if (mark.isEmpty())
            mark = match.captured(3);
        if (mark.isEmpty())
            mark = match.captured(4);
        found.append(QStringLiteral("no space after '%1' in \"%2\"").arg(mark, match.captured(0)));
    }
    return found;
}

} // namespace

QStringList problemsIn(const QString &english)
{
    return chineseMarks(english) + gluedMarks(english);
}

bool hasChineseMarks(const QString &text)
{
    return !chineseMarks(text).isEmpty();
}

bool isLanguageName(const QString &text)
{
    return text == QStringLiteral("简体中文");
}

} // namespace EnglishPunctuation
