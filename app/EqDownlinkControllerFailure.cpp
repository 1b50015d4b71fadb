// EqDownlinkController: what a failed send leaves behind. The user is told,
// the selection goes back to what the device holds, an edit that failed goes
// back with it, and when the device may have taken the failed EQ all the same
// the restored one is sent once more. When that is lost too it goes again
// after a growing pause while the link stays, or once the link is back.
#include "app/EqDownlinkController.h"

#include "protocol/CbQaspEqChainPlan.h"

#include <QTimer>

#include <algorithm>
#include <utility>

using Source = EqDownlinkController::Source;

QString EqDownlinkController::qorRefusalToast(const HeadsetProtocol::EQData &record)
{
    const CbQaspEqChainPlan plan = CbQaspEqChainPlan::of(record);
    if (plan.refusal != CbQaspEqChainPlan::Refusal::BandOutOfRange)
        return {};
    return windowText("第%1段（%2 Hz）超出耳机滤波器的范围：该频率下增益过高或 Q 值过小。已恢复上次配置")
        .arg(plan.refusedSlot + 1)
        .arg(plan.filters[plan.refusedSlot].packet.fcHz);
}

void EqDownlinkController::onSendFailed(const QString &reason)
{
    failSend(reason, reason != deviceRejectedReason());
}

void EqDownlinkController::failSend(const QString &reason, bool deviceMayHoldIt, const QString &toastText,
                                    int toastMs)
{
    if (quitting() || !m_sendInFlight)
        return;
    const bool bootstrapFailed = m_bootstrapInFlight;
    const bool realtimeFailed = m_realtimeInFlight;
    const bool resendFailed = std::exchange(m_resendingRestore, false);
    m_bootstrapInFlight = false;
    m_sendInFlight = false;
    m_pendingSnapshot.clear();
    m_pendingRecord.reset();
    m_realtimePayloadInFlight.clear();
    if (m_realtimeInFlight) {
        m_realtimeInFlight = false;
        warn(QStringLiteral("[EQ][Realtime] failed reason=%1 pending=%2").arg(reason).arg(m_realtimePending ? 1 : 0));
        if (m_realtimePending)
            QTimer::singleShot(0, this, &EqDownlinkController::sendRealtimeEq);
    }
    if (bootstrapFailed && !m_bootstrapDone)
        m_bootstrapPending = false;
    warn(QStringLiteral("[EQ][Send] apply failed source=%1 id=%2 reason=%3")
             .arg(int(m_pendingSource))
             .arg(m_pendingId, reason));
    // Its answer late or lost, the send may have been stored: what the device holds is no longer known.
    if (deviceMayHoldIt)
        m_lastAppliedHeld = false;
    if (m_coordinator && m_pickWaiting) {
        // The user picked again while this send was on its way: that pick stands and goes next,
        // unless it is what the device holds already. Nothing is reverted, so no toast says so.
        startRetry();
        return;
    }
    if (resendFailed) {
        warn(QStringLiteral("[EQ][Send] restore resend failed source=%1 id=%2")
                 .arg(int(m_pendingSource))
                 .arg(m_pendingId));
        if (reason != deviceRejectedReason())
            failResend();
        else
            endResyncEpisode(); // the headset kept what it had: nothing to put back
        return;
    }
    if (realtimeFailed)
        revertEditedSlot(m_pendingSource, m_pendingId);
    if (hasPages()) {
        emit failureToastRequested(toastText.isEmpty() ? windowText("设备下发失败，已恢复上次配置") : toastText,
                                   toastMs > 0 ? toastMs : kToastMs);
    }
    restoreLastApplied();
    // A late or lost answer: the device may hold what was reported failed.
    if (deviceMayHoldIt)
        resendRestored();
}

void EqDownlinkController::resendRestored()
{
    if (m_sendInFlight)
        return;
    const bool selection = m_lastAppliedSource != EQActiveProfileCoordinator::None && !m_lastAppliedId.isEmpty();
    if (!selection && !m_lastAppliedRecord)
        return; // nothing this session sent stands to be put back
    if (!deviceReadyForCommands()) {
        // The restored selection waits for the link like a pick made meanwhile.
        if (selection) {
            m_pickWaiting = true;
            startRetry();
        }
        return;
    }
    warn(QStringLiteral("[EQ][Send] restore resend source=%1 id=%2")
             .arg(int(m_lastAppliedSource))
             .arg(m_lastAppliedId));
    m_resendingRestore = true;
    if (selection)
        sendActiveEq(m_lastAppliedSource, m_lastAppliedId);
    else
        sendEqData(EQActiveProfileCoordinator::None, QString(), *m_lastAppliedRecord, false);
    if (!m_sendInFlight)
        m_resendingRestore = false;
}

void EqDownlinkController::failResend()
{
    // The headset may still hold the EQ that failed first. The selection waits:
    // for the link when it is down, or else for a pause that grows with every
    // failed try, so a radio that drops answers for a while is not flooded and
    // a short drop-out the link outlives still ends with the page's EQ.
    if (m_lastAppliedSource != EQActiveProfileCoordinator::None && !m_lastAppliedId.isEmpty()) {
        m_pickWaiting = true;
        if (headsetReachable())
            scheduleResync();
        else
            startRetry();
    }
    // The toast of the first failure said the previous EQ is back; on the page it is, on the headset not yet.
    // Said once: the tries after it are the same news.
    if (hasPages() && !std::exchange(m_resyncToastShown, true))
        emit failureToastRequested(windowText("设备下发失败"), kToastMs);
}

void EqDownlinkController::scheduleResync()
{
    if (quitting())
        return;
    if (!m_resyncTimer) {
        m_resyncTimer = new QTimer(this);
        m_resyncTimer->setSingleShot(true);
        connect(m_resyncTimer, &QTimer::timeout, this, &EqDownlinkController::onResyncTimeout);
    }
    const int first = std::max(1, m_timings.resyncFirstPauseMs);
    const int last = std::max(first, m_timings.resyncMaxPauseMs);
    m_resyncPauseMs = m_resyncPauseMs <= 0 ? first : int(std::min<qint64>(qint64(m_resyncPauseMs) * 2, last));
    warn(QStringLiteral("[EQ][Resync] next try in %1 ms source=%2 id=%3")
             .arg(m_resyncPauseMs)
             .arg(int(m_lastAppliedSource))
             .arg(m_lastAppliedId));
    m_resyncTimer->start(m_resyncPauseMs);
}

bool EqDownlinkController::isResyncPending() const
{
    return m_resyncTimer && m_resyncTimer->isActive();
}

void EqDownlinkController::onResyncTimeout()
{
    if (quitting() || m_sendInFlight || m_realtimeInFlight)
        return; // a send on its way decides; its failure starts the road again
    if (!headsetReachable()) {
        // The link went during the pause: the selection waits for it.
        if (m_pickWaiting)
            startRetry();
        return;
    }
    if (!m_coordinator)
        return;
    const Source source = m_coordinator->activeSource();
    const QString id = m_coordinator->activeId().trimmed();
    if (source == EQActiveProfileCoordinator::None || id.isEmpty()) {
        m_pickWaiting = false;
        endResyncEpisode();
        return;
    }
    QString error;
    const std::optional<HeadsetProtocol::EQData> record = mapSelectionToEqData(source, id, &error);
    if (!record) {
        // Another try would find the same: the selection no longer makes a record.
        warn(QStringLiteral("[EQ][Resync] stopped source=%1 id=%2 error=%3")
                 .arg(int(source))
                 .arg(id, error.isEmpty() ? QStringLiteral("not found") : error));
        m_pickWaiting = false;
        endResyncEpisode();
        return;
    }
    warn(QStringLiteral("[EQ][Resync] try source=%1 id=%2").arg(int(source)).arg(id));
    // Sent as the restore it is: its failure goes on with the pauses, not with a new revert.
    m_resendingRestore = true;
    sendEqData(source, id, *record, false);
}

void EqDownlinkController::endResyncEpisode()
{
    if (m_resyncTimer)
        m_resyncTimer->stop();
    m_resyncPauseMs = 0;
    m_resyncToastShown = false;
}

void EqDownlinkController::revertEditedSlot(Source source, const QString &id)
{
    const int slot = customSlotIndex(source, id);
    if (slot < 0)
        return;
    if (slot != m_appliedSlotIndex || m_appliedSlotJson.isEmpty() || !m_pages.restoreCustomSlot) {
        warn(QStringLiteral("[EQ][Realtime] slot %1 keeps the failed edit: no content of it reached the device")
                 .arg(slot));
        return;
    }
    // Later edits of the slot go back with it: they were made on top of the failed one.
    dropRealtimeRequest();
    m_pages.restoreCustomSlot(slot, m_appliedSlotJson);
    warn(QStringLiteral("[EQ][Realtime] slot %1 back to the content last applied").arg(slot));
}

void EqDownlinkController::restoreLastApplied()
{
    if (!m_coordinator)
        return;
    // The selection goes back to the EQ the device held before the failed send.
    m_restoringSelection = true;
    // The failure has been told; a store that refuses this write as well is only logged.
    const auto change = EQActiveProfileCoordinator::Change::ByProgram;
    if (m_lastAppliedSource != EQActiveProfileCoordinator::None && !m_lastAppliedId.isEmpty())
        m_coordinator->setActiveSelection(m_lastAppliedSource, m_lastAppliedId, change);
    else
        m_coordinator->clearActiveSelection(change);
    m_restoringSelection = false;
}

void EqDownlinkController::abandonSendInFlight(const QString &reason)
{
    // The device service drops the outcome of a request whose device went away.
    if (!m_sendInFlight && !m_realtimeInFlight)
        return;
    warn(QStringLiteral("[EQ][Send] in-flight send dropped source=%1 id=%2 reason=%3")
             .arg(int(m_pendingSource))
             .arg(m_pendingId, reason));
    m_sendInFlight = false;
    m_bootstrapInFlight = false;
    m_resendingRestore = false;
    m_pendingSnapshot.clear();
    m_pendingRecord.reset();
    m_realtimeInFlight = false;
    m_realtimePayloadInFlight.clear();
}
