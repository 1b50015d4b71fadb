/*
 * The application's frameless main window: it builds a stacked set of pages (boot, connection,
 * settings, a device page of sidebar plus content bar, profile), creates the HID device service
 * and its firmware coordinators, then wires collaborators, firmware checks, remote update and the
 * tray. Navigation keeps a current page and remembers the page left for profile or settings, which
 * the device state maps back on return, while the title bar switches between user controls and a
 * titled return mode. Settings pages report whether their writes were saved, and the show, hide
 * and state-change handlers keep the frameless geometry, dragging and cursor state consistent.
 */
#include "app/HeadphonesDevice.h"

#include "app/CustomSettingsForm.h"
#include "app/CustomTitleBar.h"
#include "app/FirmwareUpdateCheck.h"
#include "app/EqDownlinkController.h"
#include "app/StartupOptions.h"
#include "app/dialogs/UpdateDownloadProgressDialog.h"
#include "language/AppLanguageManager.h"
#include "app/TrayController.h"
#include "account/CustomLoginWindow.h"
#include "account/CustomUserProfilePage.h"
#include "cloud/ApiFactory.h"
#include "cloud/LoginController.h"
#include "devicepages/CustomBootScreen.h"
#include "devicepages/CustomDeviceConnection.h"
#include "devicepages/EquipmentContentsBar.h"
#include "devicepages/EquipmentSettingsBar.h"
#include "hid/HidProtocolService.h"
#include "ota/LegacyFirmwareRecoveryCoordinator.h"
#include "ota/ManualFirmwareOtaCoordinator.h"
#include "platform/windowframe/NativeWindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kWindowColour(0x22, 0x22, 0x22);
const QColor kBorderColour(0x55, 0x55, 0x55);
constexpr int kBorderRadius = 4;
} // namespace

HeadphonesDevice::HeadphonesDevice(QWidget *parent)
    : HeadphonesDevice(parent, HeadphonesDeviceTimings{}, HeadphonesDeviceServiceSetup{})
{
}

HeadphonesDevice::HeadphonesDevice(QWidget *parent, const HeadphonesDeviceTimings &timings,
                                   const HeadphonesDeviceServiceSetup &deviceSetup)
    : QMainWindow(parent), m_timings(timings), m_windowFrame(createNativeWindowFrame())
{
    // Without the system frame the window draws its own border and handles its own dragging and
    // resizing, which is why hover events are turned on.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_Hover, true);
    // Not opaque paint: the frame's rounded corners leave pixels that only the
    // window's own background defines, on screen and in any copy of it.
    setAttribute(Qt::WA_MouseTracking, true);

    // The window colour is set for all three colour groups so an inactive or disabled window keeps
    // the same dark background.
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, kWindowColour);
    setPalette(pal);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("HeadphonesDeviceWindow"));
    setStyleSheet(QStringLiteral("QMainWindow#HeadphonesDeviceWindow { background-color: %1; }")
                      .arg(kWindowColour.name()));

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    updateMaximumSize();
    // The screen signals exist only on a GUI application, so the hookup is skipped when the
    // running application is not one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(qApp, &QGuiApplication::screenAdded, this, &HeadphonesDevice::updateMaximumSize);
        connect(qApp, &QGuiApplication::screenRemoved, this, &HeadphonesDevice::updateMaximumSize);
    }

    setupUi();
    // The login controller must exist before createDeviceServices, which builds the manual
    // firmware coordinator only when it is there.
    m_loginController = new LoginController(this);
    setupAccountFlow();
    createDeviceServices(deviceSetup);
    createDeviceCollaborators();
    setupFirmwareCheck();
    setupConnections();
    setupRemoteUpdate();
    checkLastInstallReceipt();
    // Every update badge and version flag starts cleared; later firmware checks set them from real
    // answers.
    setUpdateBadgesVisible(false);
    m_settingsPage->setVersionTooLow(false);
    m_settingsPage->setUpdateAvailable(false);
    m_settingsPage->setUpdateRequired(false);

    // Closing the last window leaves the process running, so the tray icon set up next can keep it
    // alive.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setupTray();

    // The window starts at its minimum size, centred in the primary screen's available area; with
    // no screen it goes to the origin.
    resize(kMinimumWidth, kMinimumHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2);
    } else {
        move(0, 0);
    }
    // The centred geometry is kept as the normal geometry from the start.
    m_normalGeometry = geometry();
}

HeadphonesDevice::~HeadphonesDevice()
{
    // The children go after this body; whatever they announce while they stop
    // (the device service ends its session) must not reach a half-destroyed window.
    m_quitting = true;
    // Only connections from children to this window are cut here; the device service's connections
    // to the Qor controller have another receiver, so they are cut separately below.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        disconnect(child, nullptr, this, nullptr);
    if (m_deviceService && m_qorController)
        disconnect(m_deviceService, nullptr, m_qorController, nullptr);
}

void HeadphonesDevice::createDeviceServices(const HeadphonesDeviceServiceSetup &deviceSetup)
{
    m_deviceService = new HidProtocolService(this, deviceSetup.durations, deviceSetup.hidConfig,
                                             deviceSetup.handlerSettings);
    m_legacyRecovery = new LegacyFirmwareRecoveryCoordinator(m_deviceService, this);
    if (m_loginController) {
        m_manualFirmware =
            new ManualFirmwareOtaCoordinator(m_deviceService, m_loginController->firmwareApi(), this, this);
    }
}

void HeadphonesDevice::setWindowFrame(std::unique_ptr<IWindowFrame> frame)
{
    // A null frame falls back to the native one, so the window always holds a frame object after
    // this call.
    m_windowFrame = frame ? std::move(frame) : createNativeWindowFrame();
}

void HeadphonesDevice::setupUi()
{
    // Painting is held off while the widget tree is built, then turned back on at the end, so no
    // half-built layout is shown.
    setUpdatesEnabled(false);

    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_centralWidget->setAttribute(Qt::WA_MouseTracking, true);
    // Two-argument arg fills %1 and %2 with the window and border colours, then the next calls
    // fill %3 with the radius (4) and %4 with the frame border width.
    m_centralWidget->setStyleSheet(
        QStringLiteral("QWidget#centralWidget { background-color: %1; }"
                       "QWidget#centralWidget[framelessMaximized=\"false\"] { border: %4px solid %2; border-radius: %3px; }"
                       "QWidget#centralWidget[framelessMaximized=\"true\"] { border: none; border-radius: 0px; }")
            .arg(kWindowColour.name(), kBorderColour.name())
            .arg(kBorderRadius)
            .arg(kFrameBorderWidth));
    // A dynamic property is not re-read by the style sheet on its own; the unpolish and polish
    // pair applies the non-maximized border rule at once.
    m_centralWidget->setProperty("framelessMaximized", false);
    m_centralWidget->style()->unpolish(m_centralWidget);
    m_centralWidget->style()->polish(m_centralWidget);

    auto *column = new QVBoxLayout(m_centralWidget);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);

    m_titleBar = new CustomTitleBar(m_centralWidget);
    auto *bottomBorder = new QFrame(m_centralWidget);
    bottomBorder->setObjectName(QStringLiteral("bottomBorder"));
    bottomBorder->setFixedHeight(1);
    bottomBorder->setStyleSheet(
        QStringLiteral("QFrame#bottomBorder { background-color: %1; border: none; }").arg(kBorderColour.name()));
    m_pageStack = new QStackedWidget(m_centralWidget);
    m_pageStack->setMouseTracking(true);
    column->addWidget(m_titleBar);
    column->addWidget(bottomBorder);
    column->addWidget(m_pageStack, 1);

    m_bootScreen = new CustomBootScreen(m_pageStack);
    addPage(BootPage, m_bootScreen);
    m_connectionPage = new CustomDeviceConnection(m_pageStack);
    m_connectionPage->setConnected(false);
    addPage(ConnectionPage, m_connectionPage);
    m_settingsPage = new CustomSettingsForm(m_pageStack);
    addPage(SettingsPage, m_settingsPage);
    auto *devicePage = new QWidget(m_pageStack);
    devicePage->setObjectName(QStringLiteral("devicePage"));
    auto *deviceRow = new QHBoxLayout(devicePage);
    deviceRow->setContentsMargins(0, 0, 0, 0);
    deviceRow->setSpacing(0);
    m_sidebar = new EquipmentSettingsBar(devicePage);
    m_contentBar = new EquipmentContentsBar(devicePage);
    deviceRow->addWidget(m_sidebar, 0);
    deviceRow->addWidget(m_contentBar, 1);
    addPage(DevicePage, devicePage);
    m_profilePage = new CustomUserProfilePage(m_pageStack);
    addPage(ProfilePage, m_profilePage);
    setCentralWidget(m_centralWidget);
    // Pages are placed in the stack before the boot page is shown, so the window opens on the boot
    // screen.
    keepPagesInsideFrame(false);
    showPage(BootPage);

    setUpdatesEnabled(true);
}

// m_pages is ordered by page key, so counting the keys below the new one gives its stack index:
// with pages 1 and 3 present, adding page 2 counts one smaller key and inserts it at position 1,
// between them.
void HeadphonesDevice::addPage(int page, QWidget *widget)
{
    // Keep the stack in slot order whatever order the pages are added in.
    int position = 0;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (it.key() < page)
            ++position;
    }
    m_pageStack->insertWidget(position, widget);
    m_pages.insert(page, widget);
}

QWidget *HeadphonesDevice::pageWidget(int page) const
{
    return m_pages.value(page, nullptr);
}

void HeadphonesDevice::showPage(int page)
{
    // The current page is recorded even when its slot is empty, so return navigation still knows
    // where the user is.
    m_currentPage = page;
    QWidget *widget = pageWidget(page);
    if (!widget) {
        // An empty slot shows the bare window rather than another page.
        m_pageStack->hide();
        return;
    }
    m_pageStack->setCurrentWidget(widget);
    m_pageStack->show();
}

// Timings fan out to the firmware check, the EQ downlink and the device state, so this needs all
// three to have been created by the constructor.
void HeadphonesDevice::setTimings(const HeadphonesDeviceTimings &timings)
{
    m_timings = timings;
    m_firmwareCheck->setTimings(m_timings.firmwareCheckPeriodMs, m_timings.firmwareCheckThrottleMs,
                                m_timings.firmwareReadbackDelaysMs);
    applyEqDownlinkTimings();
    m_deviceState->setTimings(
        {.devicePageRefreshMs = timings.devicePageRefreshMs, .basicInfoThrottleMs = timings.basicInfoThrottleMs});
}

void HeadphonesDevice::refreshEqPages()
{
    if (m_contentBar)
        m_contentBar->refreshEqPages();
}

void HeadphonesDevice::on_loginClicked()
{
    if (!m_loginController)
        return;
    // A logged-in user gets the profile page and the page left behind is remembered; otherwise the
    // login window opens, unless one is already visible.
    if (m_loginController->isLoggedIn()) {
        if (!m_pageStack || !m_profilePage || !m_titleBar)
            return;
        refreshEqPages();
        m_pageBeforeProfile = m_currentPage;
        populateProfilePage();
        m_titleBar->setUserControlsVisible(false);
        m_titleBar->setReturnMode(true, tr("个人信息"));
        showPage(ProfilePage);
        return;
    }
    if (loginWindow() && loginWindow()->isVisible())
        return;
    openLoginWindow(QString(), false);
}

void HeadphonesDevice::on_settingClicked()
{
    if (!m_titleBar || !m_pageStack)
        return;
    refreshEqPages();
    m_pageBeforeSettings = m_currentPage;
    m_titleBar->setReturnMode(true, tr("设置"));
    m_titleBar->setUserControlsVisible(false);
    showPage(SettingsPage);
}

void HeadphonesDevice::on_returnClicked()
{
    if (!m_titleBar || !m_pageStack)
        return;
    refreshEqPages();
    // Profile and settings go back to the page saved on entry, as the device state resolves it;
    // any other page returns to the connection page with the sidebar mode and product id pushed
    // again.
    if (m_currentPage == ProfilePage) {
        returnFromProfilePage();
        return;
    }
    if (m_currentPage == SettingsPage) {
        returnToPage(resolveReturnPage(m_pageBeforeSettings));
        return;
    }
    m_titleBar->setUserControlsVisible(true);
    m_titleBar->setReturnMode(false, QString());
    showPage(ConnectionPage);
    applyConnectionModeToSidebar();
    pushProductIdToEqPages();
}

void HeadphonesDevice::returnFromProfilePage()
{
    returnToPage(resolveReturnPage(m_pageBeforeProfile));
}

void HeadphonesDevice::returnToPage(int page)
{
    if (!m_titleBar || !m_pageStack)
        return;
    // The device page keeps a titled return mode with user controls shown, and it is shown without
    // refreshing the EQ pages first.
    if (page == DevicePage) {
        m_titleBar->setUserControlsVisible(true);
        m_titleBar->setReturnMode(true, tr("我的设备"));
        showPage(DevicePage);
        return;
    }
    if (page == SettingsPage) {
        m_titleBar->setUserControlsVisible(false);
        m_titleBar->setReturnMode(true, tr("设置"));
    } else {
        m_titleBar->setUserControlsVisible(true);
        m_titleBar->setReturnMode(false, QString());
    }
    refreshEqPages();
    showPage(page);
}

int HeadphonesDevice::resolveReturnPage(int savedPage) const
{
    return m_deviceState->returnPageFor(savedPage);
}

void HeadphonesDevice::refreshReturnTitle()
{
    if (!m_titleBar || !m_pageStack)
        return;
    // Only pages that show a return title get one again, so a language change re-translates the
    // title of the page currently open.
    switch (m_currentPage) {
    case SettingsPage: m_titleBar->setReturnMode(true, tr("设置")); break;
    case DevicePage: m_titleBar->setReturnMode(true, tr("我的设备")); break;
    case ProfilePage: m_titleBar->setReturnMode(true, tr("个人信息")); break;
    default: break;
    }
}

void HeadphonesDevice::onApplicationLanguageChosen(const QString &localeTag)
{
    // Saved starts true so a missing API factory counts as no failed write.
    bool saved = true;
    if (auto *factory = EarphoneApi::ApiFactory::instance(QCoreApplication::instance())) {
        factory->setLanguage(AppLanguageManager::apiLanguageCode(localeTag));
        saved = factory->saveConfig();
    }
    if (m_loginController)
        m_loginController->applyApiLanguage();
    // Both writes belong to the one change: one message at most.
    saved = AppLanguageManager::saveLanguageCode(localeTag) && saved;
    AppLanguageManager::applyLanguage(localeTag);
    if (CustomLoginWindow *login = loginWindow())
        login->retranslateUi();
    refreshReturnTitle();
    // After the switch, so the message speaks the language just chosen.
    reportSettingsSaved(saved);
}

void HeadphonesDevice::onStartupSettingsChanged()
{
    if (!m_settingsPage)
        return;
    reportSettingsSaved(
        StartupOptions::save(m_settingsPage->isAutoStartChecked(), m_settingsPage->isMinimizeOnStartChecked()));
}

void HeadphonesDevice::onCloseBehaviorPreferenceChanged()
{
    if (!m_settingsPage)
        return;
    reportSettingsSaved(m_tray->setExitOnClose(m_settingsPage->isExitOnCloseChecked()));
}

void HeadphonesDevice::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Any fade left at partial opacity is undone each time the window shows.
    if (windowOpacity() < 1.0)
        setWindowOpacity(1.0);
    // The first-show work runs once: the login display and maximized styling are restored, and the
    // update check and install receipt wait out their configured delays.
    if (m_firstShowPending) {
        m_firstShowPending = false;
        restoreLoginDisplay();
        syncFramelessMaximized();
        QTimer::singleShot(m_timings.autoUpdateCheckDelayMs, this, &HeadphonesDevice::startAutomaticUpdateCheck);
        QTimer::singleShot(m_timings.installReceiptDelayMs, this, &HeadphonesDevice::showInstallReceiptResult);
    }
}

void HeadphonesDevice::hideEvent(QHideEvent *event)
{
    // A window hidden mid-drag would otherwise keep the mouse grab and resume the drag or resize
    // when shown again.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    m_resizing = false;
    m_dragging = false;
    m_resizeThrottle.invalidate();
    QMainWindow::hideEvent(event);
}

void HeadphonesDevice::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        refreshLoginText();
        refreshReturnTitle();
        retranslateTrayIcon();
    } else if (event->type() == QEvent::WindowStateChange) {
        stopResizing();
        m_dragging = false;
        // While minimized the maximized styling is left as it is; other state changes re-sync it.
        if (!(windowState() & Qt::WindowMinimized))
            syncFramelessMaximized();
        // The cached hover cursor is cleared so the next update picks the cursor afresh for where
        // the pointer is now.
        m_hoverCursorShape = 0;
        m_hoverCursorSet = false;
        updateHoverCursor(mapFromGlobal(QCursor::pos()));
    }
    QMainWindow::changeEvent(event);
}
