/*
 * Turns the update checker's signals into what the user sees: a question when an update is
 * offered, a progress dialog during download, a failure message with retry, and a report of the
 * previous install. The offer last received is kept in m_info (with m_infoHeld), and every retry
 * path downloads that held offer through downloadHeldUpdate. m_userStartedCheck decides whether a
 * failed check is shown or only logged. The question, progress dialog, retry box and check-failed
 * box are each kept by one pointer, so a second event rewrites the window already up instead of
 * opening another. checkLastInstallReceipt must run before showInstallReceiptResult, which shows
 * and clears what the former stored.
 */
#include "app/SelfUpdateFlow.h"

#include "app/dialogs/UpdateAvailableDialog.h"
#include "app/dialogs/UpdateDownloadProgressDialog.h"
#include "cloud/LoginController.h"
#include "cloud/RemoteUpdater.h"
#include "platform/installer/PrivateFolderChain.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QtDebug>

#include <algorithm>

namespace {

// A receipt is a few dozen bytes; anything far larger is not one.
constexpr qint64 kMaxReceiptBytes = 64 * 1024;

// The texts of the update belong to the main window's translation context.
QString windowText(const char *source)
{
    return QCoreApplication::translate("HeadphonesDevice", source);
}

// The folder the updater refused, as its name stands, and what the user can
// do about it, in the interface's language.
QString folderRefusalText(const QString &problemText)
{
    using Reason = PrivateFolderChain::Reason;
    // readProblem splits the refusal detail into a folder and a reason, and each reason maps to
    // exactly one advice line below.
    const PrivateFolderChain::Problem problem = PrivateFolderChain::readProblem(problemText);
    QString advice;
    switch (problem.reason) {
    case Reason::WritableByOthers:
    case Reason::WritableByGroup:
        advice = windowText("其他用户可以更改此文件夹，请将它设为仅您自己可写。");
        break;
    case Reason::OwnedByAnotherUser:
        advice = windowText("此文件夹属于其他用户，它必须归您所有。");
        break;
    case Reason::LinkOwnedByAnotherUser:
        advice = windowText("此链接属于其他用户，它必须归您所有。");
        break;
    case Reason::AccountsUnreadable:
        advice = windowText("无法读取账户列表，因此无法检查此文件夹。");
        break;
    case Reason::NotAFolder:
        advice = windowText("此处不是文件夹，请将它移走或重命名。");
        break;
    case Reason::TooManyLinks:
        advice = windowText("通往此文件夹的链接过多或构成循环，请检查这些链接。");
        break;
    case Reason::Other:
        advice = windowText("无法使用此文件夹，请确认它存在且您可以写入。");
        break;
    }
    // With no folder named, only the advice is returned; otherwise the folder sits on its own line
    // above it.
    return problem.folder.isEmpty() ? advice : problem.folder + QLatin1Char('\n') + advice;
}

// Trims the version and adds "V." unless it already starts with V or v; for example " 2.1.0 "
// gives "V.2.1.0" and "v2.1" stays "v2.1".
QString displayVersion(const QString &version)
{
    const QString v = version.trimmed();
    if (v.startsWith(QLatin1Char('V'), Qt::CaseInsensitive))
        return v;
    return QStringLiteral("V.") + v;
}

} // namespace

// Parented to the window so it goes away with it; connecting here means no updater signal sent
// after construction is missed.
SelfUpdateFlow::SelfUpdateFlow(RemoteUpdate::RemoteUpdater *updater, QWidget *window)
    : QObject(window), m_updater(updater), m_window(window)
{
    connectUpdater();
}

SelfUpdateFlow::~SelfUpdateFlow() = default;

void SelfUpdateFlow::setQuittingProbe(std::function<bool()> probe)
{
    m_quitting = std::move(probe);
}

void SelfUpdateFlow::setReceiptBlocker(std::function<bool()> blocker)
{
    m_receiptBlocked = std::move(blocker);
}

UpdateDownloadProgressDialog *SelfUpdateFlow::progressDialog() const
{
    return m_progressDialog;
}

UpdateAvailableDialog *SelfUpdateFlow::questionDialog() const
{
    return m_question;
}

bool SelfUpdateFlow::isQuitting() const
{
    // With no probe set the flow never counts as quitting.
    return m_quitting && m_quitting();
}

void SelfUpdateFlow::connectUpdater()
{
    using RemoteUpdate::RemoteUpdater;
    connect(m_updater, &RemoteUpdater::upToDate, this, &SelfUpdateFlow::onUpToDate);
    // An offer ends a user-started check, so a later automatic failure is only logged.
    connect(m_updater, &RemoteUpdater::updateAvailable, this, [this](const RemoteUpdate::UpdateInfo &info) {
        m_userStartedCheck = false;
        showUpdateQuestion(info);
    });
    connect(m_updater, &RemoteUpdater::checkFailed, this, &SelfUpdateFlow::onCheckFailed);
    connect(m_updater, &RemoteUpdater::downloadStarted, this, &SelfUpdateFlow::onDownloadStarted);
    connect(m_updater, &RemoteUpdater::downloadProgress, this, &SelfUpdateFlow::onDownloadProgress);
    connect(m_updater, &RemoteUpdater::downloadFinished, this, &SelfUpdateFlow::onDownloadFinished);
    connect(m_updater, &RemoteUpdater::downloadFailed, this, &SelfUpdateFlow::onFailure);
    connect(m_updater, &RemoteUpdater::hashVerificationFailed, this, &SelfUpdateFlow::onFailure);
    connect(m_updater, &RemoteUpdater::installerLaunchFailed, this, &SelfUpdateFlow::onFailure);
    // The badge is hidden before the quit request goes out, since the pending update is being
    // installed.
    connect(m_updater, &RemoteUpdater::requestApplicationQuit, this, [this] {
        setBadgeVisible(false);
        emit quitRequested();
    });
}

void SelfUpdateFlow::onUpToDate()
{
    m_userStartedCheck = false;
    m_infoHeld = false;
    setBadgeVisible(false);
    // Same argument order as showUpdateQuestion sends: not below the minimum, not forced, no offer
    // held.
    emit offerChanged(false, false, false);
}

void SelfUpdateFlow::setBadgeVisible(bool visible)
{
    // Emits even when the visibility is unchanged.
    m_badgeShown = visible;
    emit badgeVisibilityChanged(visible);
}

void SelfUpdateFlow::startAutomaticCheck()
{
    m_userStartedCheck = false;
    // Automatic checks fail silently; only the log records them.
    m_updater->checkForUpdates();
}

void SelfUpdateFlow::startUserCheck()
{
    m_userStartedCheck = true;
    // A failure of this check will be shown in a warning box.
    m_updater->checkForUpdates();
}

void SelfUpdateFlow::showBox(QMessageBox *box)
{
    // The box deletes itself when closed, and blocks the whole application while up.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void SelfUpdateFlow::onCheckFailed(const QString &message)
{
    // Read, then cleared, so the flag answers only this one check.
    const bool userStarted = m_userStartedCheck;
    m_userStartedCheck = false;
    if (!userStarted) {
        qInfo().noquote() << QStringLiteral("[Update] auto-check failed: %1").arg(message);
        return;
    }
    const QString reason = message.trimmed();
    const QString text = windowText("检查更新失败：%1").arg(reason.isEmpty() ? windowText("网络异常") : reason);
    // A second failure while the box is up only rewrites its text.
    if (m_checkFailedBox) {
        m_checkFailedBox->setText(text);
        return;
    }
    m_checkFailedBox =
        new QMessageBox(QMessageBox::Warning, windowText("检查更新"), text, QMessageBox::Ok, m_window);
    showBox(m_checkFailedBox);
}

QString SelfUpdateFlow::updateTitle() const
{
    // With no offer held the title is the ordinary new-version one.
    return m_infoHeld && m_info.belowMinSupported ? windowText("版本过低") : windowText("发现新版本");
}

void SelfUpdateFlow::downloadHeldUpdate()
{
    // After onUpToDate nothing is held, so a retry then does nothing.
    if (m_infoHeld)
        m_updater->downloadAndInstall(m_info);
}

void SelfUpdateFlow::showUpdateQuestion(const RemoteUpdate::UpdateInfo &info)
{
    // Each offer replaces the held one, so retries always fetch the newest offer.
    m_info = info;
    m_infoHeld = true;
    emit offerChanged(info.belowMinSupported, info.force, true);

    QString title;
    QString message;
    if (info.belowMinSupported) {
        title = windowText("版本过低");
        message = windowText("当前版本已低于最低支持，请安装更新后继续使用。");
    } else {
        title = windowText("发现新版本");
        message = info.force ? windowText("系统检测有新版本，是否立即升级？")
                             : windowText("系统检测有新版本，是否立即更新？");
    }
    // A forced offer's decline button quits instead of cancelling.
    const QString cancel = info.force ? windowText("退出") : windowText("取消");
    // A newer answer while the question is up takes its place in the same dialog.
    m_questionForced = info.force;
    if (m_question) {
        m_question->setContent(title, message, cancel, windowText("立即升级"));
        return;
    }
    auto *dialog = new UpdateAvailableDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContent(title, message, cancel, windowText("立即升级"));
    // The choice is read when the dialog finishes, before its close deletes it.
    connect(dialog, &QDialog::finished, this, [this, dialog] { onQuestionAnswered(dialog->choice()); });
    m_question = dialog;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void SelfUpdateFlow::onQuestionAnswered(int choice)
{
    // Cleared first so the next offer opens a new dialog rather than rewriting a closed one.
    m_question = nullptr;
    // While quitting, the answer is dropped: no download, no quit request, no badge.
    if (isQuitting())
        return;
    if (choice == UpdateAvailableDialog::Confirmed) {
        downloadHeldUpdate();
        return;
    }
    // Declining a forced update quits the application.
    if (m_questionForced) {
        emit quitRequested();
        return;
    }
    // Declining an optional update leaves a badge as a reminder.
    setBadgeVisible(true);
    emit updateSetAside();
}

void SelfUpdateFlow::onDownloadStarted()
{
    // On a retry the existing dialog is reused: back to the progress page at 0%, and shown again
    // if it was hidden.
    if (m_progressDialog) {
        m_progressDialog->showDownloading();
        m_progressDialog->setProgress(0);
        m_progressDialog->setProgressText(windowText("升级中"));
        if (!m_progressDialog->isVisible()) {
            m_progressDialog->show();
            m_progressDialog->raise();
            m_progressDialog->activateWindow();
        }
        return;
    }
    // Version and notes come from the held offer, empty when there is none.
    const QString version = m_infoHeld ? displayVersion(m_info.latestVersion) : QString();
    auto *dialog = new UpdateDownloadProgressDialog(updateTitle(), version,
                                                    m_infoHeld ? m_info.releaseNotes : QString(), m_window);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setProgress(0);
    dialog->setProgressText(windowText("升级中"));
    dialog->show();
    m_progressDialog = dialog;
    // The retry button on the failure page reruns the download of the held offer.
    connect(dialog, &UpdateDownloadProgressDialog::retryRequested, this, &SelfUpdateFlow::downloadHeldUpdate);
    connect(dialog, &UpdateDownloadProgressDialog::failureCancelled, this,
            &SelfUpdateFlow::onProgressFailureDismissed);
}

void SelfUpdateFlow::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // Once the failure page is up, late progress signals are ignored.
    if (!m_progressDialog || m_progressDialog->isFailureShown())
        return;
    // An unknown total (0 or negative) cannot give a percentage and would divide by zero; the bar
    // is reset and shows only the text.
    if (bytesTotal < 1) {
        m_progressDialog->setProgress(-1);
        m_progressDialog->setProgressText(windowText("升级中"));
        return;
    }
    // For example 3,500,000 of 10,000,000 bytes gives 35; the clamp keeps a received count above
    // the total at 100.
    const int percent = static_cast<int>(std::clamp<qlonglong>(bytesReceived * 100 / bytesTotal, 0, 100));
    m_progressDialog->setProgress(percent);
    m_progressDialog->setProgressText(windowText("升级中 %1%").arg(percent));
}

void SelfUpdateFlow::onDownloadFinished()
{
    if (!m_progressDialog || m_progressDialog->isFailureShown())
        return;
    // The bar is filled even if the last progress signal stopped short of 100%.
    m_progressDialog->setProgress(100);
    m_progressDialog->setProgressText(windowText("安装程序启动中..."));
}

void SelfUpdateFlow::onFailure(const QString &message)
{
    const QString raw = message.trimmed();
    // The updater's texts are known by their first line; a line after it
    // names a file or folder, whose name may hold any word.
    const QString first = raw.section(QLatin1Char('\n'), 0, 0);
    const QString detail = raw.section(QLatin1Char('\n'), 1).trimmed();
    // The lookup uses only the first line; an empty result means the failure has no friendly text.
    QString text = LoginController::friendlyUpdateErrorText(first);
    // The user only sees generic text here, so the raw message goes to the log.
    if (text.isEmpty() && !raw.isEmpty())
        qWarning().noquote() << QStringLiteral("[Update] failure (generic UI): %1").arg(raw);
    if (text.isEmpty()) {
        // An empty message gives only the try-later text.
        text = raw.isEmpty() ? windowText("请稍后重试") : windowText("升级未成功，请稍后重试。");
        // Said nowhere else: what to mend (a folder that is not the user's alone).
        if (first == RemoteUpdate::RemoteUpdater::downloadFolderFailure())
            text += QLatin1Char('\n') + folderRefusalText(detail);
        else if (!detail.isEmpty())
            text += QLatin1Char('\n') + detail;
    }

    // The progress dialog's failure page wins; otherwise an open retry box is rewritten; only then
    // is a new box made.
    if (m_progressDialog) {
        m_progressDialog->showFailure(text);
        return;
    }
    if (m_retryBox) {
        m_retryBox->setText(text);
        return;
    }
    auto *box = new QMessageBox(m_window);
    box->setWindowTitle(updateTitle());
    box->setIcon(QMessageBox::Warning);
    box->setText(text);
    // Only the two custom buttons are shown; closing the box by its close button or Escape counts
    // as cancel.
    box->setStandardButtons(QMessageBox::NoButton);
    box->setWindowFlag(Qt::WindowCloseButtonHint, true);
    QPushButton *retry = box->addButton(windowText("重试"), QMessageBox::AcceptRole);
    box->addButton(windowText("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(retry);
    // The retry pointer stays valid because the box owns the button until it is deleted after
    // finishing.
    connect(box, &QDialog::finished, this, [this, box, retry] { onRetryBoxAnswered(box->clickedButton() == retry); });
    m_retryBox = box;
    showBox(box);
}

void SelfUpdateFlow::onRetryBoxAnswered(bool retry)
{
    m_retryBox = nullptr;
    // No retry is started while the application is quitting.
    if (retry && !isQuitting())
        downloadHeldUpdate();
}

void SelfUpdateFlow::onProgressFailureDismissed()
{
    // Dismissing the failure page sets the update aside, like declining an optional offer.
    setBadgeVisible(true);
    // Deleted later, not now, because the dialog's own key handler is still running.
    if (m_progressDialog)
        m_progressDialog->deleteLater();
    // The dialog is still on screen and inside its key handler here: whatever
    // waited for it would only find it and wait again.
    QMetaObject::invokeMethod(this, &SelfUpdateFlow::updateSetAside, Qt::QueuedConnection);
}

void SelfUpdateFlow::checkLastInstallReceipt()
{
    // Cleared first so that a missing or unreadable receipt leaves nothing to show.
    m_receiptMessage.clear();
    m_receiptFailure = false;
    QFile file(RemoteUpdate::installReceiptPath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable receipt is removed so it is not met again at every start.
        file.remove();
        return;
    }
    // At most kMaxReceiptBytes are read; a longer file is cut short and then fails to parse.
    const QByteArray content = file.read(kMaxReceiptBytes);
    file.close();
    // A receipt is reported once, whatever it holds.
    file.remove();

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    // A malformed receipt is already removed and is reported to no one.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject receipt = doc.object();
    const QString status = receipt.value(QStringLiteral("status")).toString();
    const QJsonValue codeValue = receipt.value(QStringLiteral("code"));
    // Only a JSON number is taken: {"code": 5} gives 5, {"code": "5"} or no code gives -1.
    const int code = codeValue.isDouble() ? codeValue.toInt(-1) : -1;
    const QString installer = receipt.value(QStringLiteral("installer")).toString();

    // Only this status counts as success; any other status, including a missing one, is reported
    // as a failure.
    if (status == QLatin1String("installer_started")) {
        m_receiptMessage = windowText("上次更新安装程序已成功启动。");
        return;
    }
    m_receiptMessage = windowText("上次更新未完成（错误码 %1）。请重试更新。").arg(code);
    if (!installer.trimmed().isEmpty())
        m_receiptMessage += windowText("\n安装包：%1").arg(installer);
    m_receiptFailure = true;
}

void SelfUpdateFlow::showInstallReceiptResult()
{
    // The message is cleared only when shown, so a blocked or quitting call leaves it for a later
    // call.
    if (m_receiptMessage.trimmed().isEmpty() || isQuitting())
        return;
    // Not over the login window; the message then stays unshown.
    if (m_receiptBlocked && m_receiptBlocked())
        return;
    const QString message = m_receiptMessage;
    const bool failure = m_receiptFailure;
    m_receiptMessage.clear();
    m_receiptFailure = false;
    showBox(new QMessageBox(failure ? QMessageBox::Warning : QMessageBox::Information, windowText("更新结果"),
                            message, QMessageBox::Ok, m_window));
}
