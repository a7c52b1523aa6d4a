/*
 * Edits a connection string as a grid of key and value rows kept in step with a one-line text
 * field, fills it from the installed ODBC drivers and data sources, and can test it by opening and
 * closing an ODBC connection. SetConnectionString splits a string into rows while FFilling is set,
 * then GridChanged rebuilds the text from the grid through GetConnectionString. Edits in either
 * the grid or the text field go back through these two paths. Driver and data-source choices go
 * through SetValue and RemoveKey, and each of those ends by refreshing the text.
 */
#include "U_Dialog_ConnectString.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CP932Qt.h"
#include "Headless.h"
#include "KZNMessageDlg.h"
#include "OdbcConnection.h"
#include "OdbcInstalled.h"
#include "SysUtils.h"
#include "U_ADOConnectStringsUtil.h"

namespace {

// Turns CP932 text into a QString for the widgets; cp932::FromQString turns it back.
QString Q(std::string_view s) { return cp932::ToQString(s); }

// A cell with no item gives an empty string, as in a row just added before anything was typed.
std::string Cell(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? cp932::FromQString(item->text()) : std::string();
}

class TDataLinkPrompt : public IDataLinkPrompt {
public:
    std::string Edit(void* ParentWindow, const std::string& ConnectionString) override {
        // With no parent window given, the dialog's parent is whichever window is active at the
        // time.
        QWidget* parent = ParentWindow ? static_cast<QWidget*>(ParentWindow) : QApplication::activeWindow();
        TDialog_ConnectString dialog(parent);
        return dialog.Edit(ConnectionString);
    }
};

}  // namespace

TDialog_ConnectString::TDialog_ConnectString(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q("接続文字列の編集"));
    setFont(QFont("IPAPGothic", 9));
    resize(560, 400);
    auto* root = new QVBoxLayout(this);

    auto* choose = new QFormLayout;
    Combo_Driver = new QComboBox(this);
    Combo_DataSource = new QComboBox(this);
    // Index 0 is an empty entry, so the activated handlers skip i == 0. The bare name is kept as
    // item data because data-source entries show the name and the description together.
    Combo_Driver->addItem(QString());
    for (const auto& d : odbc::InstalledDrivers()) Combo_Driver->addItem(Q(d.Name), QByteArray::fromStdString(d.Name));
    Combo_DataSource->addItem(QString());
    for (const auto& s : odbc::InstalledDataSources())
        Combo_DataSource->addItem(Q(s.Name + "  (" + s.Description + ")"), QByteArray::fromStdString(s.Name));
    choose->addRow(Q("ODBCドライバ"), Combo_Driver);
    choose->addRow(Q("データソース"), Combo_DataSource);
    root->addLayout(choose);
    QObject::connect(Combo_Driver, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        if (i > 0) ChooseDriver(Combo_Driver->itemData(i).toByteArray().toStdString());
    });
    QObject::connect(Combo_DataSource, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        if (i > 0) ChooseDataSource(Combo_DataSource->itemData(i).toByteArray().toStdString());
    });

    Grid_Values = new QTableWidget(0, 2, this);
    Grid_Values->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    Grid_Values->verticalHeader()->hide();
    Grid_Values->verticalHeader()->setDefaultSectionSize(20);
    Grid_Values->horizontalHeader()->setStretchLastSection(true);
    Grid_Values->setColumnWidth(0, 160);
    root->addWidget(Grid_Values, 1);
    // FFilling is set while SetConnectionString and SetValue fill rows, so their setItem calls do
    // not rebuild the text halfway through.
    QObject::connect(Grid_Values, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (FFilling || !Item) return;
        // a key or value with "?" or a look-alike in place of a character would
        // name another file or server: the grid goes back to the string as it was
        std::string text;
        if (!ExactTextOrSay(Item->text(), text, "接続文字列の値", this)) {
            // This is queued so that the rows are replaced only after the signal returns, not
            // while Item is still being handled. The QPointer skips the reset if the dialog is
            // gone by then. The text field still holds the string from before this edit, because
            // GridChanged was not called.
            QMetaObject::invokeMethod(this, [self = QPointer<TDialog_ConnectString>(this)] {
                if (self) self->SetConnectionString(cp932::FromQString(self->Edit_ConnectString->text()));
            }, Qt::QueuedConnection);
            return;
        }
        GridChanged();
    });

    auto* rows = new QHBoxLayout;
    Button_AddRow = new QPushButton(Q("行の追加"), this);
    Button_DeleteRow = new QPushButton(Q("行の削除"), this);
    rows->addWidget(Button_AddRow);
    rows->addWidget(Button_DeleteRow);
    rows->addStretch(1);
    root->addLayout(rows);
    QObject::connect(Button_AddRow, &QPushButton::clicked, this, [this] {
        // The new row has no items, so GetConnectionString skips it until a key is typed.
        int r = Grid_Values->rowCount();
        Grid_Values->insertRow(r);
        Grid_Values->setCurrentCell(r, 0);
        Grid_Values->editItem(Grid_Values->item(r, 0));
    });
    QObject::connect(Button_DeleteRow, &QPushButton::clicked, this, [this] {
        int r = Grid_Values->currentRow();
        if (r >= 0) Grid_Values->removeRow(r);
        // This also runs when no row was selected (r is -1), and the text then comes out the same.
        GridChanged();
    });

    auto* text = new QFormLayout;
    Edit_ConnectString = new QLineEdit(this);
    text->addRow(Q("接続文字列"), Edit_ConnectString);
    root->addLayout(text);
    QObject::connect(Edit_ConnectString, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires on focus loss with nothing typed; isModified filters those
        // cases out.
        if (!Edit_ConnectString->isModified()) return;
        Edit_ConnectString->setModified(false);  // told once, not again when the message takes the focus
        // a text with "?" or a look-alike in place of a character is not taken
        std::string text;
        if (ExactTextOrSay(Edit_ConnectString->text(), text, "接続文字列", this)) SetConnectionString(text);
        else GridChanged();  // the string shown is again the one the grid holds
    });

    auto* buttons = new QHBoxLayout;
    Button_Test = new QPushButton(Q("接続テスト"), this);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_Cancel = new QPushButton(Q("キャンセル"), this);
    for (QPushButton* b : {Button_Test, Button_OK, Button_Cancel}) b->setAutoDefault(false);
    buttons->addWidget(Button_Test);
    buttons->addStretch(1);
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);
    root->addLayout(buttons);
    QObject::connect(Button_Test, &QPushButton::clicked, this, [this] { TestConnection(); });
    QObject::connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TDialog_ConnectString::Edit(const std::string& ConnectionString) {
    SetConnectionString(ConnectionString);
    if (headless::Declined("接続文字列の編集")) return ConnectionString;
    // Cancel, or a headless decline, hands back the input unchanged rather than what the grid
    // holds.
    if (exec() != QDialog::Accepted) return ConnectionString;
    return GetConnectionString();
}

void TDialog_ConnectString::SetConnectionString(const std::string& S) {
    TStringList lines;
    TADOConnectStringsUtil::StringToList(S, &lines);
    FFilling = true;
    Grid_Values->setRowCount(0);
    // Blank lines are skipped, and a line without '=' becomes a key with an empty value. Only the
    // first '=' splits, so "Password=a=b" gives the key "Password" and the value "a=b".
    for (const std::string& line : lines.Items) {
        if (sys::Trim(line).empty()) continue;
        size_t eq = line.find('=');
        int r = Grid_Values->rowCount();
        Grid_Values->insertRow(r);
        Grid_Values->setItem(r, 0, new QTableWidgetItem(Q(eq == std::string::npos ? line : line.substr(0, eq))));
        Grid_Values->setItem(r, 1, new QTableWidgetItem(Q(eq == std::string::npos ? std::string() : line.substr(eq + 1))));
    }
    FFilling = false;
    GridChanged();
}

std::string TDialog_ConnectString::GetConnectionString() const {
    TStringList lines;
    for (int r = 0; r < Grid_Values->rowCount(); ++r) {
        std::string key = Cell(Grid_Values, r, 0);
        // A row whose key is blank is dropped, and its value is lost from the string.
        if (sys::Trim(key).empty()) continue;
        lines.Add(key + "=" + Cell(Grid_Values, r, 1));
    }
    std::string s;
    TADOConnectStringsUtil::ListToString(&lines, s);
    return s;
}

int TDialog_ConnectString::FindRow(const std::string& Key) const {
    for (int r = 0; r < Grid_Values->rowCount(); ++r)
        if (sys::SameText(sys::Trim(Cell(Grid_Values, r, 0)), Key)) return r;
    return -1;
}

void TDialog_ConnectString::SetValue(const std::string& Key, const std::string& Value) {
    int r = FindRow(Key);
    FFilling = true;
    // Only the first matching row gets the new value; later duplicates keep their own values.
    if (r < 0) {
        r = Grid_Values->rowCount();
        Grid_Values->insertRow(r);
        Grid_Values->setItem(r, 0, new QTableWidgetItem(Q(Key)));
    }
    Grid_Values->setItem(r, 1, new QTableWidgetItem(Q(Value)));
    FFilling = false;
    GridChanged();
}

void TDialog_ConnectString::RemoveKey(const std::string& Key) {
    // FindRow is repeated after each removal because row indices shift, and the loop ends once no
    // row matches, so every duplicate goes.
    for (int r = FindRow(Key); r >= 0; r = FindRow(Key)) Grid_Values->removeRow(r);
    GridChanged();
}

void TDialog_ConnectString::ChooseDriver(const std::string& Name) {
    // An existing Provider is kept. A driver and a data source exclude each other: starting from
    // "Provider=X;Data Source=foo" and choosing driver Y leaves Provider=X, removes Data Source
    // and appends DRIVER={Y}.
    if (FindRow("Provider") < 0) SetValue("Provider", "MSDASQL.1");
    RemoveKey("Data Source");
    SetValue("DRIVER", "{" + Name + "}");
}

void TDialog_ConnectString::ChooseDataSource(const std::string& Name) {
    if (FindRow("Provider") < 0) SetValue("Provider", "MSDASQL.1");
    RemoveKey("DRIVER");
    SetValue("Data Source", Name);
}

void TDialog_ConnectString::GridChanged() {
    // While rows are being filled, the text is rebuilt once at the end instead. Clearing the
    // modified flag keeps editingFinished from taking the rebuilt text back as a user edit.
    if (FFilling) return;
    Edit_ConnectString->setText(Q(GetConnectionString()));
    Edit_ConnectString->setModified(false);
}

void TDialog_ConnectString::TestConnection() {
    // The test uses the string the grid holds.
    std::string s = GetConnectionString();
    try {
        TOdbcConnection connection;
        connection.SetConnectionString(s);
        connection.Open();
        connection.Close();
    } catch (const Exception& e) {
        MessageDlg("接続テストに失敗しました。\r\n" + e.Message, TMsgDlgType::mtError, this);
        return;
    }
    MessageDlg("接続テストに成功しました。", TMsgDlgType::mtInformation, this);
}

IDataLinkPrompt& TDialog_ConnectString::Prompt() {
    // This is a function-local static, made on the first call and shared by every caller; each
    // Edit builds its own dialog.
    static TDataLinkPrompt prompt;
    return prompt;
}
