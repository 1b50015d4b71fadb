/*
 * Creates the login and register pages' controls with fixed sizes, style sheets and focus and
 * cursor settings, and builds the layouts the pages share. Every style sheet here takes its font
 * list from AccountStyle::fontFamilies(). chineseInterface is the single language test used for
 * both the hint gap here and the agreement row's spacer. accountProblemText turns an
 * AccountInput::Problem into the page's already translated message.
 */
#include "account/LoginPageKit.h"

#include "account/AccountStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace LoginPageKit {

namespace {

// Both kinds of button share one gradient of four colours and differ only in corner radius and
// font size: the main button uses 10 and 14, the code button 16 and 12.
QString buttonStyle(int radius, int fontSize)
{
    return AccountStyle::gradientButtonStyle(
        "#7A4CD5", "#5213B3", "#5A2DB2", "#380180",
        QStringLiteral("border: none; outline: none; border-radius: %1px; color: #FFFFFF; font-family: %2;"
                       " font-size: %3px;")
            .arg(radius)
            .arg(AccountStyle::fontFamilies())
            .arg(fontSize));
}

// NoFocus keeps buttons, radios and other clickable controls out of keyboard focus, so focus stays
// in the edits. The hand cursor marks them as clickable.
void makeClickable(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setCursor(Qt::PointingHandCursor);
}

} // namespace

// Right padding is 50 for a password edit, leaving room for the eye button at its right edge, and
// 25 otherwise to match the left padding. A focused edit gets a 1 px purple border.
void styleLineEdit(QLineEdit *edit, bool password)
{
    edit->setFixedHeight(48);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(42, 41, 45, 0.6); border-radius: 15px;"
                                       " border: none; padding-left: 25px; padding-right: %1px; font-family: %2;"
                                       " font-size: 12px; color: #999999; font-weight: 400; }"
                                       "QLineEdit:focus { border: 1px solid #6532CB; }")
                            .arg(password ? 50 : 25)
                            .arg(AccountStyle::fontFamilies()));
}

QLineEdit *makeLineEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    styleLineEdit(edit, false);
    return edit;
}

QPushButton *makeMainButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(240, 39);
    button->setStyleSheet(buttonStyle(10, 14));
    button->setAutoDefault(true);
    makeClickable(button);
    return button;
}

QPushButton *makeCodeButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(100, 48);
    button->setStyleSheet(buttonStyle(16, 12));
    button->setAutoDefault(false);
    makeClickable(button);
    return button;
}

QRadioButton *makeTypeRadio(QWidget *parent)
{
    auto *radio = new QRadioButton(parent);
    radio->setStyleSheet(
        QStringLiteral("QRadioButton { color: #E4E4E4; font-family: %1; font-size: 14px; font-weight: 500;"
                       " background: transparent; spacing: 6px; }"
                       "QRadioButton::indicator { width: 8px; height: 8px; border-radius: 6px;"
                       " border: 2px solid #999999; background: transparent; }"
                       "QRadioButton::indicator:checked { border: 2px solid #00D68B; background: qradialgradient("
                       "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #00D68B, stop:1 transparent); }")
            .arg(AccountStyle::fontFamilies()));
    makeClickable(radio);
    return radio;
}

QLabel *makeErrorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: #FF6B6B; font-family: %1; font-size: 12px; }")
                             .arg(AccountStyle::fontFamilies()));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The 338 px minimum width stops a short message from shrinking the label; a long one wraps at
    // no less than that width.
    label->setMinimumWidth(338);
    // The label starts hidden; showError makes it visible only when there is text.
    label->hide();
    return label;
}

QLabel *makeHintLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: #8C8C8C; font-family: %1; font-size: 11px;"
                                        " font-weight: 500; }")
                             .arg(AccountStyle::fontFamilies()));
    return label;
}

QLabel *makeLinkLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel { font-family: %1; font-size: 11px; font-weight: 500; }")
                             .arg(AccountStyle::fontFamilies()));
    label->setTextFormat(Qt::RichText);
    // Links are clickable by mouse, and openExternalLinks is false, so a click only emits
    // linkActivated and the href is never opened. The pages connect that signal to their page
    // switches.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

bool chineseInterface()
{
    // This reads the default QLocale's language only. Any script or territory counts, as long as
    // the language is Chinese or LiteraryChinese.
    const QLocale::Language language = QLocale().language();
    return language == QLocale::Chinese || language == QLocale::LiteraryChinese;
}

void setHintGap(QLabel *hint)
{
    // The style sheet's font decides the width of the space.
    hint->ensurePolished();
    // In other languages, for example, the gap is the advance width of one space in the hint's
    // styled 11 px font. It is set as a right margin so that it lies between the hint and the
    // link.
    const int gap = chineseInterface() ? 0 : hint->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    hint->setContentsMargins(0, 0, gap, 0);
}

void showError(QLabel *label, const QString &message)
{
    label->setText(message);
    // An empty message both clears the text and hides the label, so the label never takes up space
    // with nothing in it.
    label->setVisible(!message.isEmpty());
}

QHBoxLayout *makeTypeRow(QRadioButton *phone, QRadioButton *email)
{
    auto *row = new QHBoxLayout;
    // Margins are 23 px on the left and 40 px on top. The trailing stretch keeps both radios
    // packed to the left.
    row->setContentsMargins(23, 40, 0, 0);
    row->setSpacing(0);
    row->addWidget(phone);
    row->addSpacing(40);
    row->addWidget(email);
    row->addStretch();
    return row;
}

QVBoxLayout *makeBottomColumn(int bottomMargin, const QList<QWidget *> &widgets)
{
    auto *column = new QVBoxLayout;
    // Each page passes its own bottom margin: 34 on the login page and 25 on the register page.
    column->setContentsMargins(23, 0, 23, bottomMargin);
    column->setSpacing(10);
    for (QWidget *widget : widgets)
        column->addWidget(widget, 0, Qt::AlignHCenter);
    return column;
}

// None, and any value not listed, falls through to an empty QString, which callers treat as "no
// problem".
QString accountProblemText(AccountInput::Problem problem, const QString &empty, const QString &invalidEmail,
                           const QString &invalidPhone)
{
    switch (problem) {
    case AccountInput::Problem::Empty:
        return empty;
    case AccountInput::Problem::InvalidEmail:
        return invalidEmail;
    case AccountInput::Problem::InvalidPhone:
        return invalidPhone;
    case AccountInput::Problem::None:
        break;
    }
    return QString();
}

} // namespace LoginPageKit
