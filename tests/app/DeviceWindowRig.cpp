/*
 * Runs the main window against test doubles: construction starts a fake API server and stores its
 * base URL in the settings, so a window built later talks to that server. Devices are plugged on
 * the hidapi double before build(), which makes the window with shortened service waits but the
 * program's own answer timeouts, and routes the service's log into the device log. The helpers
 * after build() reach into that window, so they need it built first.
 */
#include "tests/app/DeviceWindowRig.h"

#include "devicepages/EquipmentContentsBar.h"
#include "devicepages/MoreSettingsContent.h"
#include "eq/EQActiveProfileCoordinator.h"
#include "hid/HidProtocolService.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/hid/HidTestDevices.h"
#include "tests/support/virtualheadset/EqRecord.h"
#include "tests/support/virtualqor/VirtualQorDevice.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace DeviceWindowTest {

HeadphonesDeviceTimings fastTimings()
{
    HeadphonesDeviceTimings t;
    // Shortened waits for a test: the realtime EQ send settles after 50 ms and firmware is read
    // back after 10 ms and 20 ms.
    t.realtimeEqDebounceMs = 50;
    t.firmwareReadbackDelaysMs = {10, 20};
    return t;
}

DeviceWindowRig::DeviceWindowRig() : m_server(std::make_unique<FakeApi::FakeApiServer>())
{
    // The start result is only stored for serverStarted(); the URL and settings are written even
    // if the start failed.
    m_serverStarted = m_server->start();
    m_server->backend().setRootUrl(m_server->rootUrl());
    QSettings settings;
    settings.setValue("api/baseUrl", m_server->baseUrl());
    settings.sync();
}

DeviceWindowRig::~DeviceWindowRig()
{
    // The window goes before the server it was pointed at.
    m_window.reset();
    m_server.reset();
}

std::shared_ptr<VirtualDevices::VirtualHeadset> DeviceWindowRig::plugReceiver(const VirtualDevices::HeadsetState &state)
{
    return m_devices.plugReceiver({}, state);
}

HeadphonesDevice &DeviceWindowRig::build(const HeadphonesDeviceTimings &timings)
{
    HeadphonesDeviceServiceSetup setup;
    setup.durations = m_durations;
    setup.hidConfig = HidTestDevices::fastConfig();
    setup.handlerSettings = ServiceTest::fastHandlerSettings();
    // How long an answer may take is the program's own: a shortened one turns
    // a slow (loaded) machine into failed sends the window then acts on.
    setup.durations.validationTimeoutMs = HidProtocolServiceDurations{}.validationTimeoutMs;
    // Both protocol-handler timeouts go back to their defaults as well, for the same reason as the
    // validation timeout.
    setup.handlerSettings.requestTimeoutMs = HeadsetProtocol::ProtocolHandlerSettings{}.requestTimeoutMs;
    setup.handlerSettings.queuedTimeoutMs = HeadsetProtocol::ProtocolHandlerSettings{}.queuedTimeoutMs;
    m_window = std::make_unique<HeadphonesDevice>(nullptr, timings, setup);
    WindowTest::isolateUpdater(*m_window, m_launcher);
    m_devices.log().attach(m_window->deviceService(), &HidProtocolService::logMessage);
    return *m_window;
}

std::shared_ptr<VirtualDevices::VirtualQorDevice> DeviceWindowRig::plugQor()
{
    auto decoder = std::make_shared<VirtualDevices::VirtualQorDevice>();
    HidTestDevices::api().addDevice(HidTestDevices::qor().hid, decoder);
    return decoder;
}

HidProtocolService &DeviceWindowRig::service()
{
    return *m_window->deviceService();
}

MoreSettingsContent &DeviceWindowRig::moreSettings()
{
    return *m_window->contentBar()->moreSettingsPage();
}

bool DeviceWindowRig::show()
{
    return WindowTest::showWindow(*m_window, false);
}

bool DeviceWindowRig::waitUsable(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_window->isDeviceUsable(); }, timeoutMs);
}

EQActiveProfileCoordinator *DeviceWindowRig::eqCoordinator()
{
    return m_window->contentBar()->activeProfileCoordinator();
}

bool DeviceWindowRig::startWithCustomSlot()
{
    plugReceiver();
    build();
    if (!waitUsable())
        return false;
    // The spy exists before the selection changes, so a success signalled during
    // setActiveSelection is still counted.
    QSignalSpy sent(&service(), &HidProtocolService::eqSendSucceeded);
    eqCoordinator()->setActiveSelection(EQActiveProfileCoordinator::Custom, QStringLiteral("0"));
    return sent.wait(5000);
}

int DeviceWindowRig::heldEqIndex()
{
    const std::optional<VirtualDevices::EqRecord> held = VirtualDevices::decodeEqRecord(headset().state().eq);
    // -1 also covers EQ bytes that do not decode as a record.
    return held ? int(held->index) : -1;
}

void DeviceWindowRig::setHeadsetLink(bool up)
{
    // In this state a link value of 0 means up and 1 means down.
    headset().updateState([up](VirtualDevices::HeadsetState &s) { s.link = up ? 0 : 1; });
    // Without this notification the change stays in the state and is not reported through the
    // receiver.
    headset().notify({VirtualDevices::NotifyItem::Link}, VirtualDevices::Clock::now());
}

} // namespace DeviceWindowTest
