// The English catalogue the program loads shows no Chinese: no ideograph, no
// CJK or full-width punctuation, no Chinese-style quotes, no sentence glued
// to the next where a full-width mark gave way to an ASCII one, and no
// Chinese source text left without its English translation. The checks run
// on the compiled catalogue itself, and prove on a compiled fixture that
// they catch each kind of fault.
#include "tests/language/EnglishPunctuation.h"
#include "tests/language/QmCatalogue.h"
#include "tests/language/TsCatalogue.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTest>
#include <QTranslator>

namespace {

// This string-literal macro is the source tree root. Relative paths are resolved against it, and
// printed paths are made relative to it.
const QString kSourceDir = QStringLiteral(VELKORA_SOURCE_DIR);

// The list is split on '|' and empty parts are dropped, so "a.ts||b.ts|" yields two paths.
QStringList sourcePaths(const char *joined)
{
    QStringList paths;
    for (const QString &path : QString::fromUtf8(joined).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        paths.append(QDir(kSourceDir).filePath(path));
    return paths;
}

QString key(const CatalogueMessage &message)
{
    // The NUL separators keep ("ab","c") and ("a","bc") as different keys.
    return message.context + QChar(0) + message.source + QChar(0) + message.comment;
}

QString where(const QString &file, const CatalogueMessage &message)
{
    // The path is made relative to the source tree, so expected findings do not depend on where
    // the tree lives.
    QString text = QStringLiteral("%1: context \"%2\", source \"%3\"")
                       .arg(QDir(kSourceDir).relativeFilePath(file), message.context, message.source);
    if (!message.comment.isEmpty())
        text += QStringLiteral(" (%1)").arg(message.comment);
    return text;
}

// The translation sources, read once per check; a file that cannot be read
// is itself a finding.
struct Sources
{
    // Each catalogue is paired with the path it was read from, so that findings can name the file.
    QList<QPair<QString, TsCatalogue>> catalogues;
    QStringList problems;
};

// A file that fails to read becomes a problem line and does not stop the others.
Sources readSources(const QStringList &paths)
{
    Sources sources;
    for (const QString &path : paths) {
        TsCatalogue catalogue;
        if (catalogue.read(path))
            sources.catalogues.append({path, catalogue});
        else
            sources.problems.append(QStringLiteral("%1: %2").arg(path, catalogue.error()));
    }
    return sources;
}

// One line per text of the compiled catalogue with a punctuation problem,
// named by the English source file it came from.
QStringList punctuationProblems(const QString &qmPath, const QStringList &tsPaths)
{
    QFile file(qmPath);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("%1: %2").arg(qmPath, file.errorString())};
    QmCatalogue compiled;
    if (!compiled.read(file.readAll()))
        return {QStringLiteral("%1: %2").arg(qmPath, compiled.error())};
    if (compiled.messages().isEmpty())
        return {QStringLiteral("%1: no messages").arg(qmPath)};

    // lrelease keeps a disambiguating comment only where two messages need it,
    // as QTranslator falls back to the one without.
    const Sources sources = readSources(tsPaths);
    // Each English message is filed under its full key and under its key without the comment. The
    // full key overwrites; the uncommented key keeps the first message that claimed it. With
    // comments "a" then "b" on the same context and source, the bare key points to "a".
    QHash<QString, QPair<QString, CatalogueMessage>> origins;
    for (const auto &[path, catalogue] : sources.catalogues) {
        // Only English sources name origins, so a Chinese file never shows as the source of an
        // English text.
        if (!catalogue.language().startsWith(QLatin1String("en")))
            continue;
        for (const CatalogueMessage &message : catalogue.messages()) {
            origins.insert(key(message), {path, message});
            CatalogueMessage uncommented = message;
            uncommented.comment.clear();
            if (!origins.contains(key(uncommented)))
                origins.insert(key(uncommented), {path, message});
        }
    }
    QStringList findings = sources.problems;
    for (const CatalogueMessage &message : compiled.messages()) {
        const auto [origin, described] =
            origins.value(key(message), {QFileInfo(qmPath).fileName(), message});
        for (const QString &translation : message.translations) {
            // A text is exempt only when it is a language name and also identical to its source.
            if (EnglishPunctuation::isLanguageName(translation) && translation == message.source)
                continue;
            const QStringList problems = EnglishPunctuation::problemsIn(translation);
            if (!problems.isEmpty())
                findings.append(QStringLiteral("%1: %2 in \"%3\"")
                                    .arg(where(origin, described), problems.join(QLatin1String(", ")), translation));
        }
    }
    // The compiled order is a hash order: by file and context reads better.
    findings.sort();
    return findings;
}

// One line per message of any translation source, in either language, whose
// Chinese source text the compiled English catalogue does not translate: the
// program would show the Chinese.
QStringList untranslated(const QString &qmPath, const QStringList &tsPaths)
{
    // Lookups go through QTranslator itself, so they match what the program would find.
    QTranslator english;
    if (!english.load(qmPath))
        return {QStringLiteral("%1: does not load").arg(qmPath)};
    const Sources sources = readSources(tsPaths);
    QStringList findings = sources.problems;
    QSet<QString> seen;
    for (const auto &[path, catalogue] : sources.catalogues) {
        for (const CatalogueMessage &message : catalogue.messages()) {
            // Obsolete messages and sources without Chinese marks are skipped. The seen set
            // reports a message found in several sources once, under the first path in list order.
            if (message.obsolete || !EnglishPunctuation::hasChineseMarks(message.source) || seen.contains(key(message)))
                continue;
            seen.insert(key(message));
            const QString shown = english.translate(message.context.toUtf8().constData(),
                                                    message.source.toUtf8().constData(),
                                                    message.comment.toUtf8().constData(), message.numerus ? 1 : -1);
            if (shown.isEmpty())
                findings.append(QStringLiteral("%1: no English translation").arg(where(path, message)));
        }
    }
    return findings;
}

// QtTest cuts a long failure message: every finding goes out whole as a
// warning of its own, and the failure counts them.
QString summary(const QStringList &findings)
{
    // noquote prints each finding as written, without added quotes or escapes.
    for (const QString &finding : findings)
        qWarning().noquote() << finding;
    return QStringLiteral("%1 text(s), each in a warning above").arg(findings.size());
}

QString fixture(const QString &name)
{
    // The name is joined to the fixture directory under the source root.
    return QDir(kSourceDir).filePath(QStringLiteral("tests/language/fixtures/") + name);
}

} // namespace

class TestEnglishCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void checksCatchEachFaultInACompiledCatalogue();
    void readerRefusesWhatIsNoCatalogue_data();
    void readerRefusesWhatIsNoCatalogue();
    void shippedCatalogueHasCleanPunctuation();
    void shippedCatalogueTranslatesEveryChineseText();
};

// Expected problems are listed in order of first appearance. A repeated mark is reported once, and
// a doubled dash or ellipsis is reported as one pair.
void TestEnglishCatalogue::problems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("title brackets") << "agree to the《Privacy Policy》"
                                    << QStringList{"U+300A '《'", "U+300B '》'"};
    QTest::newRow("corner and lenticular brackets") << "「OK」【New】"
                                                    << QStringList{"U+300C '「'", "U+300D '」'", "U+3010 '【'",
                                                                   "U+3011 '】'"};
    QTest::newRow("enumeration comma and full stop") << "a、b。" << QStringList{"U+3001 '、'", "U+3002 '。'"};
    QTest::newRow("ideographic space") << "No account?\u3000Register" << QStringList{"U+3000 '\u3000'"};
    QTest::newRow("full-width ! ? : , ( ) ;") << "Stop！Why？Name：a，（b）；"
                                               << QStringList{"U+FF01 '！'", "U+FF1F '？'", "U+FF1A '：'",
                                                              "U+FF0C '，'", "U+FF08 '（'", "U+FF09 '）'",
                                                              "U+FF1B '；'"};
    QTest::newRow("full-width yen") << "￥30" << QStringList{"U+FFE5 '￥'"};
    QTest::newRow("ideograph") << "Save 预设" << QStringList{"U+9884 '预'", "U+8BBE '设'"};
    QTest::newRow("ideograph beyond the basic plane") << "a\U00020000b" << QStringList{"U+20000 '\U00020000'"};
    QTest::newRow("quotes glued to the words around") << "the“OK”button"
                                                      << QStringList{"U+201C '“'", "U+201D '”'"};
    QTest::newRow("single quote glued to the word before") << "press‘OK’" << QStringList{"U+2018 '‘'"};
    QTest::newRow("doubled dash") << "Wait——what" << QStringList{"U+2014 U+2014 '——'"};
    QTest::newRow("doubled ellipsis") << "Loading……" << QStringList{"U+2026 U+2026 '……'"};
    QTest::newRow("each mark once") << "《a》《b》" << QStringList{"U+300A '《'", "U+300B '》'"};
    // A glued finding quotes the whole run between spaces, here with its colon included.
    QTest::newRow("sentence glued to the next") << "to re-pair.Note: update"
                                                << QStringList{"no space after '.' in \"re-pair.Note:\""};
    QTest::newRow("question glued to a link") << "No account?<a href=' '>Register now</a>"
                                              << QStringList{"no space after '?' in \"account?Register\""};
    // Two glued marks in one run give one finding, named by the first mark.
    QTest::newRow("comma and semicolon glued") << "cut,boost;gain"
                                               << QStringList{"no space after ',' in \"cut,boost;gain\""};
    QTest::newRow("full-width and glued marks together") << "Done！Saved.Restart"
                                                         << QStringList{"U+FF01 '！'",
                                                                        "no space after '.' in \"Done！Saved.Restart\""};

    // Rows that expect an empty list are the near misses that the rules must let through.
    QTest::newRow("ASCII punctuation") << "No account? Register now: 6-16 chars, (a); \"OK\"!" << QStringList();
    QTest::newRow("curly quotes around words") << "Click “OK” or ‘Cancel’." << QStringList();
    QTest::newRow("curly quotes at the ends") << "“Quoted.”" << QStringList();
    QTest::newRow("curly quotes in brackets") << "(“OK”)" << QStringList();
    QTest::newRow("apostrophe") << "Don’t unplug; it’s writing" << QStringList();
    QTest::newRow("single dash and ellipsis") << "Loading… boost or cut—wide; 6–16" << QStringList();
    QTest::newRow("accents and symbols") << "Café · 5 °C · ±3 dB · ×2 · ©" << QStringList();
    QTest::newRow("versions, files, times, numbers") << "v1.1.7 preset.json 12:30 Q:1.0 %1.%2 1,000 e.g. Ver. 2"
                                                     << QStringList();
    QTest::newRow("web and mail addresses") << "https://velkora.example/privacy?lang=en, www.velkora.example/a?b "
                                               "or help@velkora.example"
                                            << QStringList();
    QTest::newRow("markup between sentences") << "First.<br>Second.<p>Third</p>&nbsp;Fourth;&nbsp;fifth"
                                              << QStringList();
    QTest::newRow("link after a spaced mark") << "No account? <a href=' '>Register now</a>" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
}

void TestEnglishCatalogue::problems()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(EnglishPunctuation::problemsIn(text), expected);
}

// The fixture holds one text of each kind the checks must catch, and the
// nearest ones they must let through (a language's own name, typographic
// quotes, an untranslated text that is no Chinese, a vanished one).
void TestEnglishCatalogue::checksCatchEachFaultInACompiledCatalogue()
{
    const QString qm = QStringLiteral(VELKORA_FIXTURE_QM);
    const QStringList ts{fixture(QStringLiteral("checker_en.ts")), fixture(QStringLiteral("checker_zh.ts"))};
    // These are relative paths, as where() prints them.
    const QString en = QStringLiteral("tests/language/fixtures/checker_en.ts");
    const QString zh = QStringLiteral("tests/language/fixtures/checker_zh.ts");

    QStringList problems{
        en + ": context \"LoginRow\", source \"已读并同意《隐私政策》\": U+300A '《', U+300B '》' in \"I agree to "
             "the《Privacy Policy》\"",
        en + ": context \"LoginRow\", source \"点击“确定”继续\": U+201C '“', U+201D '”' in \"Click“OK”to go on\"",
        en + ": context \"LoginRow\", source \"加载中...\": U+2026 U+2026 '……' in \"Loading……\"",
        en + ": context \"Picker\", source \"中文\": U+4E2D '中', U+6587 '文' in \"中文\"",
        en + ": context \"Picker\", source \"破音\" (warning): U+FF01 '！' in \"It may clip！\"",
        en + ": context \"Picker\", source \"%n 个预设\": U+4E2A '个' in \"%n个 presets\"",
        en + ": context \"Picker\", source \"解绑后。注意\": no space after '.' in \"Unpaired.Note:\" in "
             "\"Unpaired.Note: see https://velkora.example/help?lang=en\"",
    };
    // The list is sorted because punctuationProblems returns its findings sorted.
    problems.sort();
    QCOMPARE(punctuationProblems(qm, ts), problems);
    // This list is not sorted: it follows the order of the sources, English first, then each
    // file's message order. The second entry comes only from the Chinese source.
    QCOMPARE(untranslated(qm, ts), QStringList({
                                       en + ": context \"Picker\", source \"未翻译\": no English translation",
                                       zh + ": context \"Picker\", source \"新文本\": no English translation",
                                   }));
}

void TestEnglishCatalogue::readerRefusesWhatIsNoCatalogue_data()
{
    // The untouched fixture must read cleanly first, so that each broken row fails for its own
    // damage.
    QFile file(QStringLiteral(VELKORA_FIXTURE_QM));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    QmCatalogue check;
    QVERIFY2(check.read(good), qPrintable(check.error()));
    QVERIFY(!check.messages().isEmpty());

    QTest::addColumn<QByteArray>("bytes");
    // An empty input fails the magic check. With magic only, no block follows, so there is no
    // message block. Cutting 3 bytes leaves the last block short in either its header or its
    // length.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other magic") << QByteArray(good).replace(0, 1, "x");
    QTest::newRow("cut short") << good.left(good.size() - 3);
    QTest::newRow("magic only") << good.left(16);
}

void TestEnglishCatalogue::readerRefusesWhatIsNoCatalogue()
{
    QFETCH(QByteArray, bytes);
    QmCatalogue catalogue;
    // Each refusal must also leave an error and no messages.
    QVERIFY(!catalogue.read(bytes));
    QVERIFY(!catalogue.error().isEmpty());
    QVERIFY(catalogue.messages().isEmpty());
}

void TestEnglishCatalogue::shippedCatalogueHasCleanPunctuation()
{
    // The ":/" path is a Qt resource, so this checks the catalogue built into the test binary.
    const QStringList findings =
        punctuationProblems(QStringLiteral(":/i18n/VELKORA_en_US.qm"), sourcePaths(VELKORA_TRANSLATION_SOURCES));
    QVERIFY2(findings.isEmpty(), qPrintable(summary(findings)));
}

void TestEnglishCatalogue::shippedCatalogueTranslatesEveryChineseText()
{
    const QStringList sources = sourcePaths(VELKORA_TRANSLATION_SOURCES);
    // At least two sources are required, so an empty or shortened list cannot pass without
    // checking anything.
    QVERIFY(sources.size() >= 2);
    const QStringList findings = untranslated(QStringLiteral(":/i18n/VELKORA_en_US.qm"), sources);
    QVERIFY2(findings.isEmpty(), qPrintable(summary(findings)));
}

// The test runs under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestEnglishCatalogue)
#include "tst_englishcatalogue.moc"
