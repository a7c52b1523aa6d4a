/*
 * Shows a modal login dialog with user-name and password fields, filled in from the caller's
 * strings. Execute keeps re-showing the dialog until both texts pass the exact-text check or the
 * user cancels. Prompt hands out a single TLoginPrompt, which builds a fresh dialog over the
 * active window on each call.
 */
#include "U_Dialog_Login.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CP932Qt.h"
#include "Headless.h"
#include "KZNMessageDlg.h"

namespace {

// Builds a new dialog on every call, so nothing typed in one prompt carries over to the next.
class TLoginPrompt : public ILoginPrompt {
public:
    bool Execute(std::string& UserName, std::string& Password) override {
        TDialog_Login dialog(QApplication::activeWindow());
        return dialog.Execute(UserName, Password);
    }
};

}  // namespace

TDialog_Login::TDialog_Login(QWidget* parent) : QDialog(parent) {
    setWindowTitle(cp932::ToQString("ログイン"));
    setFont(QFont("IPAPGothic", 9));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Edit_UserName = new QLineEdit(this);
    Edit_Password = new QLineEdit(this);
    Edit_Password->setEchoMode(QLineEdit::Password);
    form->addRow(cp932::ToQString("ユーザー名"), Edit_UserName);
    form->addRow(cp932::ToQString("パスワード"), Edit_Password);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_Cancel = new QPushButton(cp932::ToQString("キャンセル"), this);
    Button_OK->setDefault(true);
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);
    root->addLayout(buttons);
    QObject::connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(300);
}

// Returns false on cancel or a headless decline, and then leaves UserName and Password as they
// were.
bool TDialog_Login::Execute(std::string& UserName, std::string& Password) {
    Edit_UserName->setText(cp932::ToQString(UserName));
    Edit_Password->setText(cp932::ToQString(Password));
    if (UserName.empty())
        Edit_UserName->setFocus();
    else
        Edit_Password->setFocus();
    // Checked before exec, so a declined headless run returns without the dialog ever being shown.
    if (headless::Declined("ログイン（ユーザー名とパスワードの入力）")) return false;
    // A name or password with "?" or a look-alike in place of what was typed
    // would be tried as another one: the dialog stays until both come through.
    for (;;) {
        if (exec() != QDialog::Accepted) return false;
        std::string user, password;
        // On failure the loop calls exec again, and the fields still hold what was typed.
        if (!ExactTextOrSay(Edit_UserName->text(), user, "ユーザー名", this)) continue;
        if (!ExactTextOrSay(Edit_Password->text(), password, "パスワード", this)) continue;
        // Assigned only after both texts pass, so the caller never gets one new value and one old
        // one.
        UserName = user;
        Password = password;
        return true;
    }
}

ILoginPrompt& TDialog_Login::Prompt() {
    // A function-local static, built on the first call and shared by every later one.
    static TLoginPrompt prompt;
    return prompt;
}
