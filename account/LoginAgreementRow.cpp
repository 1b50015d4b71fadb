/*
 * Builds the consent row placed under a page's main button: a toggle followed by a grey rich-text
 * sentence with two links, which the desktop opens on click. isAccepted reads the toggle and is
 * the only way the row's state reaches the pages. retranslate rebuilds the sentence, resizes the
 * leading spacer by interface language and then pins the label to the measured width of its HTML.
 * That measurement needs the style sheet's font, so the label is styled before the first
 * retranslate.
 */
#include "account/LoginAgreementRow.h"

#include "account/AccountStyle.h"
#include "account/LoginPageKit.h"
#include "widgets/CustomRadioButtons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTextDocument>
#include <QtMath>

// Items are added in order: spacer, toggle, a 2 px gap, label. The spacer starts at zero width,
// and only retranslate sizes it.
LoginAgreementRow::LoginAgreementRow(QWidget *parent)
    : QWidget(parent),
      m_layout(new QHBoxLayout(this)),
      m_spacer(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)),
      m_toggle(new CustomRadioButtons(QString(), this)),
      m_label(new QLabel(this))
{
    // With a Maximum horizontal policy the row never grows past its size hint, so a centring
    // parent keeps it as wide as its content.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_layout->setContentsMargins(3, 0, 3, 0);
    m_layout->setSpacing(0);
    // The spacer comes first, so its width moves the toggle and the label to the right together.
    m_layout->addItem(m_spacer);

    // Alone in its row, so a second click turns it off again.
    m_toggle->setAutoExclusive(false);
    m_toggle->setChecked(false);
    // AlignTop keeps the toggle level with the first line of text when the label wraps.
    m_layout->addWidget(m_toggle, 0, Qt::AlignTop);
    m_layout->addSpacing(2);

    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_label->setContentsMargins(0, 0, 0, 0);
    // With TextBrowserInteraction, a click on either link opens its href through the desktop's URL
    // handling, not through this row.
    m_label->setOpenExternalLinks(true);
    m_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setStyleSheet(QStringLiteral("QLabel { color: #8C8C8C; font-family: %1; font-size: 11px;"
                                          " font-weight: 500; }")
                               .arg(AccountStyle::fontFamilies()));
    m_layout->addWidget(m_label, 0, Qt::AlignTop);

    // This runs last, after the style sheet is set, so fitLabelWidth measures with the 11 px
    // styled font.
    retranslate();
}

LoginAgreementRow::~LoginAgreementRow() = default;

bool LoginAgreementRow::isAccepted() const
{
    return m_toggle->isChecked();
}

// Returns 25 while the interface is Chinese and 0 otherwise, as set by retranslate.
int LoginAgreementRow::spacerWidth() const
{
    return m_spacer->sizeHint().width();
}

// Both link targets are themselves translatable strings in the "CustomSettingsForm" context, so
// each language can point to its own pages. %1 receives the privacy link and %2 the terms link.
QString LoginAgreementRow::agreementHtml()
{
    const QString privacy =
        QCoreApplication::translate("CustomSettingsForm", "https://velkora.example/privacy?lang=zh");
    const QString terms = QCoreApplication::translate("CustomSettingsForm", "https://velkora.example/terms?lang=zh");
    return QCoreApplication::translate(
               "widgetLoginMoudle",
               "<html><style>a:hover { color: #FFFFFF; }</style>已读并同意<a style='color: white; "
               "text-decoration: none' href=\"%1\">《隐私政策》</a>和<a style='color: white; text-decoration: "
               "none' href=\"%2\">《用户协议》</a></html>")
        .arg(privacy, terms);
}

void LoginAgreementRow::retranslate()
{
    // The Chinese text is short; the spacer keeps it centred under the button.
    m_spacer->changeSize(LoginPageKit::chineseInterface() ? 25 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // changeSize alone does not relayout, so the layout is invalidated to pick up the new spacer
    // width.
    m_layout->invalidate();
    m_label->setText(agreementHtml());
    fitLabelWidth();
}

void LoginAgreementRow::fitLabelWidth()
{
    // ensurePolished applies the style sheet now, so font() returns the styled font rather than
    // the default.
    m_label->ensurePolished();
    QTextDocument document;
    document.setDefaultFont(m_label->font());
    document.setHtml(m_label->text());
    // Two pixels of slack are added to the rounded-up ideal width. For example, 180.3 becomes 181
    // + 2 = 183. The result is clamped to 1..maxLabelWidth, so longer text wraps at maxLabelWidth.
    const int width = qCeil(document.idealWidth()) + 2;
    m_label->setFixedWidth(qBound(1, width, maxLabelWidth));
}
