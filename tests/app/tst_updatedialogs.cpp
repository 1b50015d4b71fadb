// The update question box and the download progress dialog on their own.
#include "app/dialogs/UpdateAvailableDialog.h"
#include "app/dialogs/UpdateDownloadProgressDialog.h"
#include "tests/app/TestEnvironment.h"
#include "tests/support/testenv/TextFit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

QPushButton *button(const QWidget &dialog, const char *name)
{
    // Returns null when the dialog has no QPushButton with this object name. Callers use the
    // result directly, so the names passed here must match the object names the dialogs set.
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QString labelText(const QWidget &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
    // Instead of null, a missing label yields a placeholder such as "<no titleLabel>", so a failed
    // QCOMPARE names the absent label rather than crashing.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QStringList noteLines(const UpdateDownloadProgressDialog &dialog)
{
    QStringList lines;
    // Collects the text of every QLabel under the notes scroll area's content widget. The tests
    // compare the list in order, so they rely on findChildren returning the labels in the order
    // the dialog created them.
    const auto *area = dialog.findChild<QScrollArea *>(QStringLiteral("notesArea"));
    for (const QLabel *label : area->widget()->findChildren<QLabel *>())
        lines.append(label->text());
    return lines;
}

int page(const UpdateDownloadProgressDialog &dialog)
{
    // Index 0 is the downloading page and 1 the failure page, as the checks after showDownloading
    // and showFailure show.
    return dialog.findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex();
}

bool isTrack(const QColor &c)
{
    // Accepts a colour within 2 of 0x22 on each channel, so #232123 passes and #252222 fails.
    return qAbs(c.red() - 0x22) <= 2 && qAbs(c.green() - 0x22) <= 2 && qAbs(c.blue() - 0x22) <= 2;
}

bool isAccent(const QColor &c)
{
    // Loose check for the filled colour: strong blue, some red, little green. A track pixel of
    // 0x22 on each channel fails the blue test, so no pixel can pass both isTrack and isAccent.
    return c.blue() > 0x70 && c.red() > 0x30 && c.green() < 0x40;
}

void pressKey(QWidget *widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
}

} // namespace

// Each private slot is a test function that QTest runs in declaration order. A slot ending in
// _data supplies the rows for the slot of the same name without the suffix.
class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void questionEndsWith_data();
    void questionEndsWith();
    void questionHeightFollowsTheText();
    void questionChoiceResetsWithNewContent();
    void questionKeepsTheMessageOffTheButtons_data();
    void questionKeepsTheMessageOffTheButtons();
    void textsAreNotClipped();

    void progressDialogConstruction();
    void splitReleaseNotes_data();
    void splitReleaseNotes();
    void emptyReleaseNotesSayNone();
    void progressIsClampedAndPainted_data();
    void progressIsClampedAndPainted();
    void failurePageFreezesProgressUntilDownloadingAgain();
    void escapeOnlyLeavesTheFailurePage();
    void retryReportsAndStays();
    void englishCatalogue();

private:
    // Created once in initTestCase and kept until the test object is destroyed, so it outlives
    // every dialog built by the test functions.
    std::unique_ptr<TestEnvironment> m_env;
};

void TestUpdateDialogs::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
}

void TestUpdateDialogs::questionEndsWith_data()
{
    // Each row names how the dialog is closed, the choice() expected afterwards (1 for confirm, 2
    // for cancel) and the value exec() returns.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("result");
    QTest::newRow("confirm button") << "confirm" << 1 << int(QDialog::Accepted);
    QTest::newRow("cancel button") << "cancel" << 2 << int(QDialog::Rejected);
    QTest::newRow("Enter") << "enter" << 1 << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << 2 << int(QDialog::Rejected);
    QTest::newRow("closed from outside") << "reject" << 2 << int(QDialog::Rejected);
}

void TestUpdateDialogs::questionEndsWith()
{
    QFETCH(QString, how);
    QFETCH(int, choice);
    QFETCH(int, result);

    UpdateAvailableDialog dialog;
    dialog.setContent("发现新版本", "系统检测有新版本，是否立即更新？", "取消", "立即升级");
    // Before the user answers, choice() is 0.
    QCOMPARE(dialog.choice(), 0);
    QCOMPARE(button(dialog, "cancelButton")->text(), QStringLiteral("取消"));
    QCOMPARE(button(dialog, "confirmButton")->text(), QStringLiteral("立即升级"));
    // A zero-delay timer fires only once exec() has started its own event loop, so the click, key
    // or reject reaches a running modal dialog. Acting before exec() would finish nothing, and
    // exec() would block.
    QTimer::singleShot(0, &dialog, [&] {
        if (how == "confirm")
            button(dialog, "confirmButton")->click();
        else if (how == "cancel")
            button(dialog, "cancelButton")->click();
        else if (how == "enter")
            pressKey(&dialog, Qt::Key_Return);
        else if (how == "escape")
            pressKey(&dialog, Qt::Key_Escape);
        else
            dialog.reject();
    });
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.choice(), choice);
}

void TestUpdateDialogs::questionHeightFollowsTheText()
{
    UpdateAvailableDialog dialog;
    // The width is set at construction, before any content.
    QCOMPARE(dialog.width(), 364);
    dialog.setContent("发现新版本", "是否立即更新？", "取消", "立即升级");
    // A one-line message gives the base height of 154 px. A non-empty mask shows that the window
    // shape has been set.
    QCOMPARE(dialog.height(), 154);
    QVERIFY(!dialog.mask().isEmpty());

    QString longMessage;
    // Twenty copies of the sentence force the message to wrap well past the base height.
    for (int i = 0; i < 20; ++i)
        longMessage += QStringLiteral("当前版本已低于最低支持，请安装更新后继续使用。");
    dialog.setContent("版本过低", longMessage, "退出", "立即升级");
    QVERIFY2(dialog.height() > 154, qPrintable(QString::number(dialog.height())));
    // Equal minimum and maximum mean the height is fixed to the content, not merely enlarged.
    QCOMPARE(dialog.minimumHeight(), dialog.maximumHeight());

    // Filled again with a short text it shrinks back.
    dialog.setContent("发现新版本", "是否立即更新？", "取消", "立即升级");
    QCOMPARE(dialog.height(), 154);
}

void TestUpdateDialogs::questionChoiceResetsWithNewContent()
{
    UpdateAvailableDialog dialog;
    // Confirming the first round sets choice() to 1. Calling setContent again must reset it to 0
    // before the next exec().
    dialog.setContent("a", "b", "c", "d");
    QTimer::singleShot(0, &dialog, [&] { button(dialog, "confirmButton")->click(); });
    dialog.exec();
    QCOMPARE(dialog.choice(), 1);
    dialog.setContent("a", "b", "c", "d");
    QCOMPARE(dialog.choice(), 0);
    // A rejection after a confirm of an earlier round still counts as cancel.
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    dialog.exec();
    QCOMPARE(dialog.choice(), 2);
}

void TestUpdateDialogs::questionKeepsTheMessageOffTheButtons_data()
{
    // Each question gives two rows, one per catalogue. The en_US rows carry a height of 0, which
    // means the height is not compared.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("chineseHeight");
    const struct
    {
        const char *name;
        const char *title;
        const char *message;
        int chineseHeight;
    } questions[] = {
        {"firmware, both", "发现固件新版本", "耳机和接收器均有新版本，是否前往「更多设置」升级？", 154},
        {"firmware, one", "发现耳机固件新版本", "可升级至 %1，是否前往「更多设置」升级？", 154},
        {"program, too low", "版本过低", "当前版本已低于最低支持，请安装更新后继续使用。", 154},
        {"program, new", "发现新版本", "系统检测有新版本，是否立即更新？", 154},
    };
    for (const auto &q : questions) {
        for (const char *language : {"zh_CN", "en_US"}) {
            // Row names read like "program, new, zh_CN", and the catalogue resource path is built
            // from the language code.
            QTest::addRow("%s, %s", q.name, language)
                << QStringLiteral(":/i18n/VELKORA_%1.qm").arg(QLatin1String(language)) << QString::fromUtf8(q.title)
                << QString::fromUtf8(q.message) << (QLatin1String(language) == QLatin1String("zh_CN") ? q.chineseHeight : 0);
        }
    }
}

// The questions the window asks, in both languages: the message never runs
// into the buttons, and a short Chinese one keeps the box at its 154 px.
void TestUpdateDialogs::questionKeepsTheMessageOffTheButtons()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, chineseHeight);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Translates with the "HeadphonesDevice" context. Where the catalogue has no entry,
    // QCoreApplication::translate returns the source text unchanged.
    const auto window = [](const QString &source) {
        return QCoreApplication::translate("HeadphonesDevice", source.toUtf8().constData());
    };
    UpdateAvailableDialog dialog;
    // Only the "firmware, one" message holds %1. The other messages go through arg() unchanged.
    dialog.setContent(window(title), window(message).arg(QStringLiteral("1.3.0")), window("稍后"), window("前往升级"));
    // The texts were translated when setContent was called. Removing the translator afterwards
    // leaves those strings in the dialog and keeps the catalogue out of later tests.
    QCoreApplication::removeTranslator(&translator);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Any entries are joined one per line into the failure message.
    const QStringList cut = TextFit::cutTexts(&dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    const QRect text = TextFit::textRect(dialog.findChild<QLabel *>("messageLabel"), &dialog);
    const QWidget *cancel = button(dialog, "cancelButton");
    const int buttonsTop = cancel->mapTo(&dialog, QPoint(0, 0)).y();
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row below the text. For example,
    // with the text bottom at 111 and the buttons top at 120, the gap is 8, the smallest value
    // accepted.
    const int gap = buttonsTop - text.bottom() - 1;
    QVERIFY2(gap >= 8, qPrintable(QStringLiteral("%1 px").arg(gap)));
    if (chineseHeight > 0)
        QCOMPARE(dialog.height(), chineseHeight);
}

// A wrapped label shows all its lines only when it is as tall as its text needs at its width.
bool fitsItsText(const QLabel *label)
{
    // For example, a label 20 px tall whose text needs 40 px at its current width fails.
    return label->heightForWidth(label->width()) <= label->height();
}

void TestUpdateDialogs::textsAreNotClipped()
{
    UpdateAvailableDialog question;
    question.setContent("发现新版本", "系统检测有新版本，是否立即更新？", "取消", "立即升级");
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    const auto *title = question.findChild<QLabel *>("titleLabel");
    QVERIFY(fitsItsText(title));
    // At 10000 px no text wraps, so equal heights mean the title takes one line at its real width.
    QCOMPARE(title->heightForWidth(title->width()), title->heightForWidth(10000)); // one line
    // Forty copies of one character make a title too long for one line. The test requires the
    // title and the message labels to grow to their text rather than be cut.
    question.setContent(QString(40, QChar(0x7248)), "x", "取消", "立即升级");
    QVERIFY(fitsItsText(title));
    QVERIFY(fitsItsText(question.findChild<QLabel *>("messageLabel")));

    // A null parent leaves no owner window to centre on.
    UpdateDownloadProgressDialog progress("发现新版本", "V.1", "n", nullptr);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    progress.showFailure("安装包校验失败，请重新下载。");
    // The short wait lets pending layout changes take effect before the label and dialog sizes are
    // read.
    QTest::qWait(10);
    const auto *failure = progress.findChild<QLabel *>("failureLabel");
    QVERIFY(fitsItsText(failure));
    // A message that fits the usual room leaves the dialog as it is.
    QCOMPARE(progress.size(), QSize(348, 391));
    // The longer failure text must still fit in full. The dialog size is not checked here.
    progress.showFailure("无法启动安装程序，请稍后重试。安全连接失败，请检查网络或系统时间。");
    QTest::qWait(10);
    QVERIFY(fitsItsText(failure));
}

void TestUpdateDialogs::progressDialogConstruction()
{
    QWidget owner;
    // Gives the dialog an owner window whose frame it is centred on when shown.
    owner.setGeometry(100, 80, 1280, 720);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    UpdateDownloadProgressDialog dialog("发现新版本", "V.0.2.0", "修复问题", &owner);
    // The size is fixed at construction, before the dialog is shown.
    QCOMPARE(dialog.size(), QSize(348, 391));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("发现新版本"));
    QCOMPARE(labelText(dialog, "versionLabel"), QStringLiteral("V.0.2.0"));
    QCOMPARE(labelText(dialog, "notesCaption"), QStringLiteral("更新内容"));
    QCOMPARE(noteLines(dialog), QStringList{"修复问题"});
    QCOMPARE(page(dialog), 0);
    QVERIFY(!dialog.isFailureShown());
    QCOMPARE(dialog.progress(), 0);
    // A new dialog starts on the downloading page at 0 with the default progress text.
    QCOMPARE(dialog.progressText(), QStringLiteral("升级中..."));

    auto *rocket = dialog.findChild<QLabel *>(QStringLiteral("rocketLabel"));
    QVERIFY(!rocket->isHidden());
    QVERIFY(!rocket->pixmap().isNull());
    // Turned by 30 degrees, the 140 px picture needs more room than it had.
    QVERIFY(rocket->width() > 140 && rocket->height() > 140);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(rocket->pos(), QPoint(188, 8));
    const QRect frame = owner.frameGeometry();
    // Centred on the owner's frame with integer division. For a frame at (100, 80) sized 1280x720,
    // x is 100 + (1280 - 348) / 2 = 566 and y is 80 + (720 - 391) / 2 = 244.
    QCOMPARE(dialog.pos(), QPoint(frame.x() + (frame.width() - 348) / 2, frame.y() + (frame.height() - 391) / 2));
}

void TestUpdateDialogs::splitReleaseNotes_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QStringList>("lines");
    // The rows show the splitting rules: newlines, carriage returns and hyphens all separate
    // items, each piece is trimmed, and empty pieces are dropped. This holds even inside a word,
    // so "Wi-Fi fix" becomes "Wi" and "Fi fix".
    QTest::newRow("line, empty line, two items") << "A\n\nB-C" << QStringList{"A", "B", "C"};
    QTest::newRow("leading hyphen items") << "- first - second\r\n-third" << QStringList{"first", "second", "third"};
    QTest::newRow("carriage returns and blanks") << "  one \r\r  \n two " << QStringList{"one", "two"};
    QTest::newRow("hyphen inside a word splits it") << "Wi-Fi fix" << QStringList{"Wi", "Fi fix"};
    QTest::newRow("only separators") << " -\n - \r\n" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUpdateDialogs::splitReleaseNotes()
{
    QFETCH(QString, notes);
    QFETCH(QStringList, lines);
    // The splitter is static, so it is tested without building a dialog.
    QCOMPARE(UpdateDownloadProgressDialog::splitReleaseNotes(notes), lines);
}

void TestUpdateDialogs::emptyReleaseNotesSayNone()
{
    UpdateDownloadProgressDialog dialog("发现新版本", "V.1", " - \n", nullptr);
    // When splitting leaves nothing, one placeholder line is shown instead of an empty list.
    QCOMPARE(noteLines(dialog), QStringList{"暂无更新说明"});
    UpdateDownloadProgressDialog three("发现新版本", "V.1", "A\n\nB-C", nullptr);
    QCOMPARE(noteLines(three), (QStringList{"A", "B", "C"}));
}

void TestUpdateDialogs::progressIsClampedAndPainted_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("leftFilled");
    QTest::addColumn<bool>("rightFilled");
    // Values outside 0 to 100 are clamped: -5 is stored as 0 and 250 as 100. The two flags say
    // whether the fill reaches the left and right sample points.
    QTest::newRow("-5 is empty") << -5 << 0 << false << false;
    QTest::newRow("0 is empty") << 0 << 0 << false << false;
    QTest::newRow("half") << 50 << 50 << true << false;
    QTest::newRow("250 is full") << 250 << 100 << true << true;
}

void TestUpdateDialogs::progressIsClampedAndPainted()
{
    QFETCH(int, percent);
    QFETCH(int, stored);
    QFETCH(bool, leftFilled);
    QFETCH(bool, rightFilled);

    UpdateDownloadProgressDialog dialog("t", "v", "n", nullptr);
    dialog.setProgressText(QString());
    dialog.setProgress(percent);
    QCOMPARE(dialog.progress(), stored);

    auto *bar = dialog.findChild<QWidget *>(QStringLiteral("progressBar"));
    QCOMPARE(bar->size(), QSize(240, 44));
    // grab() renders the bar without showing it. Pixels 4 px in from each edge at mid height are
    // sampled. At 50 % on the 240 px bar, x = 4 is filled and x = 235 is still track.
    const QImage image = bar->grab().toImage();
    const int y = image.height() / 2;
    const QColor left = image.pixelColor(4, y);
    const QColor right = image.pixelColor(image.width() - 5, y);
    QVERIFY2(leftFilled ? isAccent(left) : isTrack(left), qPrintable(left.name()));
    QVERIFY2(rightFilled ? isAccent(right) : isTrack(right), qPrintable(right.name()));
}

void TestUpdateDialogs::failurePageFreezesProgressUntilDownloadingAgain()
{
    UpdateDownloadProgressDialog dialog("t", "v", "n", nullptr);
    dialog.setProgress(40);
    dialog.setProgressText("升级中 40%");
    dialog.showFailure("  磁盘写入失败，请检查磁盘空间。 ");
    QVERIFY(dialog.isFailureShown());
    QCOMPARE(page(dialog), 1);
    // The failure text is shown trimmed of the surrounding spaces.
    QCOMPARE(labelText(dialog, "failureLabel"), QStringLiteral("磁盘写入失败，请检查磁盘空间。"));

    dialog.setProgress(90);
    dialog.setProgressText("升级中 90%");
    // While the failure page is shown, setProgress and setProgressText are ignored, so the values
    // from before the failure (40) remain.
    QCOMPARE(dialog.progress(), 40);
    QCOMPARE(dialog.progressText(), QStringLiteral("升级中 40%"));

    dialog.showFailure("   ");
    // A text that is empty after trimming falls back to the default failure message.
    QCOMPARE(labelText(dialog, "failureLabel"), QStringLiteral("请稍后重试"));

    dialog.showDownloading();
    QVERIFY(!dialog.isFailureShown());
    QCOMPARE(page(dialog), 0);
    // showDownloading resets the progress and text to their defaults, and setProgress takes effect
    // again afterwards.
    QCOMPARE(dialog.progress(), 0);
    QCOMPARE(dialog.progressText(), QStringLiteral("升级中..."));
    dialog.setProgress(12);
    QCOMPARE(dialog.progress(), 12);
}

void TestUpdateDialogs::escapeOnlyLeavesTheFailurePage()
{
    UpdateDownloadProgressDialog dialog("t", "v", "n", nullptr);
    QSignalSpy cancelled(&dialog, &UpdateDownloadProgressDialog::failureCancelled);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // On the downloading page Escape does nothing: the dialog stays visible and neither signal is
    // emitted.
    pressKey(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(cancelled.size(), 0);
    QCOMPARE(rejected.size(), 0);

    dialog.showFailure("x");
    // showFailure moves the focus to the retry button, which is why Enter activates it in
    // retryReportsAndStays.
    QCOMPARE(QApplication::focusWidget(), button(dialog, "retryButton"));
    pressKey(&dialog, Qt::Key_Escape);
    // On the failure page Escape emits failureCancelled once, hides the dialog and leaves the
    // failure page.
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.isFailureShown());
}

void TestUpdateDialogs::retryReportsAndStays()
{
    UpdateDownloadProgressDialog dialog("t", "v", "n", nullptr);
    QSignalSpy retry(&dialog, &UpdateDownloadProgressDialog::retryRequested);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.showFailure("x");
    // Enter works the focused retry button.
    pressKey(&dialog, Qt::Key_Return);
    button(dialog, "retryButton")->click();
    // The Enter key and the click each emit retryRequested, two in total. The dialog itself stays
    // visible on the failure page.
    QCOMPARE(retry.size(), 2);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isFailureShown());
}

void TestUpdateDialogs::englishCatalogue()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/VELKORA_en_US.qm")));
    QVERIFY(QCoreApplication::installTranslator(&english));
    // Empty notes produce the placeholder line, and a null failure text produces the default
    // message, so both placeholders are read in English.
    UpdateDownloadProgressDialog dialog("t", "v", "", nullptr);
    const QStringList notes = noteLines(dialog);
    const QString caption = labelText(dialog, "notesCaption");
    const QString bar = dialog.progressText();
    dialog.showFailure(QString());
    const QString failure = labelText(dialog, "failureLabel");
    const QString retry = button(dialog, "retryButton")->text();
    // Every text is read while the catalogue is installed, and the translator is removed before
    // any QCOMPARE. A failing QCOMPARE returns from the function, so it cannot skip the removal.
    QCoreApplication::removeTranslator(&english);

    QCOMPARE(notes, QStringList{"No release notes"});
    QCOMPARE(caption, QStringLiteral("What's new"));
    QCOMPARE(bar, QStringLiteral("Updating..."));
    QCOMPARE(failure, QStringLiteral("Please try again later"));
    QCOMPARE(retry, QStringLiteral("Retry"));
}

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUpdateDialogs)
#include "tst_updatedialogs.moc"
