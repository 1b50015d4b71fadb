/*
 * Builds the fixed-size, frameless dialog that follows a download: title, version, scrolling
 * release notes, and a two-page stack holding either a painted progress bar or a failure message
 * with a retry button. Callers drive it through showDownloading, setProgress, setProgressText and
 * showFailure, while m_failureShown keeps late progress from overwriting the failure page.
 * fitFailureMessage grows the page stack and the dialog when the failure message is tall, bounded
 * by the screen, and shrinks them back when the progress page returns. Retrying is only signalled
 * to the caller; Escape is refused while downloading and, on the failure page, emits
 * failureCancelled and closes.
 */
#include "app/dialogs/UpdateDownloadProgressDialog.h"

#include "widgets/DevicePixmap.h"
#include "widgets/DialogStyle.h"
#include "widgets/PixelRatioFollower.h"
#include "widgets/RoundedMask.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTransform>
#include <QVBoxLayout>

// The download bar: the rounded progress track with the bar's text centred over it.
class UpdateDownloadGradientBar : public QWidget
{
public:
    // Its progress and text are public fields; the dialog sets them and calls update to repaint.
    explicit UpdateDownloadGradientBar(QWidget *parent) : QWidget(parent) {}
    ~UpdateDownloadGradientBar() override = default;

    int progress = 0; // percent, 0..100
    QString text;

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace {

// Widest any text label built by makeTextLabel may grow, in pixels.
constexpr int kTextWidth = 254;
// Top-left of the rocket image inside the dialog, in pixels.
const QPoint kRocketPosition(188, 8);
constexpr int kDialogWidth = 348;
constexpr int kDialogHeight = 391;
constexpr int kPageHeight = 128;
constexpr int kPageBottomMargin = 12;
// Height of the retry button; the failure message gets the page height minus this, the bottom
// margin and the spacing.
constexpr int kRetryHeight = 44;
constexpr int kMessageSpacing = 4;
constexpr int kFailureWidth = 280;
// What a page of its usual height leaves the failure message above the retry button.
constexpr int kFailureRoom = kPageHeight - kPageBottomMargin - kRetryHeight - kMessageSpacing;

// For example labelStyle("#E4E4E4", 20, 28) gives grey-white 20px text on 28px lines in the
// dialog's font families.
QString labelStyle(const char *colour, int pixelSize, int lineHeight)
{
    return QStringLiteral("color: %1; font-family: %2; font-weight: 400; font-size: %3px; line-height: %4px;")
        .arg(QLatin1String(colour), DialogStyle::fontFamilies())
        .arg(pixelSize)
        .arg(lineHeight);
}

const QString &bigTitleStyle()
{
    // Each style string is built once, on first use, and shared by every dialog.
    static const QString s = labelStyle("#E4E4E4", 20, 28);
    return s;
}

const QString &captionStyle()
{
    static const QString s = labelStyle("#E4E4E4", 14, 20);
    return s;
}

const QString &notesStyle()
{
    static const QString s = labelStyle("#999999", 14, 20);
    return s;
}

const QString &failureStyle()
{
    static const QString s = labelStyle("#FF6B6B", 14, 20);
    return s;
}

const QString &transparentScrollStyle()
{
    // Makes both the area and the widget it scrolls see-through, so the dialog's own background
    // shows behind the text.
    static const QString s = QStringLiteral("QScrollArea { background: transparent; border: none; }"
                                            "QScrollArea > QWidget > QWidget { background: transparent; }");
    return s;
}

const QString &retryStyle()
{
    // The %1 takes the dialog's font families; hover and pressed only change the gradient.
    static const QString s =
        QStringLiteral(
            "QPushButton { background: qlineargradient(x1:0, y1:1, x2:1, y2:0, stop:0 #6532CB, stop:1 #410290);"
            " border-radius: 6.66667px; border: none; color: #FFFFFF; font-family: %1; font-weight: 400;"
            " font-size: 14px; line-height: 20px; padding: 8px 32px; }"
            "QPushButton:hover { background: qlineargradient(x1:0, y1:1, x2:1, y2:0, stop:0 #7542DB, stop:1 #5112A0); }"
            "QPushButton:pressed { background: qlineargradient(x1:0, y1:1, x2:1, y2:0, stop:0 #5A2DB5,"
            " stop:1 #39027F); }")
            .arg(DialogStyle::fontFamilies());
    return s;
}

QLabel *makeTextLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels wrap or clip at kTextWidth rather than widening the fixed-size dialog.
    label->setMaximumWidth(kTextWidth);
    label->setStyleSheet(style);
    return label;
}

} // namespace

void UpdateDownloadGradientBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The track is drawn first, so the white text lands on top of the filled part.
    DialogStyle::paintProgressTrack(painter, QRectF(rect()), progress);
    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text);
}

UpdateDownloadProgressDialog::UpdateDownloadProgressDialog(const QString &title, const QString &version,
                                                           const QString &releaseNotes, QWidget *parent)
    : QDialog(parent)
{
    // Frameless and fixed in size; only fitFailureMessage changes the height afterwards.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(kDialogWidth, kDialogHeight);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(DialogStyle::frameStyle());

    buildRocket();

    m_titleLabel = makeTextLabel(title, bigTitleStyle(), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setWordWrap(true);
    m_versionLabel = makeTextLabel(version, DialogStyle::titleStyle(), this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_notesCaption = makeTextLabel(tr("更新内容"), captionStyle(), this);
    m_notesCaption->setObjectName(QStringLiteral("notesCaption"));

    m_notesArea = new QScrollArea(this);
    m_notesArea->setObjectName(QStringLiteral("notesArea"));
    m_notesArea->setWidgetResizable(true);
    m_notesArea->setFrameShape(QFrame::NoFrame);
    m_notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notesArea->setMinimumHeight(72);
    m_notesArea->setMaximumHeight(140);
    m_notesArea->setStyleSheet(transparentScrollStyle());
    // Parentless until setWidget below hands it to the scroll area.
    m_notesContainer = new QWidget;
    m_notesLayout = new QVBoxLayout(m_notesContainer);
    m_notesLayout->setContentsMargins(0, 0, 0, 0);
    m_notesLayout->setSpacing(4);
    // Labels are added before the container goes into the scroll area, so it starts with its final
    // content.
    setReleaseNotes(releaseNotes);
    m_notesArea->setWidget(m_notesContainer);

    m_pageStack = new QStackedWidget(this);
    m_pageStack->setObjectName(QStringLiteral("pageStack"));
    m_pageStack->setFixedHeight(kPageHeight);
    m_pageStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pageStack->addWidget(buildProgressPage());
    m_pageStack->addWidget(buildFailurePage());
    // The ProgressPage and FailurePage indices must match the order the pages were added in.
    m_pageStack->setCurrentIndex(ProgressPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 36);
    layout->setSpacing(0);
    layout->addWidget(m_titleLabel);
    layout->addSpacing(4);
    layout->addWidget(m_versionLabel);
    layout->addSpacing(28);
    layout->addWidget(m_notesCaption);
    layout->addSpacing(12);
    layout->addWidget(m_notesArea);
    // The stretch takes spare height, keeping the page stack at the bottom.
    layout->addStretch(1);
    layout->addWidget(m_pageStack);

    // Widgets made later stack above earlier siblings, so the rocket, made first, is raised back
    // on top.
    if (!m_rocketLabel->isHidden())
        m_rocketLabel->raise();
    // Re-applied in resizeEvent, since the mask follows the dialog's current size.
    applyRoundedMask(this);
}

UpdateDownloadProgressDialog::~UpdateDownloadProgressDialog() = default;

void UpdateDownloadProgressDialog::buildRocket()
{
    // Outside every layout: it overlaps the top right corner.
    m_rocketLabel = new QLabel(this);
    m_rocketLabel->setObjectName(QStringLiteral("rocketLabel"));
    m_rocketLabel->setAttribute(Qt::WA_TranslucentBackground, true);
    // A missing image leaves the label hidden, and later code checks isHidden before moving it.
    const QPixmap source(QStringLiteral(":/images/update_rocket.png"));
    if (source.isNull()) {
        m_rocketLabel->hide();
        return;
    }
    // Scaled to 140 by 140 at the given pixel ratio, then turned 30 degrees, which widens its
    // bounding box; the label takes the turned image's logical size.
    PixelRatioFollower::follow(m_rocketLabel, [this, source](qreal ratio) {
        QPixmap rocket = DevicePixmap::scaled(source, QSize(140, 140), ratio)
                             .transformed(QTransform().rotate(30), Qt::SmoothTransformation);
        rocket.setDevicePixelRatio(ratio);
        m_rocketLabel->setPixmap(rocket);
        m_rocketLabel->resize(rocket.deviceIndependentSize().toSize());
    });
    // Placed by hand, since no layout manages it.
    m_rocketLabel->move(kRocketPosition);
}

QWidget *UpdateDownloadProgressDialog::buildProgressPage()
{
    auto *page = new QWidget;
    page->setFixedHeight(kPageHeight);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, kPageBottomMargin);
    box->setSpacing(0);

    // Fixed at 240 by 44 and centred by the stretches on both sides.
    m_progressBar = new UpdateDownloadGradientBar(page);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setFixedSize(240, 44);
    m_progressBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont font = m_progressBar->font();
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("PingFang SC"), QStringLiteral("Segoe UI"), QStringLiteral("sans-serif")});
    font.setPixelSize(14);
    m_progressBar->setFont(font);
    // Shown until a caller sets its own text.
    m_progressBar->text = tr("升级中...");

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(m_progressBar);
    row->addStretch(1);

    box->addStretch(1);
    box->addLayout(row);
    return page;
}

QWidget *UpdateDownloadProgressDialog::buildFailurePage()
{
    m_failurePage = new QWidget;
    m_failurePage->setFixedHeight(kPageHeight);
    auto *box = new QVBoxLayout(m_failurePage);
    box->setContentsMargins(0, 0, 0, kPageBottomMargin);
    box->setSpacing(0);
    box->setAlignment(Qt::AlignHCenter);

    // The message's room: as tall as the message, up to what the screen
    // allows (fitFailureMessage); past that it scrolls.
    m_failureArea = new QScrollArea(m_failurePage);
    m_failureArea->setObjectName(QStringLiteral("failureArea"));
    m_failureArea->setWidgetResizable(true);
    m_failureArea->setFrameShape(QFrame::NoFrame);
    m_failureArea->setFocusPolicy(Qt::NoFocus);
    m_failureArea->setFixedWidth(kFailureWidth);
    m_failureArea->setStyleSheet(transparentScrollStyle());

    m_failureLabel = new QLabel;
    m_failureLabel->setObjectName(QStringLiteral("failureLabel"));
    m_failureLabel->setAlignment(Qt::AlignCenter);
    m_failureLabel->setWordWrap(true);
    // Selectable so the user can copy the message, such as a folder name.
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failureLabel->setStyleSheet(failureStyle());
    m_failureArea->setWidget(m_failureLabel);

    m_retryButton = new QPushButton(tr("重试"), m_failurePage);
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->setFixedSize(240, kRetryHeight);
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->setFocusPolicy(Qt::StrongFocus);
    // Default so Enter retries while the failure page is up.
    m_retryButton->setDefault(true);
    m_retryButton->setAutoDefault(true);
    m_retryButton->setStyleSheet(retryStyle());
    // The page stays up until the caller starts the download again.
    connect(m_retryButton, &QPushButton::clicked, this, &UpdateDownloadProgressDialog::retryRequested);

    box->addStretch(1);
    box->addWidget(m_failureArea, 0, Qt::AlignHCenter);
    box->addSpacing(kMessageSpacing);
    box->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    return m_failurePage;
}

void UpdateDownloadProgressDialog::setReleaseNotes(const QString &releaseNotes)
{
    // Takes items from the front until the layout is empty, deleting each label and its layout
    // item.
    while (QLayoutItem *item = m_notesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList lines = splitReleaseNotes(releaseNotes);
    // With no usable lines a single placeholder line is shown.
    if (lines.isEmpty())
        lines.append(tr("暂无更新说明"));
    for (const QString &line : std::as_const(lines)) {
        QLabel *label = makeTextLabel(line, notesStyle(), m_notesContainer);
        label->setWordWrap(true);
        m_notesLayout->addWidget(label);
    }
}

// Splits on any run of CR and LF, then each line on '-', trimming and dropping empty pieces; "-
// Fix A\r\n- Fix B - C" gives "Fix A", "Fix B", "C".
QStringList UpdateDownloadProgressDialog::splitReleaseNotes(const QString &releaseNotes)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString &part : releaseNotes.split(lineBreaks, Qt::SkipEmptyParts)) {
        for (const QString &piece : part.trimmed().split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            const QString line = piece.trimmed();
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    return lines;
}

void UpdateDownloadProgressDialog::showDownloading()
{
    // Cleared before fitting, so the page and dialog shrink back to their usual height and
    // progress calls are accepted again.
    m_failureShown = false;
    m_pageStack->setCurrentIndex(ProgressPage);
    fitFailureMessage();
    m_progressBar->progress = 0;
    m_progressBar->text = tr("升级中...");
    m_progressBar->update();
}

void UpdateDownloadProgressDialog::setProgress(int percent)
{
    if (m_failureShown)
        return;
    // Out-of-range values are clamped: -1 shows 0%, 150 shows 100%.
    m_progressBar->progress = qBound(0, percent, 100);
    m_progressBar->update();
}

void UpdateDownloadProgressDialog::setProgressText(const QString &text)
{
    if (m_failureShown)
        return;
    m_progressBar->text = text;
    m_progressBar->update();
}

int UpdateDownloadProgressDialog::progress() const
{
    return m_progressBar->progress;
}

QString UpdateDownloadProgressDialog::progressText() const
{
    return m_progressBar->text;
}

void UpdateDownloadProgressDialog::showFailure(const QString &message)
{
    // Painting is held off so the page switch and the resize appear at once.
    setUpdatesEnabled(false);
    m_failureShown = true;
    const QString text = message.trimmed();
    // An empty or blank message shows the try-later text instead.
    m_failureLabel->setText(text.isEmpty() ? tr("请稍后重试") : text);
    m_failureLabel->setVisible(true);
    m_pageStack->setCurrentIndex(FailurePage);
    fitFailureMessage();
    m_retryButton->setFocus(Qt::OtherFocusReason);
    setUpdatesEnabled(true);
}

void UpdateDownloadProgressDialog::fitFailureMessage()
{
    int extra = 0;
    if (m_failureShown) {
        // The style sheet's font is the one the message is measured in.
        m_failureLabel->ensurePolished();
        const QScreen *shownOn = screen();
        // With no screen the spare height is taken as none, so the message gets only kFailureRoom.
        const int screenHeight = shownOn ? shownOn->availableGeometry().height() : kDialogHeight;
        // kFailureRoom is 128 - 12 - 44 - 4 = 68; with 1040 pixels of screen height available,
        // most is 68 + (1040 - 391) = 717.
        const int most = kFailureRoom + qMax(0, screenHeight - kDialogHeight);
        const int bar = m_failureArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_failureArea);
        // A word no line holds (a long folder name) scrolls sideways; a
        // message taller than the screen allows scrolls down. The bars are
        // set, not left to the area, so that one never narrows the text into
        // needing the other.
        const int widestWord = m_failureLabel->minimumSizeHint().width();
        bool tall = false;
        bool wide = false;
        int needed = 0;
        // The first pass measures at the full 280 pixels; if that is too tall, the second pass
        // measures again with the vertical bar's width taken off, since narrower text wraps
        // taller.
        for (int pass = 0; pass < 2; ++pass) {
            const int width = kFailureWidth - (tall ? bar : 0);
            wide = widestWord > width;
            // Measured at least as wide as the widest word, plus the horizontal bar's height when
            // that word forces sideways scrolling.
            needed = m_failureLabel->heightForWidth(qMax(width, widestWord)) + (wide ? bar : 0);
            tall = needed > most;
        }
        m_failureArea->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_failureArea->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Centred in a label as wide as that word, the other lines would start out of sight.
        m_failureLabel->setAlignment(wide ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        // For example a message needing 100 pixels with most at 717 gets 100, so extra is 32 and
        // the dialog becomes 423 pixels tall.
        const int room = qMin(needed, most);
        m_failureArea->setFixedHeight(room);
        extra = qMax(0, room - kFailureRoom);
    }
    // On the progress page extra is 0, restoring the 128-pixel page and 391-pixel dialog.
    m_failurePage->setFixedHeight(kPageHeight + extra);
    m_pageStack->setFixedHeight(kPageHeight + extra);
    // An unchanged height skips resizing and recentring.
    if (height() == kDialogHeight + extra)
        return;
    setFixedHeight(kDialogHeight + extra);
    // A height change would otherwise leave the dialog off-centre over its parent.
    if (isVisible())
        DialogStyle::centreOnParentWindow(this);
}

void UpdateDownloadProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (!m_failureShown) {
        // The download goes on; the dialog is its only sign on screen.
        event->ignore();
        return;
    }
    // Cleared first so the failure page is no longer counted as up while the caller handles the
    // cancel.
    m_failureShown = false;
    emit failureCancelled();
    close();
}

void UpdateDownloadProgressDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The rocket is put back at its fixed point after every resize.
    if (!m_rocketLabel->isHidden())
        m_rocketLabel->move(kRocketPosition);
    applyRoundedMask(this);
}

void UpdateDownloadProgressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred over its parent window each time it is shown.
    DialogStyle::centreOnParentWindow(this);
}
