// A restore of the EQ that is lost while the headset's link stays up, at the
// program's own pace: the window, its device service and the virtual headset,
// with the request time-out and the pauses between tries the program runs with.
#include "app/EqDownlinkController.h"
#include "app/HeadphonesDevice.h"
#include "eq/EQActiveProfileCoordinator.h"
#include "hid/HidProtocolService.h"
#include "tests/app/DeviceWindowRig.h"
#include "tests/app/TestEnvironment.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/cloud/CloudTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using DeviceWindowTest::DeviceWindowRig;

namespace {
constexpr std::uint16_t kEqCommand = 0x20;
const QString kReverted = QStringLiteral("设备下发失败，已恢复上次配置");
const QString kNotDelivered = QStringLiteral("设备下发失败");

const HeadphonesDeviceTimings kProgramTimings;
const int kFirstPauseMs = kProgramTimings.eqResyncFirstPauseMs;
const int kLongestPauseMs = kProgramTimings.eqResyncMaxPauseMs;
// One send, however it ends: answered at once by the virtual headset, or given up after the time-out.
const int kOneSendMs = HeadsetProtocol::ProtocolHandlerSettings{}.requestTimeoutMs + 1000;

// Neither carried out nor answered: to the host, a request lost between receiver and headset.
VirtualDevices::ReplyFault lostOnTheWay()
{
    return VirtualDevices::ReplyFault{.noAnswer = true, .payload = VirtualDevices::Bytes{}};
}
} // namespace

class TestMainWindowEqResync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lostRestoreGoesAgain_data();
    void lostRestoreGoesAgain();
    void radioSilentForAMinute();

private:
    EQActiveProfileCoordinator *coordinator() { return m_rig->eqCoordinator(); }
    EqDownlinkController *downlink() { return m_rig->window().findChild<EqDownlinkController *>(); }
    int eqCommands() { return m_rig->headset().commandCount(kEqCommand); }
    // Nothing on its way to the headset and nothing that will go by itself.
    bool settled();
    // Slot 0 applied, then slot 1 stored by the headset with its answer lost, and
    // slot 0 once more lost on the way (`resendsLost` times), each reported failed.
    bool pickOneAndLoseTheRestore(int resendsLost);

    TestEnvironment m_env;
    std::unique_ptr<DeviceWindowRig> m_rig;
    std::unique_ptr<WindowTest::ToastRecorder> m_toasts;
    std::unique_ptr<QSignalSpy> m_failed;
    std::unique_ptr<QSignalSpy> m_sent;
    int m_commandsAtPick = 0;
};

void TestMainWindowEqResync::initTestCase()
{
    CloudTest::bypassProxy();
}

void TestMainWindowEqResync::init()
{
    m_env.clearSettings();
    m_rig = std::make_unique<DeviceWindowRig>();
    QVERIFY(m_rig->serverStarted());
    // The program's heartbeat: at a test's pace it would use up the 16 sequence numbers in a minute of tries.
    HidProtocolServiceDurations durations = ServiceTest::fastDurations();
    durations.heartbeatIntervalMs = HidProtocolServiceDurations{}.heartbeatIntervalMs;
    m_rig->setServiceDurations(durations);
}

void TestMainWindowEqResync::cleanup()
{
    m_failed.reset();
    m_sent.reset();
    m_toasts.reset();
    m_rig.reset();
}

bool TestMainWindowEqResync::settled()
{
    const EqDownlinkController *eq = downlink();
    return !eq->isSendInFlight() && !eq->isResyncPending() && !eq->isRetryRunning();
}

bool TestMainWindowEqResync::pickOneAndLoseTheRestore(int resendsLost)
{
    if (!m_rig->startWithCustomSlot() || !m_rig->show())
        return false;
    VirtualDevices::VirtualHeadset &headset = m_rig->headset();
    m_commandsAtPick = eqCommands();
    headset.scriptFault({.command = kEqCommand}, VirtualDevices::ReplyFault{.noAnswer = true});
    headset.scriptFault({.command = kEqCommand}, lostOnTheWay(), resendsLost);
    m_toasts = std::make_unique<WindowTest::ToastRecorder>();
    m_failed = std::make_unique<QSignalSpy>(&m_rig->service(), &HidProtocolService::eqSendFailed);
    m_sent = std::make_unique<QSignalSpy>(&m_rig->service(), &HidProtocolService::eqSendSucceeded);
    coordinator()->setActiveSelection(EQActiveProfileCoordinator::Custom, QStringLiteral("1"));
    return QTest::qWaitFor([this] { return m_failed->size() == 2; }, 3 * kOneSendMs)
           && m_rig->heldEqIndex() == 101 && coordinator()->activeId() == QLatin1String("0");
}

void TestMainWindowEqResync::lostRestoreGoesAgain_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("sendsAfterTheLoss"); // EQ commands after the lost restore
    QTest::addColumn<int>("held");              // the record the headset ends with
    // A drop-out shorter than the keep-alive's limit: the next try after the first pause arrives.
    QTest::newRow("the radio answers again") << "answers" << 1 << 100;
    // The user's pick during the pause is what goes, once; the pause's end adds nothing.
    QTest::newRow("a pick during the pause") << "pick" << 1 << 102;
    // The link goes during the pause: nothing goes while it is down, slot 0 once it is back.
    QTest::newRow("the link goes during the pause") << "link down" << 1 << 100;
}

void TestMainWindowEqResync::lostRestoreGoesAgain()
{
    QFETCH(QString, then);
    QFETCH(int, sendsAfterTheLoss);
    QFETCH(int, held);
    QVERIFY(pickOneAndLoseTheRestore(1));
    QElapsedTimer sinceTheLoss;
    sinceTheLoss.start();
    const int commandsAtLoss = eqCommands();
    QCOMPARE(commandsAtLoss - m_commandsAtPick, 2);
    QVERIFY(downlink()->isResyncPending());

    if (then == QLatin1String("answers")) {
        QVERIFY(m_sent->wait(kFirstPauseMs + kOneSendMs));
        // After the pause, not at once.
        const qint64 waited = sinceTheLoss.elapsed();
        QVERIFY2(waited >= kFirstPauseMs * 95 / 100, qPrintable(QString::number(waited)));
    } else if (then == QLatin1String("pick")) {
        coordinator()->setActiveSelection(EQActiveProfileCoordinator::Custom, QStringLiteral("2"));
        QVERIFY(m_sent->wait(kOneSendMs));
        QVERIFY(settled());
        QVERIFY(!QTest::qWaitFor([&] { return eqCommands() != commandsAtLoss + 1; }, kFirstPauseMs + 1000));
    } else {
        m_rig->setHeadsetLink(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->window().isDeviceUsable(), 5000);
        QVERIFY(!QTest::qWaitFor([&] { return eqCommands() != commandsAtLoss; }, kFirstPauseMs + 1000));
        m_rig->setHeadsetLink(true);
        QVERIFY(m_rig->waitUsable());
        QVERIFY(m_sent->wait(kOneSendMs));
    }
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    QCOMPARE(eqCommands() - commandsAtLoss, sendsAfterTheLoss);
    QCOMPARE(m_rig->heldEqIndex(), held);
    QCOMPARE(m_rig->heldEqIndex() - 100, coordinator()->activeId().toInt());
    QCOMPARE(m_toasts->texts.count(kReverted), 1);
    QCOMPARE(m_toasts->texts.count(kNotDelivered), 1);
}

// The radio drops every EQ exchange for a minute while the link stays up: the
// tries are spaced ever wider, the user hears it once, and the first try after
// the radio is back puts the page's EQ on the headset.
void TestMainWindowEqResync::radioSilentForAMinute()
{
    QElapsedTimer sincePick;
    sincePick.start();
    QVERIFY(pickOneAndLoseTheRestore(-1));
    const int silentMs = 60000;
    QVERIFY(!QTest::qWaitFor([&] { return !m_rig->window().isDeviceUsable(); }, int(silentMs - sincePick.elapsed())));
    const int sendsInTheMinute = eqCommands() - m_commandsAtPick;
    // Slot 1, slot 0 and the tries after 2, 4, 8 and 16 s; one try per time-out would be about 17.
    QVERIFY2(sendsInTheMinute >= 4 && sendsInTheMinute <= 6, qPrintable(QString::number(sendsInTheMinute)));
    QCOMPARE(m_sent->size(), 0);
    QCOMPARE(m_rig->heldEqIndex(), 101);
    QCOMPARE(m_toasts->texts.count(kReverted), 1);
    QCOMPARE(m_toasts->texts.count(kNotDelivered), 1);

    m_rig->headset().clearFaults();
    QVERIFY(m_sent->wait(kLongestPauseMs + kOneSendMs));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    QCOMPARE(m_sent->size(), 1);
    QCOMPARE(eqCommands() - m_commandsAtPick, sendsInTheMinute + 1);
    QCOMPARE(m_rig->heldEqIndex(), 100);
    QCOMPARE(coordinator()->activeId(), QStringLiteral("0"));
    QCOMPARE(m_toasts->texts.count(kNotDelivered), 1);
}

QTEST_MAIN(TestMainWindowEqResync)
#include "tst_mainwindoweqresync.moc"
