// The login window as a whole: page switches and what they reset, the
// default button and the keys, the close button, centring on the main
// window, and the texts in both languages.
#include "account/CustomLoginWindow.h"
#include "account/LoginAgreementRow.h"
#include "account/widgetForgotpassMoudle.h"
#include "account/widgetLoginMoudle.h"
#include "account/widgetRegisterMoudle.h"
#include "widgets/CustomRadioButtons.h"
#include "tests/account/AccountTestSupport.h"
#include "tests/support/testenv/TextFit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

using AccountTest::child;

// Emits the named label's linkActivated directly, as clicking its link would, so the page switch
// runs without finding the link's place in the text.
void activateLink(QWidget *page, const char *name)
{
    emit child<QLabel>(page, name)->linkActivated(QStringLiteral(" "));
}

} // namespace

// Each test gets a new window, shown and exposed, from init; cleanup destroys it and sets Chinese
// back for the next.
class TestLoginWindow : public QObject
{
    Q_OBJECT

private slots:
    // The tests start in Chinese, so texts compared without a switch are the Chinese ones.
    void initTestCase() { AccountTest::switchLanguage(QStringLiteral("zh_CN")); }
    void init();
    void cleanup();

    void startsOnTheLoginPage();
    void registerLinkResetsLoginAndTakesItsType();
    void forgotLinkStopsTheRegistrationCountdown();
    void loginLinkResetsRegistrationAndStopsBothCountdowns();
    void switchToLoginPageClearsTheResetPage();
    void switchToForgotPasswordPageEndsOtherRequests();
    void resetLeavesNoPasswordToUndo_data();
    void resetLeavesNoPasswordToUndo();
    void enterPressesTheShownPagesButton_data();
    void enterPressesTheShownPagesButton();
    void escapeClosesEvenWhileBusy();
    void closeButtonSitsTopRightAndRejects();
    void centresOnItsParent();
    void englishTexts();
    void messagesFollowThePagesCatalogue_data();
    void messagesFollowThePagesCatalogue();
    void languageChangeKeepsBusyTextAndSeconds();
    void agreementLinksAndSpacerFollowTheLanguage();
    void hintAndLinkReadAsOneLine_data();
    void hintAndLinkReadAsOneLine();

private:
    widgetLoginMoudle *login() const { return m_window->loginPage(); }
    widgetRegisterMoudle *registration() const { return m_window->registerPage(); }
    widgetForgotpassMoudle *reset() const { return m_window->forgotPasswordPage(); }
    void startBusyLogin();

    std::unique_ptr<CustomLoginWindow> m_window;
};

void TestLoginWindow::init()
{
    m_window = std::make_unique<CustomLoginWindow>();
    m_window->show();
    // Waiting for exposure lets size, position and visibility checks read the real window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLoginWindow::cleanup()
{
    m_window.reset();
    AccountTest::switchLanguage(QStringLiteral("zh_CN"));
}

// Needs the login page shown; accepts the agreement, fills a phone number and password and clicks
// login, and a disabled login button marks the request as running.
void TestLoginWindow::startBusyLogin()
{
    login()->findChild<LoginAgreementRow *>()->toggle()->click();
    child(login(), "accountEdit")->setText(QStringLiteral("13800138000"));
    child(login(), "passwordEdit")->setText(QStringLiteral("secret"));
    QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
    QVERIFY(!login()->loginButton()->isEnabled());
}

void TestLoginWindow::startsOnTheLoginPage()
{
    QCOMPARE(m_window->currentIndex(), int(CustomLoginWindow::LoginPage));
    // A fixed 384 by 492 frameless window; the close and centring tests build on this size.
    QCOMPARE(m_window->size(), QSize(384, 492));
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(login()->loginButton()->isDefault());
    QVERIFY(!registration()->registerButton()->isDefault());
    QVERIFY(child<QRadioButton>(login(), "phoneRadio")->isChecked());
    QVERIFY(!login()->findChild<LoginAgreementRow *>()->isAccepted());
    QCOMPARE(child(login(), "passwordEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QLabel>(login(), "errorLabel")->isHidden());
    // Every button on every page, not only the login page, takes no focus.
    for (QWidget *focusless : m_window->findChildren<QAbstractButton *>())
        QCOMPARE(focusless->focusPolicy(), Qt::NoFocus);
}

void TestLoginWindow::registerLinkResetsLoginAndTakesItsType()
{
    // Clicked at a point inside the radio button, so the click lands on the button itself.
    QTest::mouseClick(child<QRadioButton>(login(), "emailRadio"), Qt::LeftButton, {}, QPoint(6, 8));
    login()->findChild<LoginAgreementRow *>()->toggle()->click();
    child(login(), "accountEdit")->setText(QStringLiteral("ann@example.com"));
    child(login(), "passwordEdit")->setText(QStringLiteral("secret"));
    QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
    QCOMPARE(login()->loginButton()->text(), QStringLiteral("登录中…"));
    QTest::mouseClick(child<QToolButton>(login(), "passwordEye"), Qt::LeftButton);
    // 2 starts the reset page's countdown, which leaving the login page must stop.
    m_window->onVerifyCodeSendSuccess(2);

    activateLink(login(), "registerLink");
    QCOMPARE(m_window->currentIndex(), int(CustomLoginWindow::RegisterPage));
    QVERIFY(registration()->registerButton()->isDefault());
    QVERIFY(!login()->loginButton()->isDefault());
    QVERIFY(child(login(), "accountEdit")->text().isEmpty());
    QVERIFY(child(login(), "passwordEdit")->text().isEmpty());
    QCOMPARE(child(login(), "passwordEdit")->echoMode(), QLineEdit::Password);
    // The reset leaves the running request and the agreement alone.
    QVERIFY(!login()->loginButton()->isEnabled());
    QVERIFY(login()->findChild<LoginAgreementRow *>()->isAccepted());
    QVERIFY(!reset()->countdownTimer()->isActive());
    QCOMPARE(child<QPushButton>(reset(), "getCodeButton")->text(), QStringLiteral("获取验证码"));
    // The registration page takes the login page's account type, 1 being email.
    QCOMPARE(registration()->registerType(), 1);
    QVERIFY(child<QRadioButton>(registration(), "emailRadio")->isChecked());
    QCOMPARE(child(registration(), "accountEdit")->placeholderText(), QStringLiteral("请输入邮箱"));
}

void TestLoginWindow::forgotLinkStopsTheRegistrationCountdown()
{
    // 1 starts the registration page's countdown.
    m_window->onVerifyCodeSendSuccess(1);
    m_window->setLoginError(QStringLiteral("x"));
    child(login(), "accountEdit")->setText(QStringLiteral("13800138000"));
    activateLink(login(), "forgotPasswordLink");
    QCOMPARE(m_window->currentIndex(), int(CustomLoginWindow::ForgotPasswordPage));
    QVERIFY(reset()->confirmButton()->isDefault());
    QVERIFY(!registration()->countdownTimer()->isActive());
    QCOMPARE(m_window->registerCountdown(), 0);
    QVERIFY(child<QPushButton>(registration(), "getCodeButton")->isEnabled());
    QVERIFY(child(login(), "accountEdit")->text().isEmpty());
    QCOMPARE(m_window->loginError(), QString());
}

// Fills the registration page with an email account, shows the confirmation, sets an error and
// starts both countdowns, so the switch back has something of each to reset.
void TestLoginWindow::loginLinkResetsRegistrationAndStopsBothCountdowns()
{
    activateLink(login(), "registerLink");
    QTest::mouseClick(child<QRadioButton>(registration(), "emailRadio"), Qt::LeftButton, {}, QPoint(6, 8));
    for (const char *name : {"accountEdit", "codeEdit", "passwordEdit", "confirmEdit"})
        child(registration(), name)->setText(QStringLiteral("abc123"));
    QTest::mouseClick(child<QToolButton>(registration(), "confirmEye"), Qt::LeftButton);
    m_window->setRegisterError(QStringLiteral("x"));
    m_window->onVerifyCodeSendSuccess(1);
    m_window->onVerifyCodeSendSuccess(2);

    activateLink(registration(), "loginLink");
    QCOMPARE(m_window->currentIndex(), int(CustomLoginWindow::LoginPage));
    QVERIFY(login()->loginButton()->isDefault());
    for (const char *name : {"accountEdit", "codeEdit", "passwordEdit", "confirmEdit"})
        QVERIFY2(child(registration(), name)->text().isEmpty(), name);
    QCOMPARE(child(registration(), "confirmEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(m_window->registerError(), QString());
    QCOMPARE(m_window->registerCountdown(), 0);
    QCOMPARE(m_window->forgetPasswordCountdown(), 0);
    // The login page takes the registration page's email type in turn.
    QCOMPARE(login()->loginType(), 1);
    QVERIFY(child<QRadioButton>(login(), "emailRadio")->isChecked());
    QCOMPARE(child(login(), "accountEdit")->placeholderText(), QStringLiteral("请输入邮箱"));
}

void TestLoginWindow::switchToLoginPageClearsTheResetPage()
{
    m_window->switchToForgotPasswordPage();
    child(reset(), "accountEdit")->setText(QStringLiteral("x"));
    child(reset(), "codeEdit")->setText(QStringLiteral("1"));
    child(reset(), "newPasswordEdit")->setText(QStringLiteral("abc123"));
    child(reset(), "confirmEdit")->setText(QStringLiteral("abc123"));
    QTest::mouseClick(child<QToolButton>(reset(), "newPasswordEye"), Qt::LeftButton);
    // Clicking confirm with every field filled starts a request, which the disabled button shows.
    QTest::mouseClick(reset()->confirmButton(), Qt::LeftButton);
    QVERIFY(!reset()->confirmButton()->isEnabled());
    m_window->onVerifyCodeSendSuccess(1);
    m_window->onVerifyCodeSendSuccess(2);

    m_window->switchToLoginPage();
    QCOMPARE(m_window->currentIndex(), int(CustomLoginWindow::LoginPage));
    for (const char *name : {"accountEdit", "codeEdit", "newPasswordEdit", "confirmEdit"})
        QVERIFY2(child(reset(), name)->text().isEmpty(), name);
    QCOMPARE(child(reset(), "newPasswordEdit")->echoMode(), QLineEdit::Password);
    // The switch ends the running reset request as well as clearing its fields.
    QVERIFY(reset()->confirmButton()->isEnabled());
    QCOMPARE(m_window->registerCountdown(), 0);
    QCOMPARE(m_window->forgetPasswordCountdown(), 0);
    QVERIFY(login()->loginButton()->isDefault());
}

void TestLoginWindow::switchToForgotPasswordPageEndsOtherRequests()
{
    // A running login, an old registration error, a disabled register button, both countdowns and
    // a reset-page error: the switch must undo all of them.
    startBusyLogin();
    m_window->setRegisterError(QStringLiteral("old"));
    registration()->registerButton()->setEnabled(false);
    m_window->onVerifyCodeSendSuccess(1);
    m_window->onVerifyCodeSendSuccess(2);
    m_window->setForgetPasswordError(QStringLiteral("old"));

    m_window->switchToForgotPasswordPage();
    QCOMPARE(m_window->currentIndex(), int(CustomLoginWindow::ForgotPasswordPage));
    QVERIFY(login()->loginButton()->isEnabled());
    QCOMPARE(login()->loginButton()->text(), QStringLiteral("登录"));
    QVERIFY(registration()->registerButton()->isEnabled());
    QCOMPARE(m_window->registerError(), QString());
    QCOMPARE(m_window->forgetPasswordError(), QString());
    QCOMPARE(m_window->registerCountdown(), 0);
    QCOMPARE(m_window->forgetPasswordCountdown(), 0);
    QVERIFY(reset()->confirmButton()->isDefault());
}

void TestLoginWindow::resetLeavesNoPasswordToUndo_data()
{
    // The page index is 0 for login, 1 for registration and 2 for reset; each row names one
    // password field and its eye button.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("eye");
    QTest::newRow("login") << 0 << "passwordEdit" << "passwordEye";
    QTest::newRow("registration") << 1 << "passwordEdit" << "passwordEye";
    QTest::newRow("registration, confirmation") << 1 << "confirmEdit" << "confirmEye";
    QTest::newRow("reset") << 2 << "newPasswordEdit" << "newPasswordEye";
    QTest::newRow("reset, confirmation") << 2 << "confirmEdit" << "confirmEye";
}

void TestLoginWindow::resetLeavesNoPasswordToUndo()
{
    QFETCH(int, index);
    QFETCH(QString, edit);
    QFETCH(QString, eye);
    // Pages are picked before switching; they live in the window for its whole life.
    QWidget *page = index == 0   ? static_cast<QWidget *>(login())
                    : index == 1 ? static_cast<QWidget *>(registration())
                                 : reset();
    if (index == 1)
        activateLink(login(), "registerLink");
    else if (index == 2)
        m_window->switchToForgotPasswordPage();
    QLineEdit *field = child(page, qPrintable(edit));
    // Typed key by key so the field has an undo history; setText would clear it.
    QTest::keyClicks(field, QStringLiteral("secret1"));
    QTest::mouseClick(child<QToolButton>(page, qPrintable(eye)), Qt::LeftButton);

    // Leaving the page resets it.
    if (index == 0)
        activateLink(login(), "registerLink");
    else if (index == 1)
        activateLink(registration(), "loginLink");
    else
        m_window->switchToLoginPage();
    QVERIFY(field->text().isEmpty());
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // Shown again, the field has nothing to undo back into it.
    QTest::mouseClick(child<QToolButton>(page, qPrintable(eye)), Qt::LeftButton);
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    QVERIFY(!field->isUndoAvailable());
    field->undo();
    QCOMPARE(field->text(), QString());
}

void TestLoginWindow::enterPressesTheShownPagesButton_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("key");
    QTest::newRow("login, Return") << 0 << int(Qt::Key_Return);
    // Return and Enter both count.
    QTest::newRow("registration, Enter") << 1 << int(Qt::Key_Enter);
    QTest::newRow("reset, Return") << 2 << int(Qt::Key_Return);
}

void TestLoginWindow::enterPressesTheShownPagesButton()
{
    QFETCH(int, index);
    QFETCH(int, key);
    if (index == 1)
        activateLink(login(), "registerLink");
    else if (index == 2)
        activateLink(login(), "forgotPasswordLink");
    // Every page answers an empty form with an error line; only the shown one may.
    QTest::keyClick(m_window.get(), Qt::Key(key));
    QCOMPARE(!m_window->loginError().isEmpty(), index == 0);
    QCOMPARE(!m_window->registerError().isEmpty(), index == 1);
    QCOMPARE(!m_window->forgetPasswordError().isEmpty(), index == 2);
    // The key presses the page's button; it does not close the dialog.
    QVERIFY(m_window->isVisible());
}

void TestLoginWindow::escapeClosesEvenWhileBusy()
{
    startBusyLogin();
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    // Escape rejects the dialog even while a login request is running.
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
}

void TestLoginWindow::closeButtonSitsTopRightAndRejects()
{
    auto *close = child<QToolButton>(m_window.get(), "closeButton");
    QCOMPARE(close->size(), QSize(22, 22));
    // 12 px from the top and right edge: 384 - 22 - 12 = 350 across, 12 down.
    QCOMPARE(close->pos(), QPoint(384 - 22 - 12, 12));
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
}

void TestLoginWindow::centresOnItsParent()
{
    QWidget host;
    host.setGeometry(100, 80, 900, 640);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    CustomLoginWindow window(&host);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = host.mapToGlobal(host.rect().center());
    // The host is 900 by 640 at (100, 80), so its centre is taken in global coordinates and the
    // window sits at that centre less 192 and 246.
    QCOMPARE(window.pos(), QPoint(centre.x() - 384 / 2, centre.y() - 492 / 2));
}

void TestLoginWindow::englishTexts()
{
    // The Chinese title before any switch has no question mark; after a round trip through English
    // it has one.
    QCOMPARE(child<QLabel>(reset(), "titleLabel")->text(), QStringLiteral("忘记密码"));
    AccountTest::switchLanguage(QStringLiteral("en_US"));
    QCOMPARE(child<QRadioButton>(login(), "phoneRadio")->text(), QStringLiteral("Phone Number"));
    QCOMPARE(child(login(), "accountEdit")->placeholderText(), QStringLiteral("Please enter phone number"));
    QCOMPARE(login()->loginButton()->text(), QStringLiteral("Login"));
    QVERIFY(child<QLabel>(login(), "registerLink")->text().endsWith(QLatin1String(">Register now")));
    QCOMPARE(registration()->registerButton()->text(), QStringLiteral("Register"));
    QCOMPARE(child<QPushButton>(registration(), "getCodeButton")->text(), QStringLiteral("Get Code"));
    auto *title = child<QLabel>(reset(), "titleLabel");
    QCOMPARE(title->text(), QStringLiteral("Forgot password?"));
    // A title longer than 125 px widens its label instead of being cut.
    activateLink(login(), "forgotPasswordLink");
    // Retried because the page's layout settles after the switch; the label must be at least 125
    // px and at least as wide as its text.
    QTRY_VERIFY(title->width() >= qMax(125, title->fontMetrics().horizontalAdvance(title->text())));
    QCOMPARE(reset()->confirmButton()->text(), QStringLiteral("Confirm"));
    QCOMPARE(child(reset(), "accountEdit")->placeholderText(), QStringLiteral("Please enter phone number or email"));

    AccountTest::switchLanguage(QStringLiteral("zh_CN"));
    QCOMPARE(child<QLabel>(reset(), "titleLabel")->text(), QStringLiteral("忘记密码？"));
    QCOMPARE(login()->loginButton()->text(), QStringLiteral("登录"));
}

void TestLoginWindow::messagesFollowThePagesCatalogue_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    // An empty confirmation leaves the form empty; "-" fills every field but the confirmation; any
    // other text is the confirmation beside the password "abc".
    QTest::newRow("login, no account") << 0 << "" << "Account is required";
    QTest::newRow("registration, no account") << 1 << "" << "Accout is required";
    QTest::newRow("reset, no account") << 2 << "" << "Account is required";
    QTest::newRow("registration, no confirmation") << 1 << "-" << "Please confirm your password";
    QTest::newRow("reset, no confirmation") << 2 << "-" << "Password Confirmation Cannot Be Empty";
    // "abc" matches its confirmation, so only the password rule is left to fail.
    QTest::newRow("registration, policy") << 1 << "abc"
                                          << "Password must be 6–16 characters, start with a letter, and contain "
                                             "only letters and digits";
}

void TestLoginWindow::messagesFollowThePagesCatalogue()
{
    QFETCH(int, index);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    AccountTest::switchLanguage(QStringLiteral("en_US"));
    QWidget *page = index == 0 ? static_cast<QWidget *>(login())
                               : index == 1 ? static_cast<QWidget *>(registration()) : reset();
    if (index == 1)
        activateLink(login(), "registerLink");
    else if (index == 2)
        activateLink(login(), "forgotPasswordLink");
    // The reset page has no agreement row; accepting it elsewhere lets the check reach the account
    // and passwords.
    if (index != 2)
        page->findChild<LoginAgreementRow *>()->toggle()->click();
    if (!confirmation.isEmpty()) {
        child(page, "accountEdit")->setText(QStringLiteral("13800138000"));
        child(page, "codeEdit")->setText(QStringLiteral("1"));
        child(page, index == 1 ? "passwordEdit" : "newPasswordEdit")->setText(QStringLiteral("abc"));
        child(page, "confirmEdit")->setText(confirmation == QLatin1String("-") ? QString() : confirmation);
    }
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    const QString shown = index == 0   ? m_window->loginError()
                          : index == 1 ? m_window->registerError()
                                       : m_window->forgetPasswordError();
    QCOMPARE(shown, message);
}

void TestLoginWindow::languageChangeKeepsBusyTextAndSeconds()
{
    startBusyLogin();
    m_window->onVerifyCodeSendSuccess(1);
    // One tick of the registration countdown, so its button reads one second less than the start.
    AccountTest::fireTimer(registration()->countdownTimer());
    AccountTest::switchLanguage(QStringLiteral("en_US"));
    // The busy text is kept through a language change, and the countdown keeps its seconds.
    QCOMPARE(login()->loginButton()->text(), QStringLiteral("登录中…"));
    QCOMPARE(child<QPushButton>(registration(), "getCodeButton")->text(), QStringLiteral("59s"));
    QCOMPARE(child<QPushButton>(reset(), "getCodeButton")->text(), QStringLiteral("Get Code"));
    m_window->setLoginError(QString());
    // An error, even an empty one, ends the running request, and only then does the button take
    // the English text.
    QCOMPARE(login()->loginButton()->text(), QStringLiteral("Login"));
}

void TestLoginWindow::agreementLinksAndSpacerFollowTheLanguage()
{
    for (const QString &code : {QStringLiteral("zh_CN"), QStringLiteral("en_US")}) {
        AccountTest::switchLanguage(code);
        const bool chinese = code == QLatin1String("zh_CN");
        for (QWidget *page : {static_cast<QWidget *>(login()), static_cast<QWidget *>(registration())}) {
            auto *row = page->findChild<LoginAgreementRow *>();
            // 25 px of spacer in Chinese, none in English.
            QCOMPARE(row->spacerWidth(), chinese ? 25 : 0);
            const QString text = row->label()->text();
            // Each of the two links is marked with its language.
            QCOMPARE(text.count(chinese ? QLatin1String("lang=zh") : QLatin1String("lang=en")), 2);
            QVERIFY(text.contains(chinese ? QStringLiteral("已读并同意") : QStringLiteral("Please read and agree")));
            // What the reader sees: the links part of the sentence, spaced as its language spaces words.
            QTextDocument shown;
            shown.setHtml(text);
            QCOMPARE(shown.toPlainText(),
                     chinese ? QStringLiteral("已读并同意《隐私政策》和《用户协议》")
                             : QStringLiteral("Please read and agree to the Privacy Policy and the User Agreement"));
            QVERIFY(row->label()->openExternalLinks());
            const int width = row->label()->width();
            // The label has a fixed width, between 1 px and the row's maximum.
            QCOMPARE(row->label()->minimumWidth(), row->label()->maximumWidth());
            QVERIFY(width >= 1 && width <= LoginAgreementRow::maxLabelWidth);
        }
    }
}

void TestLoginWindow::hintAndLinkReadAsOneLine_data()
{
    QTest::addColumn<QString>("firstLanguage");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("registrationPage");
    QTest::addColumn<QString>("line");
    QTest::newRow("login, Chinese") << "" << "zh_CN" << false << "没有账号?去注册";
    QTest::newRow("registration, Chinese") << "" << "zh_CN" << true << "已有账号?去登录";
    QTest::newRow("login, English") << "" << "en_US" << false << "No account? Register now";
    QTest::newRow("registration, English") << "" << "en_US" << true << "Already Have an Account? Log in";
    // These rows switch to English first, so the Chinese line is checked after a round trip.
    QTest::newRow("login, Chinese after English") << "en_US" << "zh_CN" << false << "没有账号?去注册";
    QTest::newRow("registration, Chinese after English") << "en_US" << "zh_CN" << true << "已有账号?去登录";
}

// The hint and the link beside it are two labels: the space between the two
// parts of the English line is room left between them, and Chinese keeps
// them side by side.
void TestLoginWindow::hintAndLinkReadAsOneLine()
{
    QFETCH(QString, firstLanguage);
    QFETCH(QString, language);
    QFETCH(bool, registrationPage);
    QFETCH(QString, line);
    if (!firstLanguage.isEmpty())
        AccountTest::switchLanguage(firstLanguage);
    AccountTest::switchLanguage(language);
    if (registrationPage)
        activateLink(login(), "registerLink");
    QWidget *page = registrationPage ? static_cast<QWidget *>(registration()) : login();
    QLabel *hint = child<QLabel>(page, registrationPage ? "haveAccountLabel" : "noAccountLabel");
    QLabel *link = child<QLabel>(page, registrationPage ? "loginLink" : "registerLink");

    QTextDocument linkText;
    linkText.setHtml(link->text());
    // Whether the expected line puts a space before the link's text: "No account? Register now"
    // does, the Chinese lines do not.
    const bool spaced = line.contains(QLatin1Char(' ') + linkText.toPlainText());
    QCOMPARE(hint->text() + (spaced ? QStringLiteral(" ") : QString()) + linkText.toPlainText(), line);

    QTRY_VERIFY(link->isVisible() && hint->isVisible());
    const QRect hintRect = TextFit::textRect(hint, page);
    const QRect linkRect = TextFit::textRect(link, page);
    // QRect's right edge is its last pixel, hence the 1 taken off to get the empty pixels between
    // the two texts.
    const int gap = linkRect.left() - hintRect.right() - 1;
    const int space = hint->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    if (spaced)
        QVERIFY2(gap >= space && gap <= 2 * space, qPrintable(QStringLiteral("gap %1, space %2").arg(gap).arg(space)));
    else
        QVERIFY2(gap >= 0 && gap < space, qPrintable(QStringLiteral("gap %1, space %2").arg(gap).arg(space)));
}

// Builds a main that creates the application and runs every test slot of the class.
QTEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
