// The self-update engine against the fake server: the signed manifest
// request, the decision, retries, time-outs and size limits, the download
// into the user's private folder with its read-back hash check, and the
// hand-off to a recording launcher (nothing is ever started).
#include "CloudTestSupport.h"
#include "TestRsaKey.h"

#include "cloud/RemoteUpdater.h"
#include "cloud/ReplySizeLimit.h"
#include "language/AppLanguageManager.h"
#include "platform/installer/InMemoryUserAccounts.h"
#include "platform/installer/RecordingProcessLauncher.h"
#include "tests/support/fakeapi/FakeApiServer.h"
#include "tests/support/testenv/ReadOnlySettingsFile.h"
#include "tests/support/testenv/UnprivilegedUser.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using FakeApi::Backend;
using FakeApi::Fault;
using RemoteUpdate::RemoteUpdater;
using RemoteUpdate::UpdateInfo;

namespace {

// Route of the manifest on the fake server. init joins it to the server's base URL for the
// updater, and tests use it to set faults, count requests and read the last request there.
const QString manifestRoute = QStringLiteral("home/common/pcUpdate");
// Exact text that checkFailed carries when a check is asked for while another operation is still
// under way. Three tests compare against it: a second check, a check during read-back, and a check
// after a failure listener's restart.
const QString busy = QStringLiteral("Updater is busy. Please wait for the current operation to finish.");

// Every message logged while a test runs, in arrival order. init clears it. loggedEvents,
// loggedEvent and heldAtRefusal read it, and several tests check it for whole lines.
QStringList g_log;
// The handler that was in place before init installed captureMessage. cleanup puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Every message, of any type, goes into g_log. Only fatal ones are also passed to the previous
// handler, so ordinary messages never reach the test output while the capture is installed.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log.append(message);
    if (type == QtFatalMsg && g_previousHandler)
        g_previousHandler(type, context, message);
}

// Names of the structured events, in order. An event line is one starting with "[UpdateEvent] "
// whose rest is parsed as a JSON object. If the rest is not a JSON object, the document's object()
// is empty, so that line yields an empty name instead of failing.
QStringList loggedEvents()
{
    QStringList names;
    for (const QString &line : std::as_const(g_log)) {
        // The 14 cut off is the length of "[UpdateEvent] ": one bracket, eleven letters, the
        // closing bracket and a space.
        if (line.startsWith(QLatin1String("[UpdateEvent] ")))
            names.append(QJsonDocument::fromJson(line.mid(14).toUtf8()).object().value("event").toString());
    }
    return names;
}

// The first event whose "event" field equals `name`, or an empty object when none does. Reading a
// field of the empty object gives an undefined value, so a missing event makes the caller's
// comparison fail instead of crashing.
QJsonObject loggedEvent(const QString &name)
{
    for (const QString &line : std::as_const(g_log)) {
        if (!line.startsWith(QLatin1String("[UpdateEvent] ")))
            continue;
        const QJsonObject event = QJsonDocument::fromJson(line.mid(14).toUtf8()).object();
        // The first match wins. A later event of the same name is never looked at.
        if (event.value("event").toString() == name)
            return event;
    }
    return {};
}

// The count a size limit's warning line reports ("... (N seen); ..."), or -1.
qint64 heldAtRefusal(const QString &start)
{
    for (const QString &line : std::as_const(g_log)) {
        // The line must be `start` followed by " (". The number then runs from just after the
        // parenthesis to the next space. For example, with start "[Update] X" and line "[Update] X
        // (70000 seen); ...", mid gives "70000 seen); ..." and section gives "70000". Text that is
        // not a number there reads as 0.
        if (line.startsWith(start + QStringLiteral(" (")))
            return line.mid(start.size() + 2).section(QLatin1Char(' '), 0, 0).toLongLong();
    }
    // -1 when no line matched. Every caller's range check then fails.
    return -1;
}

// Lowercase hexadecimal, since toHex writes lowercase. publish puts this spelling into the
// manifest, and tests build expected hashes with it.
QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every signal of the engine as one line, in order.
class SignalLog : public QObject
{
public:
    // Connects to each engine signal in the constructor. Every emission appends one line in
    // emission order, and signals with a message append "name: message". Connections end when the
    // log is destroyed, so each test's local SignalLog sees only its own test's signals.
    explicit SignalLog(RemoteUpdater *u)
    {
        connect(u, &RemoteUpdater::checkStarted, this, [this] { lines << "checkStarted"; });
        connect(u, &RemoteUpdater::checkFinished, this, [this] { lines << "checkFinished"; });
        connect(u, &RemoteUpdater::updateAvailable, this, [this] { lines << "updateAvailable"; });
        connect(u, &RemoteUpdater::upToDate, this, [this] { lines << "upToDate"; });
        connect(u, &RemoteUpdater::checkFailed, this, [this](const QString &m) { lines << "checkFailed: " + m; });
        connect(u, &RemoteUpdater::checkRetrying, this, [this](const QString &m) { lines << "checkRetrying: " + m; });
        connect(u, &RemoteUpdater::downloadStarted, this, [this] { lines << "downloadStarted"; });
        connect(u, &RemoteUpdater::downloadFinished, this, [this] { lines << "downloadFinished"; });
        connect(u, &RemoteUpdater::downloadFailed, this, [this](const QString &m) { lines << "downloadFailed: " + m; });
        connect(u, &RemoteUpdater::downloadRetrying, this,
                [this](const QString &m) { lines << "downloadRetrying: " + m; });
        connect(u, &RemoteUpdater::hashVerificationFailed, this,
                [this](const QString &m) { lines << "hashVerificationFailed: " + m; });
        connect(u, &RemoteUpdater::installerStarted, this, [this] { lines << "installerStarted"; });
        connect(u, &RemoteUpdater::installerLaunchFailed, this,
                [this](const QString &m) { lines << "installerLaunchFailed: " + m; });
        connect(u, &RemoteUpdater::requestApplicationQuit, this, [this] { lines << "requestApplicationQuit"; });
    }
    // Tests clear this between phases, for example between the check and the download, to compare
    // each phase alone.
    QStringList lines;
};

} // namespace

// init gives every test a fresh settings scope, temporary folder, fake server, updater and
// launcher. cleanup tears them down, so no state carries from one test to the next.
class TestRemoteUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void manifestRequestIsSignedWithTheBuiltInKey();
    void manifestIsAskedForInTheChosenLanguage_data();
    void manifestIsAskedForInTheChosenLanguage();
    void offeredUpdateIsDownloadedVerifiedAndHandedOver();
    void relayGetsTenArguments();
    void decision_data();
    void decision();
    void manifestFailuresAreFinal_data();
    void manifestFailuresAreFinal();
    void failingRequestIsRetriedTwice();
    void checkTimesOut();
    void secondCheckWhileBusyIsRefused();
    void handOffStateIsRecoveredAtNextCheck();
    void manifestUrlRefusals_data();
    void manifestUrlRefusals();
    void downloadRefusals_data();
    void downloadRefusals();
    void urlEndingInSlashSavesInstallerExe();
    void downloadFolderMustBePrivate_data();
    void downloadFolderMustBePrivate();
    void foldersTheProgramMakesAreNarrowed();
    void changedAfterItsCheckIsNotStarted_data();
    void changedAfterItsCheckIsNotStarted();
    void readBackWithoutAnswerIsRefused();
    void sharedTemporaryFolderIsNotUsed_data();
    void sharedTemporaryFolderIsNotUsed();
    void expectedHashSpellings_data();
    void expectedHashSpellings();
    void emptyFileHashesOnce();
    void installerChangedOnDiskAfterItsDownloadIsRefused();
    void mismatchNamesAFileItCouldNotDelete();
    void checkWhileTheInstallerIsReadBackIsRefused();
    void updaterDestroyedWhileReadingBackStopsTheReader();
    void oversizeManifestIsRefused_data();
    void oversizeManifestIsRefused();
    void oversizeInstallerIsRefused_data();
    void oversizeInstallerIsRefused();
    void downloadErrorsAreRetriedThenFinal_data();
    void downloadErrorsAreRetriedThenFinal();
    void retryMessageKeepsPercentSignsOfTheReason();
    void slowDownloadDoesNotTimeOutButSilenceDoes();
    void listenerMayDownloadFromUpdateAvailable();
    void launchFailureLeavesTheInstaller();
    void checkStartedFromAFailureListenerKeepsItsState();

private:
    // Serves a signed manifest for `version` with an installer of `bytes` under `fileName`.
    UpdateInfo publish(const QString &version, const QString &fileName, const QByteArray &bytes,
                       const QString &minimum = QString(), bool inEnvelope = true);
    bool runCheck(); // true when the check finished within the bound
    QString downloadFolder() const;
    // Runs a download of `info` until it is handed over or refused.
    bool runDownload(const UpdateInfo &info);

    // Made first in init and dropped last in cleanup, after the updater and the temporary folder
    // are gone.
    std::unique_ptr<CloudTest::SettingsScope> m_settings;
    // Holds the "program", "tmp" and "home" folders. TMPDIR and HOME point into it while a test
    // runs.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The values TMPDIR and HOME had before init. A null array means the variable was unset, and
    // cleanup then unsets it again instead of setting it empty.
    QByteArray m_previousTmp;
    QByteArray m_previousHome;
    // Parented to the test object, yet deleted explicitly in cleanup, so each test gets a newly
    // started server.
    FakeApi::FakeApiServer *m_server = nullptr;
    // updaterDestroyedWhileReadingBackStopsTheReader sets this to null after the updater destroys
    // itself. The delete in cleanup is then a no-op.
    RemoteUpdater *m_updater = nullptr;
    // The updater keeps a pointer to this launcher. init assigns a fresh one, which clears the
    // starts recorded and any failStarts setting left by the previous test.
    RecordingProcessLauncher m_launcher;
};

// The version set here, 0.1.26, is the running version the decision rows compare against and the
// one the User-Agent header reports.
void TestRemoteUpdater::initTestCase()
{
    CloudTest::bypassProxy();
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.26"));
    // Every published manifest is signed with this key, so a key that failed to load would fail
    // every test later.
    QVERIFY(CloudTest::TestRsaKey::shared().isValid());
}

void TestRemoteUpdater::init()
{
    // The settings scope exists before anything in the test touches QSettings.
    m_settings = std::make_unique<CloudTest::SettingsScope>();
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // m_tmp was created before TMPDIR changed, so it lies in the real temporary folder. Only
    // temporary paths looked up afterwards land in its "tmp" folder, where
    // sharedTemporaryFolderIsNotUsed plants its traps.
    m_previousTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_tmp->filePath(QStringLiteral("tmp"))));
    // The user's cache folder, where installers go, follows HOME.
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_tmp->filePath(QStringLiteral("home"))));
    // The three folders are made before the updater is configured to use "program". Under root,
    // downloadFolderMustBePrivate later rebuilds "home" with its own owner and mode.
    for (const char *folder : {"program", "tmp", "home"})
        QDir(m_tmp->path()).mkdir(QLatin1String(folder));

    m_server = new FakeApi::FakeApiServer(this);
    QVERIFY(m_server->start());
    // Assigning a new launcher resets it, while the updater keeps pointing at the same member.
    m_launcher = RecordingProcessLauncher();
    m_updater = new RemoteUpdater(this);
    m_updater->setManifestUrl(QUrl(m_server->baseUrl() + manifestRoute));
    // The fake server speaks plain http, so http is allowed here. The refusal tests turn it off
    // again.
    m_updater->setAllowHttp(true);
    m_updater->setRequireSignature(true);
    // The public half of the test key, the key publish signs with, so only manifests signed by
    // publish pass the required signature check.
    m_updater->setTrustedManifestPublicKeyPem(CloudTest::TestRsaKey::shared().publicKeyPem());
    m_updater->setProcessLauncher(&m_launcher);
    m_updater->setProgramDirectory(m_tmp->filePath(QStringLiteral("program")));
    // With a base of 40 ms the retries wait 40 ms and then 80 ms. The retry tests read exactly
    // those numbers in the retry messages.
    m_updater->setRetryBaseDelayMs(40);
    m_updater->setCheckTimeoutMs(5000);
    m_updater->setDownloadTimeoutMs(5000);

    // The log is cleared before the handler is installed, so it holds only messages from the test
    // body onward.
    g_log.clear();
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

void TestRemoteUpdater::cleanup()
{
    // The handler is restored before the updater is deleted, so messages from its destruction go
    // to the previous handler and not into g_log.
    qInstallMessageHandler(g_previousHandler);
    delete m_updater;
    delete m_server;
    // For each variable, a value that was null before init is removed, and any other value is
    // written back as it was.
    for (const auto &[name, previous] : {std::pair{"TMPDIR", m_previousTmp}, std::pair{"HOME", m_previousHome}}) {
        if (previous.isNull())
            qunsetenv(name);
        else
            qputenv(name, previous);
    }
    // The temporary folder goes only after the environment no longer points into it.
    m_tmp.reset();
    m_settings.reset();
}

QString TestRemoteUpdater::downloadFolder() const
{
    // The engine's folder follows HOME, so it should lie under the test's "home".
    const QString folder = RemoteUpdater::downloadFolder();
    // Never outside this test's own folder.
    return folder.startsWith(m_tmp->filePath(QStringLiteral("home/"))) ? folder : QString();
}

// The spies exist before downloadAndInstall is called, so refusals emitted inside that call are
// counted too. The result is false when none of the three signals comes within 10 s.
bool TestRemoteUpdater::runDownload(const UpdateInfo &info)
{
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    QSignalSpy refused(m_updater, &RemoteUpdater::hashVerificationFailed);
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    m_updater->downloadAndInstall(info);
    return QTest::qWaitFor([&] { return started.size() + refused.size() + failed.size() > 0; }, 10000);
}

// The signed text and the JSON name some fields differently: "force" against "isForce",
// "releaseNotes" against "versionLog". The signed text always has a minSupportedVersion line, even
// when empty, while the JSON carries the field only when it is set. The checks pass in both cases,
// so verification must treat an absent field as empty.
UpdateInfo TestRemoteUpdater::publish(const QString &version, const QString &fileName, const QByteArray &bytes,
                                      const QString &minimum, bool inEnvelope)
{
    m_server->backend().setFile(fileName, bytes);
    // The URL the fake server serves the stored bytes at. It goes into both the manifest and the
    // returned info.
    const QString url = m_server->fileUrl(fileName).toString();
    const QString sha = sha256Hex(bytes);
    // For version "0.2" with no minimum, this text is
    // "latestVersion=0.2\ndownloadUrl=<url>\nsha256=<hex>\nforce=false\nminSupportedVersion=\nreleaseNotes=notes",
    // in this fixed order.
    const QByteArray text = "latestVersion=" + version.toUtf8() + "\ndownloadUrl=" + url.toUtf8() + "\nsha256="
                            + sha.toUtf8() + "\nforce=false\nminSupportedVersion=" + minimum.toUtf8()
                            + "\nreleaseNotes=notes";
    QJsonObject manifest{{"latestVersion", version},
                         {"downloadUrl", url},
                         {"sha256", sha},
                         {"isForce", false},
                         {"versionLog", "notes"},
                         {"signature", QString::fromLatin1(CloudTest::TestRsaKey::shared().signBase64(text))}};
    if (!minimum.isEmpty())
        manifest.insert("minSupportedVersion", minimum);
    // With inEnvelope the manifest is served inside a data envelope, which the engine logs as
    // unwrapped. decision passes false to serve it bare.
    m_server->backend().setUpdateManifest(manifest, inEnvelope);
    // Mirrors what a check would offer, so a test can call downloadAndInstall directly without
    // running a check first.
    UpdateInfo info;
    info.latestVersion = version;
    info.downloadUrl = url;
    info.sha256 = sha;
    info.releaseNotes = QStringLiteral("notes");
    info.minSupportedVersion = minimum;
    info.signature = manifest.value("signature").toString();
    return info;
}

// checkFinished may already have been emitted inside checkForUpdates, for example on a synchronous
// refusal, so the spy is looked at before waiting up to 5 s.
bool TestRemoteUpdater::runCheck()
{
    QSignalSpy finished(m_updater, &RemoteUpdater::checkFinished);
    m_updater->checkForUpdates();
    return !finished.isEmpty() || finished.wait(5000);
}

// The manifest is asked for with a POST with an empty body. There is no token header; signing
// headers take its place. The header list and its log lines are checked in full.
void TestRemoteUpdater::manifestRequestIsSignedWithTheBuiltInKey()
{
    publish("0.1.26", "a.exe", "x");
    QSettings().setValue("ui/locale", "en_US");
    QVERIFY(runCheck());
    const FakeApi::HttpRequest request = m_server->lastRequest(manifestRoute);
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.body.isEmpty());
    QVERIFY(request.signatureValid);
    QVERIFY(!request.hasHeader("token"));
    QCOMPARE(request.header("User-Agent"), QByteArray("VELKORA/0.1.26 (RemoteUpdate)"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The saved locale en_US is sent as the two-letter code "en".
    QCOMPARE(request.header("lang"), QByteArray("en"));
    const QByteArray timestamp = request.header("timestamp");
    // The timestamp header is exactly ten characters long.
    QCOMPARE(timestamp.size(), 10);
    // The fixed key the sign header is expected to be computed with, compared against what the
    // request carried.
    const QByteArray key = "7c3a91e0d4b85f26a0e19c4d73b2f851";
    // Recomputed here with CloudTest::hmacSha1Hex over the key joined with this request's
    // timestamp, so the expected value changes with every request.
    QCOMPARE(request.header("sign"), CloudTest::hmacSha1Hex(key + timestamp, key).toLatin1());

    // The request must be logged as these seven lines, one after another in this order, with
    // headers in the order they were set and the empty body written as "<empty>".
    const QStringList expected{
        QStringLiteral("[Update][Request] method=POST url=%1").arg(m_server->baseUrl() + manifestRoute),
        QStringLiteral("[Update][Request] header User-Agent=VELKORA/0.1.26 (RemoteUpdate)"),
        QStringLiteral("[Update][Request] header Content-Type=application/x-www-form-urlencoded"),
        QStringLiteral("[Update][Request] header timestamp=%1").arg(QString::fromLatin1(timestamp)),
        QStringLiteral("[Update][Request] header lang=en"),
        QStringLiteral("[Update][Request] header sign=%1").arg(QString::fromLatin1(request.header("sign"))),
        QStringLiteral("[Update][Request] body=<empty>")};
    // Found by its first line, and then the following lines are compared as one block. Other
    // messages may come before or after the block, but not inside it.
    const qsizetype first = g_log.indexOf(expected.first());
    QVERIFY(first >= 0);
    QCOMPARE(g_log.mid(first, expected.size()), expected);
    QVERIFY(g_log.contains(QStringLiteral("[Update][Response] status=200 reason=OK netError=0 errorString=Unknown error")));
    QVERIFY(g_log.contains(QStringLiteral("[Update] manifest unwrapped from data envelope")));
}

// One row for each kind of settings store that settingsStoreKinds lists.
void TestRemoteUpdater::manifestIsAskedForInTheChosenLanguage_data()
{
    QTest::addColumn<SettingsStoreKind>("store");
    for (const auto &[store, name] : settingsStoreKinds())
        QTest::newRow(name) << store;
}

// The language the user picked this session, also one the store could not keep.
void TestRemoteUpdater::manifestIsAskedForInTheChosenLanguage()
{
    QFETCH(SettingsStoreKind, store);
    publish("0.1.26", "a.exe", "x");
    {
        // The system's language until the user picks one.
        QSettings settings;
        // A value is written before any lock is placed, so the store already exists when
        // lockSettingsStore takes it.
        settings.setValue("Device/pid", "1");
    }
    // The chosen code is whichever of en_US and zh_CN is not the system default. A request in the
    // chosen language therefore cannot come from the default by chance.
    const QString chosen = AppLanguageManager::systemDefaultLanguageCode() == QLatin1String("en_US")
                               ? QStringLiteral("zh_CN")
                               : QStringLiteral("en_US");
    const std::unique_ptr<ReadOnlySettingsFile> locked = lockSettingsStore(store);
    if (locked)
        QVERIFY2(locked->isValid(), qPrintable(locked->path()));
    // saveLanguageCode reports failure exactly when the store is locked. The check that follows
    // must still use the chosen code, so the choice has to outlive a failed save.
    QCOMPARE(AppLanguageManager::saveLanguageCode(chosen), !locked);
    QVERIFY(runCheck());
    // The header value comes from the chosen code through apiLanguageCode. In the signing test,
    // for example, en_US became "en".
    const QByteArray asked = AppLanguageManager::apiLanguageCode(chosen).toLatin1();
    QCOMPARE(m_server->lastRequest(manifestRoute).header("lang"), asked);
    QVERIFY(g_log.contains(QStringLiteral("[Update][Request] header lang=") + QLatin1String(asked)));
}

void TestRemoteUpdater::offeredUpdateIsDownloadedVerifiedAndHandedOver()
{
    // 3 MiB and 17 bytes, so the read-back runs in four blocks of at most 1 MiB each.
    const QByteArray installer(3 * 1024 * 1024 + 17, 'I');
    publish("0.2.0", "Velkora-0.2.0.exe", installer);
    QSignalSpy available(m_updater, &RemoteUpdater::updateAvailable);
    SignalLog log(m_updater);
    QVERIFY(runCheck());
    // A check that finds a newer version emits updateAvailable between checkStarted and
    // checkFinished.
    QCOMPARE(log.lines, (QStringList{"checkStarted", "updateAvailable", "checkFinished"}));
    const UpdateInfo offered = available.at(0).at(0).value<UpdateInfo>();
    QCOMPARE(offered.latestVersion, QStringLiteral("0.2.0"));
    QVERIFY(!offered.force);
    QCOMPARE(offered.releaseNotes, QStringLiteral("notes"));

    QSignalSpy hashed(m_updater, &RemoteUpdater::hashVerificationProgress);
    QSignalSpy quit(m_updater, &RemoteUpdater::requestApplicationQuit);
    log.lines.clear();
    m_updater->downloadAndInstall(offered);
    QVERIFY(quit.wait(10000));
    QCOMPARE(log.lines, (QStringList{"downloadStarted", "downloadFinished", "installerStarted",
                                     "requestApplicationQuit"}));
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("Velkora-0.2.0.exe"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), installer);
    // Progress comes after each block: 1, 2 and 3 MiB, and then the full 3 MiB + 17. The last
    // signal carries done equal to total.
    QCOMPARE(hashed.size(), 4); // 1 MiB blocks
    QCOMPARE(hashed.last(), (QVariantList{qlonglong(installer.size()), qlonglong(installer.size())}));
    QCOMPARE(m_launcher.starts.size(), 1);
    QCOMPARE(m_launcher.starts.at(0).program, path);
    // Without a relay in the program folder, the installer itself is started with these four
    // switches.
    QCOMPARE(m_launcher.starts.at(0).arguments,
             (QStringList{"/VERYSILENT", "/NORESTART", "/SUPPRESSMSGBOXES", "/RELAUNCHAPP"}));
    // The state stays LaunchingInstaller after the hand-off. handOffStateIsRecoveredAtNextCheck
    // shows the next check resets it to Idle.
    QCOMPARE(m_updater->state(), RemoteUpdater::LaunchingInstaller);
    QCOMPARE(loggedEvent("installer_launcher_started").value("runnerMode"), QJsonValue(false));
    QVERIFY(loggedEvent("check_start").value("ts_ms").isString());
}

// An empty file named InstallRelay in the program folder is enough to switch the hand-off to relay
// mode, as installer_launcher_started's runnerMode shows.
void TestRemoteUpdater::relayGetsTenArguments()
{
    const UpdateInfo info = publish("0.3", "setup.msi", "msi-bytes");
    QFile relay(m_tmp->filePath(QStringLiteral("program/InstallRelay")));
    QVERIFY(relay.open(QIODevice::WriteOnly));
    relay.close();
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    m_updater->downloadAndInstall(info);
    QVERIFY(started.wait(5000));
    const QString installer = QDir(downloadFolder()).filePath(QStringLiteral("setup.msi"));
    // Five option/value pairs make the ten arguments. The installer's switches travel as one
    // value, joined with the U+001F separator.
    const QStringList expected{"--wait-pid", QString::number(QCoreApplication::applicationPid()),
                               "--installer", installer,
                               "--workdir", QFileInfo(installer).absolutePath(),
                               "--args", QStringLiteral("/VERYSILENT\u001F/NORESTART\u001F/SUPPRESSMSGBOXES\u001F/RELAUNCHAPP"),
                               "--receipt", RemoteUpdate::installReceiptPath()};
    // installerStarted carries the program started and its arguments, and the launcher recorded
    // the same list.
    QCOMPARE(started.at(0).at(0).toString(), relay.fileName());
    QCOMPARE(started.at(0).at(1).toStringList(), expected);
    QCOMPARE(m_launcher.starts.at(0).arguments, expected);
    QVERIFY(RemoteUpdate::installReceiptPath().endsWith(QLatin1String("/remoteupdate/last-install-receipt.json")));
    QCOMPARE(loggedEvent("installer_launcher_started").value("runnerMode"), QJsonValue(true));
}

// The running version is 0.1.26. "0.1.9" is older because parts compare as numbers, 9 < 26, where
// a comparison of text would rank "9" above "2". "v9.9" is not offered at all. Latest 0.1.26 with
// minimum 0.2 is offered and forced, because the running version is below the minimum. A minimum
// equal to the running version forces nothing.
void TestRemoteUpdater::decision_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("force");
    QTest::newRow("same version") << "0.1.26" << "" << false << false;
    QTest::newRow("older") << "0.1.9" << "" << false << false;
    QTest::newRow("letter first") << "v9.9" << "" << false << false;
    QTest::newRow("newer") << "0.1.27" << "" << true << false;
    QTest::newRow("same version but below minimum") << "0.1.26" << "0.2" << true << true;
    QTest::newRow("minimum met") << "0.1.26" << "0.1.26" << false << false;
}

void TestRemoteUpdater::decision()
{
    QFETCH(QString, latest);
    QFETCH(QString, minimum);
    QFETCH(bool, offered);
    // Served bare, outside the data envelope, which must be accepted too.
    publish(latest, "a.exe", "x", minimum, false);
    QSignalSpy available(m_updater, &RemoteUpdater::updateAvailable);
    QSignalSpy upToDate(m_updater, &RemoteUpdater::upToDate);
    QVERIFY(runCheck());
    QCOMPARE(available.size(), offered ? 1 : 0);
    QCOMPARE(upToDate.size(), offered ? 0 : 1);
    if (offered) {
        const UpdateInfo info = available.at(0).at(0).value<UpdateInfo>();
        QTEST(info.force, "force");
        // In every offered row, force and belowMinSupported agree, and the logged event carries
        // the same force.
        QCOMPARE(info.belowMinSupported, info.force);
        QCOMPARE(loggedEvent("check_update_available").value("force").toBool(), info.force);
    }
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
}

// message is the checkFailed text, and reason is the reason field of the logged check_fail event.
// An errorCode with a data object is an API error. Without a data object, or with an array as
// data, the body is read as a bare manifest missing latestVersion. A top-level array parses
// without error but is no object, so the reason is the parser's "no error occurred".
void TestRemoteUpdater::manifestFailuresAreFinal_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    QTest::newRow("api error") << QByteArray(R"({"errorCode":7,"message":"busy","data":{"latestVersion":"9"}})")
                               << "Update API errorCode=7, message=busy" << "api_error";
    QTest::newRow("error without data object") << QByteArray(R"({"errorCode":7,"message":"busy"})")
                                               << "Missing or invalid latestVersion" << "Missing or invalid latestVersion";
    QTest::newRow("data an array") << QByteArray(R"({"errorCode":0,"data":[{"latestVersion":"9"}]})")
                                   << "Missing or invalid latestVersion" << "Missing or invalid latestVersion";
    QTest::newRow("json array") << QByteArray("[1]") << "Invalid manifest JSON: no error occurred"
                                << "no error occurred";
    QTest::newRow("unsigned") << QByteArray(R"({"latestVersion":"9","downloadUrl":"https://h/a.exe"})")
                              << "Manifest signature validation failed: Manifest signature is missing"
                              << "Manifest signature is missing";
    QTest::newRow("bad signature") << QByteArray(R"({"latestVersion":"9","downloadUrl":"u","signature":"AAAA"})")
                                   << "Manifest signature validation failed: Signature verification failed"
                                   << "Signature verification failed";
}

void TestRemoteUpdater::manifestFailuresAreFinal()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // The raw body replaces the served manifest on every request.
    m_server->setFault(manifestRoute, Fault::raw(body));
    SignalLog log(m_updater);
    QVERIFY(runCheck());
    QCOMPARE(log.lines, (QStringList{"checkStarted", "checkFailed: " + message, "checkFinished"}));
    // One request only: none of these failures is retried, unlike the status-500 case.
    QCOMPARE(m_server->requestCount(manifestRoute), 1);
    QTEST(loggedEvent("check_fail").value("reason").toString(), "reason");
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
}

// Every attempt emits checkStarted and checkFinished, so three attempts with two retry messages
// and one final failure make nine lines. The retries announce 40 ms and then 80 ms, numbered 1/2
// and 2/2.
void TestRemoteUpdater::failingRequestIsRetriedTwice()
{
    m_server->setFault(manifestRoute, Fault::status(500));
    SignalLog log(m_updater);
    QSignalSpy failed(m_updater, &RemoteUpdater::checkFailed);
    m_updater->checkForUpdates();
    QVERIFY(failed.wait(5000));
    QCOMPARE(log.lines.size(), 9);
    QCOMPARE(log.lines.at(0), QStringLiteral("checkStarted"));
    QVERIFY(log.lines.at(1).startsWith("checkRetrying: "));
    QVERIFY2(log.lines.at(1).endsWith(QStringLiteral(" \u2014 retrying update check in 40 ms (1/2).")),
             qPrintable(log.lines.at(1)));
    QCOMPARE(log.lines.at(2), QStringLiteral("checkFinished"));
    QCOMPARE(log.lines.at(3), QStringLiteral("checkStarted"));
    // Only the tail is checked on this line. The full dash separator is already checked on the
    // first retry message.
    QVERIFY(log.lines.at(4).endsWith(QStringLiteral(" retrying update check in 80 ms (2/2).")));
    QCOMPARE(log.lines.mid(5, 2), (QStringList{"checkFinished", "checkStarted"}));
    QVERIFY(log.lines.at(7).startsWith("checkFailed: "));
    QCOMPARE(log.lines.at(8), QStringLiteral("checkFinished"));
    QCOMPARE(m_server->requestCount(manifestRoute), 3);
    // The logged final failure carries the network error of the last 500 reply.
    QCOMPARE(loggedEvent("check_fail").value("networkError").toInt(), int(QNetworkReply::InternalServerError));
}

void TestRemoteUpdater::checkTimesOut()
{
    // A stalled reply never answers, so only the 100 ms bound can end the check. With no retries,
    // the first time-out is final.
    m_server->setFault(manifestRoute, Fault::of(Fault::Kind::Stall));
    m_updater->setCheckTimeoutMs(100);
    m_updater->setMaxRetries(0);
    SignalLog log(m_updater);
    QVERIFY(runCheck());
    QCOMPARE(log.lines, (QStringList{"checkStarted", "checkFailed: Update check timed out", "checkFinished"}));
    QCOMPARE(loggedEvent("check_fail").value("reason").toString(), QStringLiteral("Update check timed out"));
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
}

// The 100 ms delay keeps the first check in flight while the second is asked for. The refused call
// emits checkFailed and checkFinished but no checkStarted. The first check still ends with
// updateAvailable, and the server sees one request.
void TestRemoteUpdater::secondCheckWhileBusyIsRefused()
{
    publish("0.2", "a.exe", "x");
    m_server->setFault(manifestRoute, Fault::delay(100));
    SignalLog log(m_updater);
    QSignalSpy available(m_updater, &RemoteUpdater::updateAvailable);
    m_updater->checkForUpdates();
    m_updater->checkForUpdates();
    QCOMPARE(log.lines, (QStringList{"checkStarted", "checkFailed: " + busy, "checkFinished"}));
    QVERIFY(available.wait(5000));
    QCOMPARE(m_server->requestCount(manifestRoute), 1);
}

// A check that finds the state left at LaunchingInstaller resets it to Idle, logs that, and starts
// normally.
void TestRemoteUpdater::handOffStateIsRecoveredAtNextCheck()
{
    const UpdateInfo info = publish("0.2", "a.exe", "bytes");
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    m_updater->downloadAndInstall(info);
    QVERIFY(started.wait(5000));
    QCOMPARE(m_updater->state(), RemoteUpdater::LaunchingInstaller);
    QSignalSpy checkStarted(m_updater, &RemoteUpdater::checkStarted);
    m_updater->checkForUpdates();
    QCOMPARE(checkStarted.size(), 1);
    QVERIFY(g_log.contains(QStringLiteral("[Update] stale busy state recovered from LaunchingInstaller to Idle")));
}

// The URL is checked before checkStarted is emitted and before any event is logged. The upper-case
// "HTTP" scheme still counts as http.
void TestRemoteUpdater::manifestUrlRefusals_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowHttp");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QUrl() << true << "Manifest URL is not set or invalid";
    QTest::newRow("ftp") << QUrl("ftp://h/x") << true << "Manifest URL must use http:// or https://";
    QTest::newRow("http refused") << QUrl("HTTP://h/x") << false << "Manifest URL must use https:// (HTTP is disabled)";
}

void TestRemoteUpdater::manifestUrlRefusals()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowHttp);
    QFETCH(QString, message);
    m_updater->setManifestUrl(url);
    m_updater->setAllowHttp(allowHttp);
    SignalLog log(m_updater);
    m_updater->checkForUpdates();
    QCOMPARE(log.lines, (QStringList{"checkFailed: " + message, "checkFinished"}));
    QVERIFY(loggedEvents().isEmpty());
}

// Each row is refused inside downloadAndInstall, before downloadStarted. The escaped slash, NUL
// and backslash rows are refused with the installer-type message, even where the URL text ends in
// ".exe".
void TestRemoteUpdater::downloadRefusals_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sha");
    QTest::addColumn<bool>("allowHttp");
    QTest::addColumn<QString>("message");
    const QString sha(64, QLatin1Char('a'));
    QTest::newRow("no url") << "" << sha << true << "downloadUrl is empty";
    QTest::newRow("no sha") << "https://h/a.exe" << "" << true << "sha256 is required for downloadAndInstall";
    QTest::newRow("no scheme") << "h/a.exe" << sha << true << "downloadUrl is not a valid URL";
    QTest::newRow("ftp") << "ftp://h/a.exe" << sha << true << "downloadUrl must use http:// or https://";
    QTest::newRow("http refused") << "http://h/a.exe" << sha << false
                                  << "downloadUrl must use https:// (HTTP is disabled)";
    QTest::newRow("zip") << "https://h/a.zip" << sha << true << "Only .exe or .msi installers are allowed";
    QTest::newRow("no suffix") << "https://h/installer" << sha << true << "Only .exe or .msi installers are allowed";
    QTest::newRow("encoded slash") << "https://h/a.exe%2F.." << sha << true << "Only .exe or .msi installers are allowed";
    QTest::newRow("encoded NUL") << "https://h/a%00.exe" << sha << true << "Only .exe or .msi installers are allowed";
    QTest::newRow("encoded backslash") << "https://h/..%5C..%5Ca.exe" << sha << true
                                       << "Only .exe or .msi installers are allowed";
}

void TestRemoteUpdater::downloadRefusals()
{
    QFETCH(QString, url);
    QFETCH(QString, sha);
    QFETCH(bool, allowHttp);
    QFETCH(QString, message);
    m_updater->setAllowHttp(allowHttp);
    UpdateInfo info;
    info.latestVersion = QStringLiteral("9");
    info.downloadUrl = url;
    info.sha256 = sha;
    SignalLog log(m_updater);
    m_updater->downloadAndInstall(info);
    // A refusal is the only signal, yet the refused info is still recorded as the pending update.
    QCOMPARE(log.lines, QStringList{"downloadFailed: " + message});
    QCOMPARE(m_updater->pendingUpdate(), info);
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    QVERIFY(loggedEvents().isEmpty());
    // Nothing was written: the download folder is absent or empty.
    QVERIFY(!QDir(downloadFolder()).exists() || QDir(downloadFolder()).isEmpty());
}

// A URL whose path ends in a slash gives no file name, and the installer is saved as
// "installer.exe".
void TestRemoteUpdater::urlEndingInSlashSavesInstallerExe()
{
    m_server->backend().setFile(QStringLiteral("latest/"), "payload");
    UpdateInfo info;
    info.downloadUrl = m_server->fileUrl(QStringLiteral("latest/")).toString();
    info.sha256 = sha256Hex("payload");
    QSignalSpy finished(m_updater, &RemoteUpdater::downloadFinished);
    m_updater->downloadAndInstall(info);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toString(), QDir(downloadFolder()).filePath(QStringLiteral("installer.exe")));
}

void TestRemoteUpdater::downloadFolderMustBePrivate_data()
{
    // home, above (the cache folder's parent), cache (the user's), outer ("RemoteUpdate"), app
    QTest::addColumn<QString>("level");
    // link: to a private folder of the user elsewhere; link into open / link into sticky: to
    // one in a folder anyone may write to, not sticky / sticky; foreign: of another user;
    // open: 0777; sticky: 01777 of root; group: 0775 of the user's private group (group, list
    // failing: with the list of accounts failing part way); shared group: 0775 of a group with
    // another member
    QTest::addColumn<QString>("setup");
    // A refusal reads "<folder>: <reason>". The "list failing" row expects two lines, the group
    // reason and the unreadable account list.
    QTest::addColumn<QString>("reason"); // empty: accepted
    const QString others = QStringLiteral("writable by others");
    const QString owner = QStringLiteral("owned by another user");
    const QString group = QStringLiteral("writable by its group");
    QTest::newRow("home of the user's private group") << "home" << "group" << "";
    QTest::newRow("home of a shared group") << "home" << "shared group" << group;
    QTest::newRow("home through a link into a folder anyone may write to") << "home" << "link into open" << others;
    QTest::newRow("home through a link into a sticky folder") << "home" << "link into sticky" << "";
    QTest::newRow("cache folder in a folder others may write to") << "above" << "open" << others;
    QTest::newRow("cache folder in a sticky folder") << "above" << "sticky" << "";
    QTest::newRow("cache folder a link to a private folder") << "cache" << "link" << "";
    QTest::newRow("cache folder a link into a folder anyone may write to") << "cache" << "link into open" << others;
    QTest::newRow("cache folder of the user's private group") << "cache" << "group" << "";
    QTest::newRow("cache folder of a shared group") << "cache" << "shared group" << group;
    QTest::newRow("cache folder of the user's private group, account list unreadable")
        << "cache" << "group, list failing" << group + QStringLiteral("\nthe account list could not be read");
    QTest::newRow("cache folder of another user") << "cache" << "foreign" << owner;
    QTest::newRow("cache folder writable by others") << "cache" << "open" << others;
    QTest::newRow("cache folder a sticky one of root") << "cache" << "sticky" << "";
    QTest::newRow("outer folder a link to a private folder") << "outer" << "link" << "";
    QTest::newRow("app folder a link to a private folder") << "app" << "link" << "";
    QTest::newRow("app folder of another user") << "app" << "foreign" << owner;
    QTest::newRow("app folder writable by others") << "app" << "open" << others;
}

// Each row builds one layout at one level as root, then downloads as the test user.
void TestRemoteUpdater::downloadFolderMustBePrivate()
{
    // Folders the program did not make itself are taken as they are or
    // refused, never changed. Root builds each layout; the download runs as
    // an ordinary user who owns the home.
    QFETCH(QString, level);
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    if (::geteuid() != 0)
        QSKIP("building folders of other users needs root");
    const uid_t me = UnprivilegedUser::testUid;
    const gid_t myGroup = UnprivilegedUser::testGid;
    const gid_t sharedGroup = 4244;
    InMemoryUserAccounts accounts;
    accounts.addUser({me, QStringLiteral("velkora-test"), myGroup});
    accounts.addGroup({myGroup, QStringLiteral("velkora-test"), {}});
    accounts.addGroup(
        {sharedGroup, QStringLiteral("velkora-team"), {QStringLiteral("velkora-test"), QStringLiteral("someone")}});
    // The account list is cut with EIO after one account. The test user is the only account added,
    // so the cut leaves the group's sharing unproven.
    if (setup.endsWith(QLatin1String("list failing")))
        accounts.failListing(EIO, 1);
    m_updater->setUserAccounts(&accounts);
    // mkpath makes any missing parents with the usual owner and mode, and only the named folder
    // gets the given owner and mode. The loop at 1332 then reowns the levels in between.
    const auto makeFolder = [](const QString &path, mode_t mode, uid_t uid, gid_t gid) {
        const QByteArray native = QFile::encodeName(path);
        return QDir().mkpath(path) && ::chown(native.constData(), uid, gid) == 0
               && ::chmod(native.constData(), mode) == 0;
    };

    const UpdateInfo info = publish("0.2", "a.exe", "bytes");
    QVERIFY(!downloadFolder().isEmpty());
    // For example, with app ending in "RemoteUpdate/app", outer is the "RemoteUpdate" folder,
    // cache is its parent, and above is the cache folder's parent, which must sit directly in
    // home.
    const QString app = downloadFolder();
    const QString outer = QFileInfo(app).path();
    const QString cache = QFileInfo(outer).path();
    const QString above = QFileInfo(cache).path();
    const QString home = m_tmp->filePath(QStringLiteral("home"));
    QCOMPARE(QFileInfo(above).path(), home);
    const QString folder = level == QLatin1String("app")     ? app
                           : level == QLatin1String("outer") ? outer
                           : level == QLatin1String("cache") ? cache
                           : level == QLatin1String("above") ? above
                                                             : home;
    // The test's folder is root's and closed to others for writing, as a folder holding homes is.
    QCOMPARE(::chmod(QFile::encodeName(m_tmp->path()).constData(), 0755), 0);
    // The home itself belongs to the user and is closed to all others before the row changes
    // anything.
    QVERIFY(makeFolder(home, 0700, me, myGroup));
    // The user's folders down to the one the row is about.
    for (QString up = QFileInfo(folder).path(); up.startsWith(home + QLatin1Char('/')); up = QFileInfo(up).path())
        QVERIFY(makeFolder(up, 0700, me, myGroup));
    QString named = folder;
    // A link row points the folder at a user-owned 0700 folder. That target is either alone or
    // inside a folder anyone may write to, and in that case the refusal names the open folder, not
    // the link.
    if (setup.startsWith(QLatin1String("link"))) {
        // A folder the link leads to, alone or in a folder anyone may write to.
        QString target = m_tmp->filePath(QStringLiteral("elsewhere"));
        if (setup != QLatin1String("link")) {
            const QString shared = m_tmp->filePath(QStringLiteral("shared"));
            QVERIFY(makeFolder(shared, setup.endsWith(QLatin1String("sticky")) ? 01777 : 0777, 0, 0));
            target = QDir(shared).filePath(QStringLiteral("elsewhere"));
            named = shared;
        }
        QVERIFY(makeFolder(target, 0700, me, myGroup));
        // The home itself is replaced by the link; the folders below it are made where it leads.
        if (level == QLatin1String("home"))
            QVERIFY(QDir(home).removeRecursively());
        QVERIFY(QFile::link(target, folder));
    } else if (setup == QLatin1String("foreign")) {
        // The folder belongs to another user with mode 0700.
        QVERIFY(makeFolder(folder, 0700, 4243, 4243));
    } else if (setup == QLatin1String("open")) {
        QVERIFY(makeFolder(folder, 0777, me, myGroup));
    } else if (setup == QLatin1String("sticky")) {
        QVERIFY(makeFolder(folder, 01777, 0, 0));
    } else {
        // Group rows use the user's private group. Shared rows use the group that lists another
        // member too.
        QVERIFY(makeFolder(folder, 0775, me, setup.startsWith(QLatin1String("group")) ? myGroup : sharedGroup));
    }
    // The mode as found, taken with stat, so a link reports its target. An accepted row must leave
    // that mode unchanged.
    const mode_t found = [&] {
        struct stat st = {};
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    }();

    SignalLog log(m_updater);
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    {
        // Only the download call runs as the test user. For an accepted row, the wait for the
        // start stays inside that scope too.
        const UnprivilegedUser user;
        QVERIFY(user.isActive());
        m_updater->downloadAndInstall(info);
        if (reason.isEmpty())
            QVERIFY(started.wait(5000));
    }
    // A refused folder means one downloadFailed line, no request for the installer, and a log line
    // with the same problem.
    if (!reason.isEmpty()) {
        // The second line names the folder to mend, and what is wrong with it.
        const QString problem = QStringLiteral("%1: %2").arg(named, reason);
        QCOMPARE(log.lines, QStringList{"downloadFailed: Failed to create download directory\n" + problem});
        QCOMPARE(m_server->requestCount(QStringLiteral("files/a.exe")), 0);
        QVERIFY(g_log.contains(QStringLiteral("[Update] download folder refused: %1").arg(problem)));
        return;
    }
    QCOMPARE(m_launcher.starts.size(), 1);
    // Found folders are left as they were found.
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, found);
}

void TestRemoteUpdater::foldersTheProgramMakesAreNarrowed()
{
    // With no umask at all, a folder made as usual would be open to everyone.
    const QString app = downloadFolder();
    const QString cache = QFileInfo(QFileInfo(app).path()).path();
    // The cache folder's parent does not exist yet, so the download must create every level from
    // it down.
    QVERIFY(!QFileInfo::exists(QFileInfo(cache).path())); // the cache folder's own parent is made too
    const UpdateInfo info = publish("0.2", "a.exe", "bytes");
    // The umask is restored before anything is verified. A failing QVERIFY returns at once and
    // would otherwise leave umask 0 for the tests that follow.
    const mode_t previous = ::umask(0);
    const bool done = runDownload(info);
    ::umask(previous);
    QVERIFY(done);
    QCOMPARE(m_launcher.starts.size(), 1);
    // All four levels the download made, from the app folder up to the cache folder's parent, end
    // at exactly 0700 despite the empty umask.
    for (const QString &folder : {app, QFileInfo(app).path(), cache, QFileInfo(cache).path()}) {
        struct stat st = {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
    }
}

// atFinish makes the change on downloadFinished, just before the start. Otherwise the change comes
// on the progress signal of the last block read back. A change during the check is refused without
// downloadFinished; a change before the start comes after it. "<cache>" is replaced by the real
// path before the comparison.
void TestRemoteUpdater::changedAfterItsCheckIsNotStarted_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("atFinish"); // else right after the last block was read back
    QTest::addColumn<QStringList>("outcome");
    const QString mismatch = QStringLiteral("hashVerificationFailed: SHA-256 mismatch. The file was deleted for safety.");
    const QStringList refusedAtCheck{"downloadStarted", mismatch};
    const QStringList refusedAtStart{"downloadStarted", "downloadFinished", mismatch};
    QTest::newRow("renamed over, last block") << "renamed over" << false << refusedAtCheck;
    QTest::newRow("a link in its place, last block") << "link" << false << refusedAtCheck;
    QTest::newRow("grown, last block") << "grown" << false << refusedAtCheck;
    QTest::newRow("renamed over before the start") << "renamed over" << true << refusedAtStart;
    QTest::newRow("a link in its place before the start") << "link" << true << refusedAtStart;
    QTest::newRow("touched before the start") << "touched" << true << refusedAtStart;
    const QString folderRefused = QStringLiteral("downloadFailed: Failed to create download directory\n"
                                                 "<cache>: writable by others");
    QTest::newRow("cache folder opened, last block")
        << "cache open" << false << QStringList{"downloadStarted", folderRefused};
    QTest::newRow("cache folder opened before the start")
        << "cache open" << true << QStringList{"downloadStarted", "downloadFinished", folderRefused};
}

void TestRemoteUpdater::changedAfterItsCheckIsNotStarted()
{
    // The file started is the file checked: it stays open through the check,
    // and right before the start its path must still name it, in folders
    // nobody else may change.
    QFETCH(QString, change);
    QFETCH(bool, atFinish);
    QFETCH(QStringList, outcome);
    // 2 MiB and 3 bytes: three blocks, so done equals total only on the third progress signal.
    const QByteArray installer(2 * 1024 * 1024 + 3, 'H');
    const UpdateInfo info = publish("0.2", "a.exe", installer);
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("a.exe"));
    const QString cache = QFileInfo(QFileInfo(downloadFolder()).path()).path();
    const QString evil = m_tmp->filePath(QStringLiteral("evil.exe"));
    QFile evilFile(evil);
    QVERIFY(evilFile.open(QIODevice::WriteOnly) && evilFile.write("evil") == 4);
    evilFile.close();
    bool changed = false;
    const auto makeChange = [&] {
        // The exchange lets only the first call act, whichever signal fires more than once.
        if (std::exchange(changed, true))
            return;
        const QByteArray target = QFile::encodeName(path);
        if (change == QLatin1String("renamed over")) {
            const QString other = QDir(downloadFolder()).filePath(QStringLiteral("other.exe"));
            QVERIFY(QFile::copy(evil, other));
            // A copy of the evil file is renamed over the target, so the path now names a
            // different file with other contents.
            QCOMPARE(::rename(QFile::encodeName(other).constData(), target.constData()), 0);
        } else if (change == QLatin1String("link")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(evil, path));
        } else if (change == QLatin1String("grown")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append) && file.write("x") == 1);
        } else if (change == QLatin1String("touched")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Moving the modification time 60 s ahead changes the file's metadata while leaving
            // its bytes untouched.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        } else {
            // The cache folder becomes writable by others, so the path can no longer be trusted
            // even with the file unchanged.
            QCOMPARE(::chmod(QFile::encodeName(cache).constData(), 0777), 0);
        }
    };
    if (atFinish) {
        connect(m_updater, &RemoteUpdater::downloadFinished, this, makeChange);
    } else {
        connect(m_updater, &RemoteUpdater::hashVerificationProgress, this, [&](qlonglong done, qlonglong total) {
            if (done == total)
                makeChange();
        });
    }
    SignalLog log(m_updater);
    QVERIFY(runDownload(info));
    QVERIFY(changed);
    // The placeholder is replaced only now, because the cache path is known only at run time.
    outcome.replaceInStrings(QStringLiteral("<cache>"), cache);
    QCOMPARE(log.lines, outcome);
    QCOMPARE(m_launcher.starts.size(), 0);
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    // What was put in the file's place is gone; what a link pointed to is untouched.
    if (change != QLatin1String("cache open"))
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(evil).isFile());
    // The refusal leaves the updater ready for the next try.
    m_server->clearRequests();
    // Closing the cache folder again matters only for the "cache open" row. The second download
    // then must succeed with the same updater.
    QCOMPARE(::chmod(QFile::encodeName(cache).constData(), 0700), 0);
    QVERIFY(runDownload(info));
    QCOMPARE(m_launcher.starts.size(), 1);
}

// The first progress listener blocks in a nested wait. Events keep running there, so the engine's
// 200 ms bound fires and its failure arrives inside the listener.
void TestRemoteUpdater::readBackWithoutAnswerIsRefused()
{
    // The listener of the first block holds the reading up, as a read that
    // never returns would; the bound of the check ends it.
    m_updater->setInstallerCheckTimeoutMs(200);
    const UpdateInfo info = publish("0.2", "a.exe", QByteArray(3 * 1024 * 1024, 'J'));
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("a.exe"));
    QStringList failures;
    int blocks = 0;
    connect(m_updater, &RemoteUpdater::hashVerificationProgress, this, [&] {
        if (++blocks > 1)
            return;
        QSignalSpy failed(m_updater, &RemoteUpdater::hashVerificationFailed);
        if (failed.wait(10000))
            failures << failed.at(0).at(0).toString();
    });
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    m_updater->downloadAndInstall(info);
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 15000);
    // The bound is reported in seconds: 200 ms appears as "0.2 s".
    QCOMPARE(failures, QStringList{QStringLiteral("SHA-256 not verified: the installer could not be read back within "
                                                  "0.2 s. The file was deleted for safety.")});
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(loggedEvent("hash_verification_fail").value("filePath").toString(), path);
    // Nothing more comes of the abandoned reading, and the next try runs.
    m_updater->setInstallerCheckTimeoutMs(RemoteUpdater::defaultInstallerCheckTimeoutMs);
    QVERIFY(runDownload(info));
    QCOMPARE(started.size(), 1);
    // One block from the abandoned reading, then three from the second try over exactly 3 MiB. No
    // late block from the first reading arrives.
    QCOMPARE(blocks, 1 + 3);
}

// foreignFolder plants a folder owned by another user. Otherwise a plain file takes the name in
// the shared temporary folder.
void TestRemoteUpdater::sharedTemporaryFolderIsNotUsed_data()
{
    QTest::addColumn<bool>("foreignFolder"); // else a plain file takes the name
    QTest::newRow("created by another user") << true;
    QTest::newRow("a file in its place") << false;
}

void TestRemoteUpdater::sharedTemporaryFolderIsNotUsed()
{
    // The folder the temporary folder would give is shared by every user:
    // whoever makes it first decides who may update.
    QFETCH(bool, foreignFolder);
    // The shared temporary folder path these rows plant their traps at.
    const QString shared = m_tmp->filePath(QStringLiteral("tmp/RemoteUpdate"));
    if (foreignFolder) {
        const QString inner = shared + QLatin1Char('/') + QCoreApplication::applicationName();
        QVERIFY(QDir().mkpath(inner));
        for (const QString &folder : {shared, inner}) {
            // Without the right to chown, the row is skipped; a folder still owned by the test
            // would not be foreign.
            if (::chown(QFile::encodeName(folder).constData(), 4242, 4242) != 0)
                QSKIP("changing a folder's owner needs privileges");
        }
    } else {
        QFile file(shared);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const UpdateInfo info = publish("0.2", "a.exe", "installer");
    QVERIFY(runDownload(info));
    QCOMPARE(m_launcher.starts.size(), 1);
    const QString saved = QDir(downloadFolder()).filePath(QStringLiteral("a.exe"));
    QCOMPARE(m_launcher.starts.at(0).program, saved);
    QVERIFY(QFile::exists(saved));
    // Both levels of the user's own folder are closed to others.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &folder : {downloadFolder(), QFileInfo(downloadFolder()).path()})
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
    // The planted trap is left as it was: the foreign folder is still a folder, and the file is
    // still a file.
    QCOMPARE(QFileInfo(shared).isDir(), foreignFolder);
}

// The spelling with a "0X" prefix, upper case and blanks matches, so the expected hash is
// normalized before the comparison. A hash one digit short and a hash of other bytes do not match.
void TestRemoteUpdater::expectedHashSpellings_data()
{
    const QString sha = sha256Hex("installer bytes");
    QString spaced = QStringLiteral("0X") + sha.toUpper();
    // Positions count in the 66-character "0X" string. Two blanks go in after the eighth hex
    // digit, at index 10. One more goes in at index 40 of the longer string, which is after the
    // 36th hex digit.
    spaced.insert(10, QStringLiteral("  ")).insert(40, QLatin1Char(' '));
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("matches");
    QTest::newRow("0X, upper case, blanks") << spaced << true;
    QTest::newRow("63 digits") << sha.left(63) << false;
    QTest::newRow("other file") << sha256Hex("other") << false;
}

void TestRemoteUpdater::expectedHashSpellings()
{
    QFETCH(QString, expected);
    QFETCH(bool, matches);
    UpdateInfo info = publish("0.2", "a.exe", "installer bytes");
    info.sha256 = expected;
    SignalLog log(m_updater);
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    QSignalSpy mismatch(m_updater, &RemoteUpdater::hashVerificationFailed);
    m_updater->downloadAndInstall(info);
    // Either outcome ends the wait. Which one is allowed is checked next.
    QVERIFY(QTest::qWaitFor([&] { return started.size() + mismatch.size() > 0; }, 5000));
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("a.exe"));
    QCOMPARE(QFile::exists(path), matches);
    QCOMPARE(m_launcher.starts.size(), matches ? 1 : 0);
    if (!matches) {
        QCOMPARE(log.lines, (QStringList{"downloadStarted",
                                         "hashVerificationFailed: SHA-256 mismatch. The file was deleted for safety."}));
        QCOMPARE(loggedEvent("hash_verification_fail").value("filePath").toString(), path);
        QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    }
}

// An empty file still reports once, with 0 of 0, so a listener sees the check complete.
void TestRemoteUpdater::emptyFileHashesOnce()
{
    const UpdateInfo info = publish("0.2", "empty.exe", QByteArray());
    QSignalSpy hashed(m_updater, &RemoteUpdater::hashVerificationProgress);
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    m_updater->downloadAndInstall(info);
    QVERIFY(started.wait(5000));
    QCOMPARE(hashed.size(), 1);
    QCOMPARE(hashed.at(0), (QVariantList{qlonglong(0), qlonglong(0)}));
}

void TestRemoteUpdater::installerChangedOnDiskAfterItsDownloadIsRefused()
{
    // The file handed over is the file checked: it is read back from disk,
    // so a tail spoiled once the check has begun is seen. (Hashing the bytes
    // as they arrived launched such a file as verified.)
    const QByteArray installer(3 * 1024 * 1024 + 5, 'B');
    const UpdateInfo info = publish("0.2", "big.exe", installer);
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("big.exe"));
    QSignalSpy hashed(m_updater, &RemoteUpdater::hashVerificationProgress);
    bool spoiled = false;
    // On the first progress signal, the last four bytes on disk are overwritten. The check has
    // already begun, so only reading back from disk can notice.
    connect(m_updater, &RemoteUpdater::hashVerificationProgress, this, [&] {
        if (spoiled)
            return;
        QFile file(path);
        spoiled = file.open(QIODevice::ReadWrite) && file.seek(installer.size() - 4) && file.write("XXXX") == 4;
    });
    SignalLog log(m_updater);
    QVERIFY(runDownload(info));
    QVERIFY(spoiled);
    QCOMPARE(log.lines, (QStringList{"downloadStarted",
                                     "hashVerificationFailed: SHA-256 mismatch. The file was deleted for safety."}));
    QCOMPARE(m_launcher.starts.size(), 0);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    // Every 1 MiB block was read back and reported, the spoiled one included.
    const qlonglong size = installer.size();
    QCOMPARE(hashed.size(), 4);
    // Blocks end at 1, 2 and 3 MiB, as in 1048576 × (block + 1). The fourth signal covers the
    // final 5 bytes.
    for (int block = 0; block < 3; ++block)
        QCOMPARE(hashed.at(block), (QVariantList{qlonglong(block + 1) * 1048576, size}));
    QCOMPARE(hashed.at(3), (QVariantList{size, size}));
}

// A wrong expected hash guarantees a mismatch. Replacing the file with a non-empty folder leaves
// the updater a path it cannot delete.
void TestRemoteUpdater::mismatchNamesAFileItCouldNotDelete()
{
    UpdateInfo info = publish("0.2", "a.exe", QByteArray(2 * 1024 * 1024, 'D'));
    info.sha256 = sha256Hex("something else");
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("a.exe"));
    // While it is read back the file is replaced by a folder that holds a file: nothing can delete that.
    bool replaced = false;
    connect(m_updater, &RemoteUpdater::hashVerificationProgress, this, [&] {
        if (replaced)
            return;
        replaced = QFile::remove(path) && QDir().mkpath(path + QStringLiteral("/inside"));
    });
    QSignalSpy mismatch(m_updater, &RemoteUpdater::hashVerificationFailed);
    QVERIFY(runDownload(info));
    QVERIFY(replaced);
    QCOMPARE(mismatch.size(), 1);
    const QString message = mismatch.at(0).at(0).toString();
    // The message names the path and drops the claim that the file was deleted. The warning line
    // is matched by its start, since more may follow the path.
    QCOMPARE(message, QStringLiteral("SHA-256 mismatch. The file could not be deleted: ") + path);
    QVERIFY(!message.contains(QLatin1String("was deleted")));
    const QString warning = QStringLiteral("[Update] installer that failed its check could not be deleted: ") + path;
    QVERIFY(std::any_of(g_log.cbegin(), g_log.cend(), [&](const QString &line) { return line.startsWith(warning); }));
    QCOMPARE(m_launcher.starts.size(), 0);
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
}

// A check asked for during the read-back is refused as busy, and the download still goes on to
// start the installer.
void TestRemoteUpdater::checkWhileTheInstallerIsReadBackIsRefused()
{
    // The read-back has no network reply and no open file, yet it is an operation under way.
    const UpdateInfo info = publish("0.2", "a.exe", QByteArray(2 * 1024 * 1024 + 1, 'E'));
    QStringList answers;
    connect(m_updater, &RemoteUpdater::hashVerificationProgress, this, [&] {
        if (!answers.isEmpty())
            return;
        QSignalSpy failed(m_updater, &RemoteUpdater::checkFailed);
        m_updater->checkForUpdates();
        // value(0) on an empty spy gives an empty string rather than failing. If no refusal came
        // during the call, the comparison at 1677 fails.
        answers << failed.value(0).value(0).toString();
    });
    QVERIFY(runDownload(info));
    QCOMPARE(answers, QStringList{busy});
    QCOMPARE(m_launcher.starts.size(), 1);
    // The busy refusal must not come from treating the read-back as a stale state and resetting
    // it.
    QVERIFY(!g_log.join('\n').contains(QLatin1String("stale busy state")));
}

void TestRemoteUpdater::updaterDestroyedWhileReadingBackStopsTheReader()
{
    // 8 MiB gives eight blocks. Deleting the updater after the first leaves most of them unread.
    const UpdateInfo info = publish("0.2", "a.exe", QByteArray(8 * 1024 * 1024, 'F'));
    QSignalSpy hashed(m_updater, &RemoteUpdater::hashVerificationProgress);
    QSignalSpy destroyed(m_updater, &QObject::destroyed);
    connect(m_updater, &RemoteUpdater::hashVerificationProgress, this, [&] {
        if (hashed.size() == 1)
            m_updater->deleteLater();
    });
    m_updater->downloadAndInstall(info);
    QVERIFY(destroyed.wait(10000));
    // Cleared so cleanup does not delete the updater a second time.
    m_updater = nullptr;
    // The reader ended with the updater: nothing is left running and nothing was started.
    QVERIFY(!g_log.join('\n').contains(QLatin1String("still busy")));
    // Fewer than eight progress signals prove the reading stopped with the updater.
    QVERIFY(hashed.size() < 8);
    QCOMPARE(m_launcher.starts.size(), 0);
}

// The announced row claims one byte more than maxManifestBytes in its length header. The streamed
// row sends 64 MiB in 16 KiB pieces. The flood rows send without end, framed until the close or
// chunked.
void TestRemoteUpdater::oversizeManifestIsRefused_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("announced") << Fault::overstate(RemoteUpdater::maxManifestBytes + 1);
    QTest::newRow("streamed") << Fault::stream(64 * 1024 * 1024, 16 * 1024);
    QTest::newRow("flooded until the close") << Fault::flood(Fault::Framing::UntilClose);
    QTest::newRow("flooded chunked") << Fault::flood(Fault::Framing::Chunked);
}

void TestRemoteUpdater::oversizeManifestIsRefused()
{
    QFETCH(Fault, fault);
    publish("0.2", "a.exe", "x");
    m_server->setFault(manifestRoute, fault);
    QSignalSpy available(m_updater, &RemoteUpdater::updateAvailable);
    SignalLog log(m_updater);
    QVERIFY(runCheck());
    // maxManifestBytes shows up in this message as 65536.
    const QString message = QStringLiteral("Update manifest is larger than 65536 bytes");
    QCOMPARE(log.lines, (QStringList{"checkStarted", "checkFailed: " + message, "checkFinished"}));
    QCOMPARE(loggedEvent("check_fail").value("reason").toString(), message);
    QCOMPARE(m_server->requestCount(manifestRoute), 1); // not retried
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    // The refusal comes at the first piece past the limit. At most one read-ahead beyond the limit
    // is held, whatever the framing.
    const qint64 held = heldAtRefusal(QStringLiteral("[Update] ") + message);
    QVERIFY2(held > RemoteUpdater::maxManifestBytes
                 && held <= RemoteUpdater::maxManifestBytes + ReplySizeLimit::readAheadBytes,
             qPrintable(QString::number(held)));
    // A manifest that fits is taken.
    m_server->clearFault(manifestRoute);
    QVERIFY(runCheck());
    QCOMPARE(available.size(), 1);
}

void TestRemoteUpdater::oversizeInstallerIsRefused_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("taken");
    // The limit is 1 MiB. The rows at exactly the limit are taken, so the limit itself is allowed
    // and only bytes past it are refused.
    const int limit = 1024 * 1024;
    QTest::newRow("announced") << Fault::overstate(qint64(limit) + 1) << limit << false;
    QTest::newRow("sent without a length") << Fault::stream(0, 64 * 1024) << 2 * limit << false;
    QTest::newRow("exactly the limit") << Fault::stream(0, 64 * 1024) << limit << true;
    QTest::newRow("flooded until the close") << Fault::flood(Fault::Framing::UntilClose) << limit << false;
    QTest::newRow("flooded chunked") << Fault::flood(Fault::Framing::Chunked) << limit << false;
    QTest::newRow("flood of exactly the limit") << Fault::flood(Fault::Framing::Chunked, limit) << limit << true;
}

void TestRemoteUpdater::oversizeInstallerIsRefused()
{
    QFETCH(Fault, fault);
    QFETCH(int, bytes);
    QFETCH(bool, taken);
    m_updater->setMaxInstallerBytes(1024 * 1024);
    const UpdateInfo info = publish("0.2", "a.exe", QByteArray(bytes, 'G'));
    m_server->setFault(QStringLiteral("files/a.exe"), fault);
    SignalLog log(m_updater);
    QVERIFY(runDownload(info));
    if (taken) {
        QCOMPARE(m_launcher.starts.size(), 1);
        return;
    }
    // The limit appears here in bytes, 1024 × 1024 = 1048576.
    const QString message = QStringLiteral("Installer download is larger than the limit of 1048576 bytes");
    QCOMPARE(log.lines, (QStringList{"downloadStarted", "downloadFailed: " + message}));
    // Refused at the first piece past the limit, whatever the speed.
    const qint64 held = heldAtRefusal(QStringLiteral("[Update] ") + message);
    QVERIFY2(held > 1024 * 1024 && held <= 1024 * 1024 + ReplySizeLimit::readAheadBytes,
             qPrintable(QString::number(held)));
    QCOMPARE(loggedEvent("download_fail").value("reason").toString(), message);
    QCOMPARE(m_server->requestCount(QStringLiteral("files/a.exe")), 1); // not retried
    // Neither the target nor a partial temporary stays behind.
    QCOMPARE(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(m_launcher.starts.size(), 0);
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
}

void TestRemoteUpdater::downloadErrorsAreRetriedThenFinal_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("not found") << Fault::status(404);
    QTest::newRow("cut mid body") << Fault::of(Fault::Kind::CloseMidBody);
}

// A 404 and a body cut short are both retried twice. The six lines are three downloadStarted
// lines, with retry messages of 40 ms and 80 ms between them, and the final failure.
void TestRemoteUpdater::downloadErrorsAreRetriedThenFinal()
{
    QFETCH(Fault, fault);
    const UpdateInfo info = publish("0.2", "a.exe", QByteArray(4096, 'z'));
    m_server->setFault(QStringLiteral("files/a.exe"), fault);
    SignalLog log(m_updater);
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    m_updater->downloadAndInstall(info);
    QVERIFY(failed.wait(5000));
    QCOMPARE(log.lines.size(), 6);
    QVERIFY(log.lines.at(1).endsWith(QStringLiteral(" retrying download in 40 ms (1/2).")));
    QVERIFY(log.lines.at(3).endsWith(QStringLiteral(" retrying download in 80 ms (2/2).")));
    QCOMPARE(log.lines.count(QStringLiteral("downloadStarted")), 3);
    QCOMPARE(m_server->requestCount(QStringLiteral("files/a.exe")), 3);
    // Neither the target nor a partial temporary stays behind.
    QCOMPARE(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(loggedEvent("download_fail").contains("networkError"));
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
}

// The error text contains "%2F" from the URL. It must come through literally, alone in
// downloadFailed and inside the retry message. With one retry allowed, the count reads "(1/1)".
void TestRemoteUpdater::retryMessageKeepsPercentSignsOfTheReason()
{
    // The error text quotes the URL, escapes included.
    m_updater->setMaxRetries(1);
    UpdateInfo info;
    info.downloadUrl = m_server->fileUrl(QStringLiteral("missing%2Fname.exe")).toString();
    info.sha256 = sha256Hex("x");
    QSignalSpy retrying(m_updater, &RemoteUpdater::downloadRetrying);
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    m_updater->downloadAndInstall(info);
    QVERIFY(failed.wait(5000));
    const QString reason = failed.at(0).at(0).toString();
    QVERIFY2(reason.contains(QLatin1String("%2F")), qPrintable(reason));
    QCOMPARE(retrying.size(), 1);
    QCOMPARE(retrying.at(0).at(0).toString(), reason + QStringLiteral(" \u2014 retrying download in 40 ms (1/1)."));
}

// The time-out measures silence, not total time. About a second of trickling beats the 300 ms
// bound because data keeps coming, while a stall with no retries fails with "timed out".
void TestRemoteUpdater::slowDownloadDoesNotTimeOutButSilenceDoes()
{
    const QByteArray bytes = "0123456789";
    const UpdateInfo info = publish("0.2", "slow.exe", bytes);
    m_updater->setDownloadTimeoutMs(300);
    m_updater->setMaxRetries(0);
    m_server->setFault(QStringLiteral("files/slow.exe"), Fault::trickle(100, 0)); // ~1 s in all
    QSignalSpy quit(m_updater, &RemoteUpdater::requestApplicationQuit);
    m_updater->downloadAndInstall(info);
    QVERIFY(quit.wait(5000));

    m_server->setFault(QStringLiteral("files/slow.exe"), Fault::of(Fault::Kind::Stall));
    SignalLog log(m_updater);
    m_updater->downloadAndInstall(info);
    // The spy is made after the call. The failure comes only after the 300 ms bound, so it is
    // still counted.
    QSignalSpy failed(m_updater, &RemoteUpdater::downloadFailed);
    QVERIFY(failed.wait(5000));
    QCOMPARE(log.lines, (QStringList{"downloadStarted", "downloadFailed: Installer download timed out"}));
    QCOMPARE(loggedEvent("download_fail").value("reason").toString(), QStringLiteral("Installer download timed out"));
}

void TestRemoteUpdater::listenerMayDownloadFromUpdateAvailable()
{
    publish("0.2", "a.exe", "bytes");
    // The listener starts the download from inside updateAvailable, while the check is still in
    // progress.
    connect(m_updater, &RemoteUpdater::updateAvailable, m_updater, &RemoteUpdater::downloadAndInstall);
    QSignalSpy started(m_updater, &RemoteUpdater::installerStarted);
    QVERIFY(runCheck());
    QVERIFY(started.wait(5000));
    const QStringList events = loggedEvents();
    QVERIFY(events.indexOf("download_start") >= 0);
    // download_start is logged before check_update_available. The available event is logged only
    // after the listeners of updateAvailable have returned.
    QVERIFY(events.indexOf("download_start") < events.indexOf("check_update_available"));
}

void TestRemoteUpdater::launchFailureLeavesTheInstaller()
{
    const UpdateInfo info = publish("0.2", "a.exe", "bytes");
    // Every start now fails. The downloaded, verified installer must stay on disk, and the message
    // must name where it is.
    m_launcher.failStarts = true;
    QSignalSpy failed(m_updater, &RemoteUpdater::installerLaunchFailed);
    QSignalSpy quit(m_updater, &RemoteUpdater::requestApplicationQuit);
    m_updater->downloadAndInstall(info);
    QVERIFY(failed.wait(5000));
    const QString path = QDir(downloadFolder()).filePath(QStringLiteral("a.exe"));
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("Failed to start installer workflow. You can run it manually:\n") + path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(m_updater->state(), RemoteUpdater::Idle);
    QCOMPARE(loggedEvent("installer_launch_fail").value("program").toString(), path);
    // No quit is requested after a failed start, and the state returns to Idle.
    QCOMPARE(quit.size(), 0);
}

// The broken manifest is served once. The listener of that failure sets a 100 ms delay and starts
// a new check from inside checkFailed. After the failed check finishes, the state it leaves must
// still be the new check's Checking.
void TestRemoteUpdater::checkStartedFromAFailureListenerKeepsItsState()
{
    publish("0.2", "a.exe", "bytes");
    Fault broken = Fault::raw("{");
    broken.times = 1;
    m_server->setFault(manifestRoute, broken);
    bool retried = false;
    connect(m_updater, &RemoteUpdater::checkFailed, this, [&] {
        if (!std::exchange(retried, true)) {
            m_server->setFault(manifestRoute, Fault::delay(100));
            m_updater->checkForUpdates();
        }
    });
    QSignalSpy available(m_updater, &RemoteUpdater::updateAvailable);
    QSignalSpy failed(m_updater, &RemoteUpdater::checkFailed);
    m_updater->checkForUpdates();
    QVERIFY(failed.wait(5000));
    // The stale Checking state is recovered and logged once the listener's check begins.
    QVERIFY(g_log.contains(QStringLiteral("[Update] stale busy state recovered from Checking to Idle")));
    // The check the listener started is still the one in flight.
    QCOMPARE(m_updater->state(), RemoteUpdater::Checking);
    // Still busy with the listener's check, a third check is refused. The server sees two requests
    // in all, the broken one and the listener's.
    m_updater->checkForUpdates();
    QCOMPARE(failed.last().at(0).toString(), busy);
    QVERIFY(available.wait(5000));
    QCOMPARE(m_server->requestCount(manifestRoute), 2);
}

// Runs the tests on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRemoteUpdater)
#include "tst_remoteupdater.moc"
