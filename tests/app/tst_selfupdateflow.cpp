// The self-update conversation on a plain widget: the question, the failure
// boxes and the receipt are shown without a loop of their own, take newer
// answers while they are up, and drop answers that come after the program
// started to quit or after the window went away.
#include "app/SelfUpdateFlow.h"
#include "app/dialogs/UpdateAvailableDialog.h"
#include "app/dialogs/UpdateDownloadProgressDialog.h"
#include "cloud/RemoteUpdater.h"
#include "language/AppLanguageManager.h"
#include "tests/app/TestEnvironment.h"
#include "tests/app/WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>

using RemoteUpdate::RemoteUpdater;
using RemoteUpdate::UpdateInfo;

namespace {

// An offer whose download fails at once: its address is not one the updater takes.
UpdateInfo offer(bool force = false, const QString &version = QStringLiteral("0.2.0"))
{
    UpdateInfo info;
    info.latestVersion = version;
    info.downloadUrl = QStringLiteral("ftp://example.invalid/Velkora.exe");
    info.sha256 = QStringLiteral("00");
    // The offer is required when force is true; in answers() refusing a required offer leads to
    // quitRequested, while declining an optional one leads to the badge and updateSetAside.
    info.force = force;
    return info;
}

template <typename T>
T *modal()
{
    // Only a visible modal of type T is returned, so the same call both finds a dialog and proves
    // there is none. The flow shows its dialogs without a loop of their own, so the dialog is
    // already active when the showing call returns.
    auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
    return widget && widget->isVisible() ? widget : nullptr;
}

QString labelText(QWidget *dialog, const char *name)
{
    // The label is found by object name, so the names passed here, such as messageLabel, must
    // match the dialog's objectNames.
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

void press(QWidget *dialog, const char *name)
{
    // click() emits clicked at once, so the flow has reacted by the time press returns. Only a
    // dialog's later deletion still needs the event loop.
    dialog->findChild<QPushButton *>(QLatin1String(name))->click();
}

QAbstractButton *boxButton(QMessageBox *box, const QString &text)
{
    // Buttons are matched by their shown text, not by role, so the texts passed must be those of
    // the language the test runs in; when no text matches, the result is null.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Empty when the failure page lets its whole text be read: the label as large
// as its text needs, in a room inside the dialog (the label's own, or a scroll
// area's) that shows all of it or scrolls to all of it. Else what is cut.
QString unreadablePart(UpdateDownloadProgressDialog *dialog)
{
    const auto *label = dialog->findChild<QLabel *>(QStringLiteral("failureLabel"));
    // heightForWidth at the label's present width gives the height the wrapped text needs: a label
    // 80 px high whose text needs 120 px is reported here.
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height())
        return QStringLiteral("the label needs %1 px, has %2").arg(needed).arg(label->height());
    // The minimum size hint's width is set by the widest piece that cannot wrap, such as the
    // 200-character folder name, so a label narrower than it cuts that word.
    if (label->minimumSizeHint().width() > label->width())
        return QStringLiteral("a word needs %1 px, the label has %2").arg(label->minimumSizeHint().width()).arg(label->width());
    const QScrollArea *area = nullptr;
    // The search walks up from the label and stops at the dialog, so a scroll area that holds the
    // dialog itself is never taken.
    for (const QWidget *up = label->parentWidget(); up && up != dialog && !area; up = up->parentWidget())
        area = qobject_cast<const QScrollArea *>(up);
    const QWidget *shown = area ? area->viewport() : label;
    // The room is mapped into the dialog's coordinates, and all of it must lie inside the dialog's
    // rectangle.
    const QRect room(shown->mapTo(dialog, QPoint(0, 0)), shown->size());
    if (!dialog->rect().contains(room))
        return QStringLiteral("the room %1,%2 %3x%4 is not inside the dialog")
            .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
    // Without a scroll area, a label as tall and wide as its text and inside the dialog is enough.
    if (!area)
        return {};
    // The hidden part is the label's size minus the viewport's. With a label 600 px high and a
    // viewport 300 px high, 300 px are hidden; a vertical bar whose maximum is only 250 leaves 50
    // px out of reach, and the row is reported.
    const int hiddenHigh = label->height() - shown->height();
    const int hiddenWide = label->width() - shown->width();
    if (hiddenHigh > 0 && (!area->verticalScrollBar()->isVisible() || area->verticalScrollBar()->maximum() < hiddenHigh))
        return QStringLiteral("%1 px of the text below the room, not reached by scrolling").arg(hiddenHigh);
    if (hiddenWide > 0 && (!area->horizontalScrollBar()->isVisible() || area->horizontalScrollBar()->maximum() < hiddenWide))
        return QStringLiteral("%1 px of the text beside the room, not reached by scrolling").arg(hiddenWide);
    return {};
}

// A folder path of `length` characters below a long home.
QString pathOfLength(int length)
{
    QString path = QStringLiteral("/home/alexandra.konstantinopoulou/.cache/RemoteUpdate");
    // The prefix is 53 characters, so for length 30 the loop never runs and truncate cuts the
    // prefix itself. For length 80 the segments /folder-0, /folder-1 and /folder-2 add 9
    // characters each (53, 62, 71, 80), and the loop stops at exactly 80.
    for (int i = 0; path.size() < length; ++i)
        path += QStringLiteral("/folder-%1").arg(i);
    path.truncate(length);
    return path;
}

} // namespace

// Each test builds a fresh plain widget and parents the updater and the flow to it, so destroying
// the window in cleanup, or inside a test, takes both with it.
class TestSelfUpdateFlow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void newerOfferTakesTheOpenQuestion();
    void answersWhileQuittingAreDropped();
    void checkFailureBox();
    void retryBox();
    void failureTextOfTheFirstLine_data();
    void failureTextOfTheFirstLine();
    void folderRefusalShownWhole_data();
    void folderRefusalShownWhole();
    void windowGoesAwayWithDialogsUp_data();
    void windowGoesAwayWithDialogsUp();
    void receiptWaitsAndShowsOnce();

private:
    TestEnvironment m_env;
    std::unique_ptr<QWidget> m_window;
    // The window owns these two through parenting; once m_window is reset they no longer point at
    // live objects.
    RemoteUpdater *m_updater = nullptr;
    SelfUpdateFlow *m_flow = nullptr;
    // The flow reads this through the probe set in init, so a test can make answers arrive as if
    // the program were quitting just by flipping it.
    bool m_quitting = false;
};

void TestSelfUpdateFlow::init()
{
    m_env.clearSettings();
    // The receipt file is removed so that one left by an earlier test or run cannot reach
    // checkLastInstallReceipt.
    QFile::remove(RemoteUpdate::installReceiptPath());
    m_quitting = false;
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 300);
    m_updater = new RemoteUpdater(m_window.get());
    // Every check fails at once.
    m_updater->setManifestUrl(QUrl());
    m_flow = new SelfUpdateFlow(m_updater, m_window.get());
    // The lambda captures this, so the probe is valid only while the test object lives, which
    // outlasts every flow.
    m_flow->setQuittingProbe([this] { return m_quitting; });
    m_window->show();
    // The window must be exposed so that the dialogs the flow opens over it become the
    // application's active modal widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSelfUpdateFlow::cleanup()
{
    m_window.reset();
    // Dialogs closed by a click are deleted later, so the check retries until the event loop has
    // removed them and no modal carries over into the next test.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestSelfUpdateFlow::answers_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("downloads");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("quits");
    // Confirmed rows expect one downloadFailed, because the offer's address fails its download at
    // once.
    QTest::newRow("optional, confirmed") << false << "confirmButton" << true << false << false;
    QTest::newRow("optional, declined") << false << "cancelButton" << false << true << false;
    QTest::newRow("required, confirmed") << true << "confirmButton" << true << false << false;
    QTest::newRow("required, refused") << true << "cancelButton" << false << false << true;
}

void TestSelfUpdateFlow::answers()
{
    QFETCH(bool, force);
    QFETCH(QString, button);
    QFETCH(bool, downloads);
    QFETCH(bool, badge);
    QFETCH(bool, quits);
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    QSignalSpy badges(m_flow, &SelfUpdateFlow::badgeVisibilityChanged);
    QSignalSpy quit(m_flow, &SelfUpdateFlow::quitRequested);
    QSignalSpy aside(m_flow, &SelfUpdateFlow::updateSetAside);
    QSignalSpy offered(m_flow, &SelfUpdateFlow::offerChanged);

    // Emitting the updater's own signal drives the flow the way a finished check would.
    emit m_updater->updateAvailable(offer(force));
    // Back at once, with the question up.
    auto *question = modal<UpdateAvailableDialog>();
    QVERIFY(question);
    QCOMPARE(m_flow->questionDialog(), question);
    QVERIFY(m_flow->isUpdateInfoHeld());
    QCOMPARE(offered.size(), 1);
    // There is a single emission of three arguments, and in this table only the middle one follows
    // force.
    QCOMPARE(offered.first(), (QVariantList{false, force, true}));
    QCOMPARE(quit.size() + badges.size() + aside.size() + failed.size(), 0);

    // A QPointer is used because the dialog is deleted after the click rather than during it, and
    // the guard turns null once it is.
    QPointer<UpdateAvailableDialog> guard(question);
    press(question, qPrintable(button));
    QTRY_VERIFY(!guard);
    QVERIFY(!m_flow->questionDialog());
    QCOMPARE(failed.size(), downloads ? 1 : 0);
    QCOMPARE(m_flow->isBadgeShown(), badge);
    QCOMPARE(aside.size(), badge ? 1 : 0);
    QCOMPARE(quit.size(), quits ? 1 : 0);
}

void TestSelfUpdateFlow::newerOfferTakesTheOpenQuestion()
{
    QSignalSpy quit(m_flow, &SelfUpdateFlow::quitRequested);
    m_flow->showUpdateQuestion(offer(false));
    UpdateAvailableDialog *question = modal<UpdateAvailableDialog>();
    QVERIFY(question);
    QCOMPARE(labelText(question, "messageLabel"), QStringLiteral("系统检测有新版本，是否立即更新？"));

    // A second answer of the updater while the first question is up: one question, the newer words.
    m_flow->showUpdateQuestion(offer(true, QStringLiteral("0.3.0")));
    // A count of one child dialog shows that the second offer reused the open question rather than
    // stacking another one.
    QCOMPARE(m_window->findChildren<UpdateAvailableDialog *>().size(), 1);
    QCOMPARE(modal<UpdateAvailableDialog>(), question);
    QCOMPARE(labelText(question, "messageLabel"), QStringLiteral("系统检测有新版本，是否立即升级？"));
    // With the required offer the cancel button reads as quitting, so pressing it below counts as
    // refusing the required offer and emits quitRequested.
    QCOMPARE(question->findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(), QStringLiteral("退出"));

    // Refused: it was the required one that was refused.
    press(question, "cancelButton");
    QCOMPARE(quit.size(), 1);
    QVERIFY(!m_flow->isBadgeShown());
}

void TestSelfUpdateFlow::answersWhileQuittingAreDropped()
{
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    QSignalSpy quit(m_flow, &SelfUpdateFlow::quitRequested);
    m_flow->showUpdateQuestion(offer(true));
    UpdateAvailableDialog *question = modal<UpdateAvailableDialog>();
    QVERIFY(question);
    // Quitting is set before the close, so the flow sees the answer only once it should be
    // dropped.
    m_quitting = true;
    // Quitting closes every window; the question's answer then means nothing.
    question->close();
    QVERIFY(!m_flow->questionDialog());
    QCOMPARE(quit.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!m_flow->isBadgeShown());

    // The retry box the same.
    m_quitting = false;
    m_flow->showUpdateQuestion(offer(false));
    press(modal<UpdateAvailableDialog>(), "confirmButton");
    QCOMPARE(failed.size(), 1);
    auto *box = modal<QMessageBox>();
    QVERIFY(box);
    m_quitting = true;
    boxButton(box, QStringLiteral("重试"))->click();
    // The count stays at 1: Retry pressed while quitting starts no download.
    QCOMPARE(failed.size(), 1);
}

void TestSelfUpdateFlow::checkFailureBox()
{
    WindowTest::MessageLog log;
    // The automatic check says nothing on screen.
    m_flow->startAutomaticCheck();
    QVERIFY(!QApplication::activeModalWidget());
    // The automatic check's failure reaches only the message log, with the updater's reason in
    // English.
    QVERIFY(log.contains(QStringLiteral("[Update] auto-check failed: Manifest URL is not set or invalid")));

    m_flow->startUserCheck();
    auto *box = modal<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("检查更新"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->text(), QStringLiteral("检查更新失败：Manifest URL is not set or invalid"));

    // The user asks again while the box is up: the same box tells the newer reason.
    m_updater->setManifestUrl(QUrl(QStringLiteral("ftp://example.invalid/manifest")));
    m_flow->startUserCheck();
    QCOMPARE(m_window->findChildren<QMessageBox *>().size(), 1);
    QCOMPARE(modal<QMessageBox>(), box);
    const QString newer = box->text();
    QVERIFY(newer.startsWith(QStringLiteral("检查更新失败：")));
    QVERIFY(newer != QStringLiteral("检查更新失败：Manifest URL is not set or invalid"));
    // An automatic failure meanwhile changes nothing on screen.
    emit m_updater->checkFailed(QStringLiteral(" "));
    // The box keeps the text read before, not the blank reason just emitted.
    QCOMPARE(box->text(), newer);
    QPointer<QMessageBox> guard(box);
    box->buttons().first()->click();
    QTRY_VERIFY(!guard);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestSelfUpdateFlow::retryBox()
{
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    m_flow->showUpdateQuestion(offer(false));
    press(modal<UpdateAvailableDialog>(), "confirmButton");
    QCOMPARE(failed.size(), 1);
    auto *box = modal<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("发现新版本"));
    QCOMPARE(box->text(), QStringLiteral("升级未成功，请稍后重试。"));

    // A second failure while the box is up: the same box, the newer text.
    emit m_updater->hashVerificationFailed(QString());
    QCOMPARE(m_window->findChildren<QMessageBox *>().size(), 1);
    QCOMPARE(box->text(), QStringLiteral("请稍后重试"));

    // Retry downloads again; the new failure comes in a new box.
    boxButton(box, QStringLiteral("重试"))->click();
    QCOMPARE(failed.size(), 2);
    auto *second = modal<QMessageBox>();
    QVERIFY(second);
    QVERIFY(second != box);
    // Cancel starts no download, so the count stays at 2.
    boxButton(second, QStringLiteral("取消"))->click();
    QCOMPARE(failed.size(), 2);
    QTRY_VERIFY(m_window->findChildren<QMessageBox *>().isEmpty());
}

void TestSelfUpdateFlow::failureTextOfTheFirstLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    const QString generic = QStringLiteral("升级未成功，请稍后重试。");
    // The first line of every folder row; the folder and its reason follow on the next line,
    // joined by ": ".
    const QString refused = QStringLiteral("Failed to create download directory\n");
    // The folder's name holds words of other rules ("tls", " 403", "timeout") and ": ".
    const QString folder = QStringLiteral("/home/tls 403/timeout: cache-of-the-user/.cache");
    const QString shared = QStringLiteral("其他用户可以更改此文件夹，请将它设为仅您自己可写。");
    const QString theirs = QStringLiteral("此文件夹属于其他用户，它必须归您所有。");
    const QString unusable = QStringLiteral("无法使用此文件夹，请确认它存在且您可以写入。");
    const struct
    {
        const char *name;
        const char *reason;
        QString advice;
    } folderRows[] = {
        {"folder writable by its group", "writable by its group", shared},
        {"folder writable by others", "writable by others", shared},
        {"folder of another user", "owned by another user", theirs},
        {"a link of another user", "a link owned by another user", QStringLiteral("此链接属于其他用户，它必须归您所有。")},
        {"account list unreadable", "writable by its group\nthe account list could not be read",
         QStringLiteral("无法读取账户列表，因此无法检查此文件夹。")},
        {"not a folder", "not a folder", QStringLiteral("此处不是文件夹，请将它移走或重命名。")},
        {"too many links", "too many links", QStringLiteral("通往此文件夹的链接过多或构成循环，请检查这些链接。")},
        {"a system error", "Permission denied", unusable},
        {"cannot be made", "cannot create it: Permission denied", unusable},
    };
    for (const auto &row : folderRows) {
        // Under the generic text: the folder as it is named, then what to do about it.
        QTest::addRow("folder refused, %s", row.name) << refused + folder + QStringLiteral(": ") + QLatin1String(row.reason)
                                                     << generic + QLatin1Char('\n') + folder + QLatin1Char('\n') + row.advice;
    }
    // With no folder and reason on the second line, no folder line is shown, only the generic text
    // and the advice for an unusable folder.
    QTest::newRow("folder refused, no folder named") << refused + "no cache folder" << generic + QLatin1Char('\n') + unusable;
    // A recognised first line gives its own text alone, and the path after it is not shown.
    QTest::newRow("recognised first line: its text alone")
        << "Failed to start installer workflow. You can run it manually:\n/home/ssl/a.exe"
        << "无法启动安装程序，请稍后重试。";
    QTest::newRow("unrecognised first line: the rest as it is")
        << "Something odd\n/home/a: writable by others" << generic + QStringLiteral("\n/home/a: writable by others");
    QTest::newRow("one line") << "Something odd" << generic;
}

void TestSelfUpdateFlow::failureTextOfTheFirstLine()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // Without a download dialog: the retry box.
    m_flow->onFailure(message);
    auto *box = modal<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->text(), shown);
    // The box is closed and waited out, so the progress dialog below is the only modal.
    boxButton(box, QStringLiteral("取消"))->click();
    QTRY_VERIFY(!QApplication::activeModalWidget());

    // With one: its failure page, the whole text in the label's room.
    m_flow->onDownloadStarted();
    UpdateDownloadProgressDialog *dialog = m_flow->progressDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    m_flow->onFailure(message);
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("failureLabel"));
    QCOMPARE(label->text(), shown);
    // The failure page may become visible only after events are processed, so the test waits for
    // it before measuring.
    QTRY_VERIFY(label->isVisible());
    const QString cut = unreadablePart(dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestSelfUpdateFlow::folderRefusalShownWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("generic");
    QTest::addColumn<QString>("advice");
    const struct
    {
        const char *code;
        const char *generic;
        const char *advice;
    } languages[] = {
        {"zh_CN", "升级未成功，请稍后重试。", "此文件夹属于其他用户，它必须归您所有。"},
        {"en_US", "Update incomplete. Try again later.", "This folder belongs to another user. It must be yours."},
    };
    for (const auto &language : languages) {
        // Lengths run from shorter than the usual prefix up to 1000 characters, which no single
        // dialog line can hold without wrapping.
        for (const int length : {30, 80, 120, 1000}) {
            QTest::addRow("%s, %d characters", language.code, length)
                << QString::fromLatin1(language.code) << pathOfLength(length) << QString::fromUtf8(language.generic)
                << QString::fromUtf8(language.advice);
        }
        // No line holds it: nowhere to wrap.
        QTest::addRow("%s, a folder name of 200 characters", language.code)
            << QString::fromLatin1(language.code) << QStringLiteral("/home/") + QString(200, QLatin1Char('x'))
            << QString::fromUtf8(language.generic) << QString::fromUtf8(language.advice);
    }
}

// On the dialog itself, at the scale the test runs at (tst_selfupdateflow_scale2
// runs it at 2): the folder's name as it is, and the whole text readable.
void TestSelfUpdateFlow::folderRefusalShownWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    QFETCH(QString, generic);
    QFETCH(QString, advice);
    QVERIFY(AppLanguageManager::applyLanguage(language));
    // The language is set for the whole program, so the guard puts Chinese back even when a check
    // returns early; the other tests compare Chinese text.
    const auto back = qScopeGuard([] { AppLanguageManager::applyLanguage(QStringLiteral("zh_CN")); });

    m_flow->onDownloadStarted();
    UpdateDownloadProgressDialog *dialog = m_flow->progressDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    m_flow->onFailure(RemoteUpdater::downloadFolderFailure() + QLatin1Char('\n') + folder
                      + QStringLiteral(": owned by another user"));
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("failureLabel"));
    QCOMPARE(label->text(), generic + QLatin1Char('\n') + folder + QLatin1Char('\n') + advice);
    QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QTRY_VERIFY(label->isVisible());
    const QString cut = unreadablePart(dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    // The dialog is no wider, and grows down no further than its screen.
    QCOMPARE(dialog->width(), 348);
    QVERIFY(dialog->height() >= 391);
    QVERIFY(dialog->height() <= qMax(391, dialog->screen()->availableGeometry().height()));

    // Downloading again: back to its usual size.
    m_flow->onDownloadStarted();
    // A new download puts the dialog back at exactly its usual size after it grew for a long
    // failure text.
    QCOMPARE(dialog->size(), QSize(348, 391));
}

void TestSelfUpdateFlow::windowGoesAwayWithDialogsUp_data()
{
    // The number picks which dialog is up when the window goes; any other number opens the
    // progress dialog.
    QTest::addColumn<int>("dialog");
    QTest::newRow("question") << 0;
    QTest::newRow("retry box") << 1;
    QTest::newRow("check failure") << 2;
    QTest::newRow("progress") << 3;
}

void TestSelfUpdateFlow::windowGoesAwayWithDialogsUp()
{
    QFETCH(int, dialog);
    switch (dialog) {
    case 0: m_flow->showUpdateQuestion(offer(true)); break;
    case 1: m_flow->onFailure(QStringLiteral("x")); break;
    case 2: m_flow->startUserCheck(); break;
    default: m_flow->onDownloadStarted(); break;
    }
    QPointer<QWidget> up = QApplication::activeModalWidget();
    QVERIFY(up);
    QPointer<SelfUpdateFlow> flow(m_flow);
    m_window.reset();
    // Plain checks, not retries: the dialog and the flow are gone as soon as reset returns.
    QVERIFY(!up);
    QVERIFY(!flow);
    // Nothing is left behind to answer into the freed flow.
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
}

void TestSelfUpdateFlow::receiptWaitsAndShowsOnce()
{
    const QString path = RemoteUpdate::installReceiptPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"status":"failed","code":3})");
    file.close();
    // Reading the receipt deletes its file and keeps the message pending until it can be shown.
    m_flow->checkLastInstallReceipt();
    QVERIFY(!QFile::exists(path));
    const QString message = QStringLiteral("上次更新未完成（错误码 3）。请重试更新。");
    QCOMPARE(m_flow->pendingReceiptMessage(), message);

    bool blocked = true;
    // The blocker captures blocked by reference, so changing the local decides each later showing
    // call.
    m_flow->setReceiptBlocker([&blocked] { return blocked; });
    m_flow->showInstallReceiptResult();
    QVERIFY(!QApplication::activeModalWidget());
    m_quitting = true;
    blocked = false;
    // Quitting holds the receipt back on its own, even with the blocker open, and the message
    // stays pending.
    m_flow->showInstallReceiptResult();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_flow->pendingReceiptMessage(), message);

    m_quitting = false;
    m_flow->showInstallReceiptResult();
    auto *box = modal<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->text(), message);
    // Showing the box clears the pending message, which is why a second call adds no box.
    QVERIFY(m_flow->pendingReceiptMessage().isEmpty());
    // Once only.
    m_flow->showInstallReceiptResult();
    QCOMPARE(m_window->findChildren<QMessageBox *>().size(), 1);
    // Closing the box lets cleanup's wait for no active modal succeed.
    box->buttons().first()->click();
}

QTEST_MAIN(TestSelfUpdateFlow)
#include "tst_selfupdateflow.moc"
