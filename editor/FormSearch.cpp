// The search dialog and its per-user settings file.
#include "FormSearch.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "CP932Loss.h"
#include "CP932Qt.h"
#include "Editor.h"
#include "EditorUtil.h"
#include "FileSystem.h"

namespace {

// A function-local static holds the path; an empty name means none is chosen yet, and
// StoreFileName then builds the default.
std::string& StoreFile() {
    static std::string name;
    return name;
}

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

std::string TFormSearch::StoreFileName() {
    if (StoreFile().empty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // The file sits in a subfolder of the per-user config location, and the path is kept as
        // CP932 bytes like the program's other names.
        StoreFile() = cp932::FromQString(QDir(dir).filePath(QStringLiteral("TEditor/TFormSearch.ini")));
    }
    return StoreFile();
}

// std::exchange stores the new name and returns the old one, so the caller can put it back later.
// An empty name makes StoreFileName rebuild the default.
std::string TFormSearch::SetStoreFileName(const std::string& FileName) { return std::exchange(StoreFile(), FileName); }

TFormSearch::TFormSearch(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(Q(u"検索"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(Q(u"検索する文字列(&T):"), this);
    ComboBox_Search = new QComboBox(this);
    ComboBox_Search->setEditable(true);
    // NoInsert stops the combo from adding typed text by itself; OKClick orders the history.
    ComboBox_Search->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_Search->setMinimumWidth(280);
    Label1->setBuddy(ComboBox_Search);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox_Search);

    auto* middle = new QHBoxLayout;
    RadioGroup_Direction = new QGroupBox(Q(u" 検索方向 "), this);
    auto* dir = new QVBoxLayout(RadioGroup_Direction);
    RadioButton_Backward = new QRadioButton(Q(u"後方(&B)"), RadioGroup_Direction);
    RadioButton_Forward = new QRadioButton(Q(u"前方(&D)"), RadioGroup_Direction);
    dir->addWidget(RadioButton_Backward);
    dir->addWidget(RadioButton_Forward);
    // Forward is preset here, but LoadSettings overrides it from the file each time the dialog is
    // shown.
    RadioButton_Forward->setChecked(true);
    middle->addWidget(RadioGroup_Direction);
    auto* boxes = new QVBoxLayout;
    CheckBox_MatchCase = new QCheckBox(Q(u"大/小文字の区別(&C)"), this);
    CheckBox_WholeWord = new QCheckBox(Q(u"単語単位で探す(&W)"), this);
    CheckBox_NoMatchZenkaku = new QCheckBox(Q(u"全角・半角を区別しない(&Z)"), this);
    CheckBox_IncludeCRLF = new QCheckBox(Q(u"改行・スペースを無視(&L)"), this);
    for (QCheckBox* c : {CheckBox_MatchCase, CheckBox_WholeWord, CheckBox_NoMatchZenkaku, CheckBox_IncludeCRLF})
        boxes->addWidget(c);
    middle->addLayout(boxes);
    layout->addLayout(middle);
    Label_Refused = new QLabel(this);
    Label_Refused->setWordWrap(true);
    Label_Refused->hide();
    layout->addWidget(Label_Refused);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(Q(u"キャンセル"), this);
    HelpBtn = new QPushButton(Q(u"ヘルプ(&H)"), this);
    HelpBtn->setEnabled(false);  // the editor has no help file to open
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);

    // OK does not close the dialog directly, because OKClick may refuse the text and keep the
    // dialog open.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormSearch::DirectionIndex() const { return RadioButton_Forward->isChecked() ? 1 : 0; }

void TFormSearch::SetDirectionIndex(int Index) {
    (Index == 1 ? RadioButton_Forward : RadioButton_Backward)->setChecked(true);
}

uint16_t TFormSearch::Options() const {
    uint16_t o = 0;
    if (CheckBox_WholeWord->isChecked()) o |= soWholeWord;
    if (CheckBox_MatchCase->isChecked()) o |= soMatchCase;
    if (CheckBox_NoMatchZenkaku->isChecked()) o |= soFuzzy;
    if (DirectionIndex() == 1) o |= soForward;
    // This one box turns on two search options at once.
    if (CheckBox_IncludeCRLF->isChecked()) o |= soIgnoreLineBreaks | soIgnoreBlanks;
    return o;
}

void TFormSearch::showEvent(QShowEvent* E) {
    QDialog::showEvent(E);
    // Clearing the result on each show keeps a second exec from reporting the previous OK. The
    // settings are reloaded on every show, not once at construction.
    FChosenText.clear();
    Label_Refused->hide();
    LoadSettings();
    if (ComboBox_Search->count() > 0) {
        ComboBox_Search->setCurrentIndex(0);
        ComboBox_Search->lineEdit()->selectAll();
    }
    ComboBox_Search->setFocus();
}

void TFormSearch::OKClick() {
    const QString typed = ComboBox_Search->currentText();
    cp932::TLoss loss;
    const std::string text = cp932::FromQString(typed, loss);
    // A loss means some typed character has no CP932 form; LossNames lists those characters in the
    // message.
    if (loss.Any()) {
        // with "?" or a look-alike in place of a character it would find something else:
        // the dialog stays, saying which, for the text to be mended
        Label_Refused->setText(cp932::ToQString("検索する文字列に、シフトJISで表せない文字（" + cp932::LossNames(loss) +
                                                "）が含まれています。"));
        Label_Refused->show();
        ComboBox_Search->setFocus();
        return;
    }
    if (text.empty()) {
        // An empty text saves only the option boxes and leaves the stored history as it was. The
        // dialog still closes, and Execute then reports false because FChosenText is empty.
        SaveSettings(false);
    } else {
        FChosenText = text;
        const QString q = cp932::ToQString(text);
        // An equal older entry is removed first, so the text moves to the top instead of appearing
        // twice; the list is then cut back to HistoryMax.
        for (int i = 0; i < ComboBox_Search->count(); ++i)
            if (ComboBox_Search->itemText(i) == q) {
                ComboBox_Search->removeItem(i);
                break;
            }
        ComboBox_Search->insertItem(0, q);
        while (ComboBox_Search->count() > HistoryMax) ComboBox_Search->removeItem(ComboBox_Search->count() - 1);
        ComboBox_Search->setCurrentIndex(0);
        SaveSettings(true);
    }
    accept();
}

namespace {
// A FIFO or a device in the store file's place would keep the settings
// component waiting for ever: it is neither read nor written then.
bool StoreUsable() { return !fs932::IsSpecialFile(TFormSearch::StoreFileName()); }
}  // namespace

void TFormSearch::LoadSettings() {
    if (!StoreUsable()) return;
    QSettings ini(cp932::ToQString(StoreFileName()), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Options"));
    CheckBox_MatchCase->setChecked(ini.value(QStringLiteral("MatchCase"), false).toBool());
    CheckBox_WholeWord->setChecked(ini.value(QStringLiteral("WholeWord"), false).toBool());
    CheckBox_NoMatchZenkaku->setChecked(ini.value(QStringLiteral("NoMatchZenkaku"), false).toBool());
    CheckBox_IncludeCRLF->setChecked(ini.value(QStringLiteral("IncludeCRLF"), false).toBool());
    bool ok = false;
    // Any stored value other than a readable 0 selects forward, as the default of 1 does.
    const int direction = ini.value(QStringLiteral("Direction"), 1).toInt(&ok);
    SetDirectionIndex(ok && direction == 0 ? 0 : 1);
    ini.endGroup();
    // The history is stored as one string of lines. Empty lines are skipped and at most HistoryMax
    // entries are loaded, so a hand-edited file cannot overfill the combo.
    const std::string items = cp932::FromQString(ini.value(QStringLiteral("SearchItems/Text"), QString()).toString());
    ComboBox_Search->clear();
    ForEachTextLine(items, [&](std::string_view line) {
        if (!line.empty() && ComboBox_Search->count() < HistoryMax)
            ComboBox_Search->addItem(cp932::ToQString(line));
    });
}

void TFormSearch::SaveSettings(bool WithHistory) {
    if (!StoreUsable()) return;
    const QString file = cp932::ToQString(StoreFileName());
    // The settings folder is created first in case it does not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Options"));
    ini.setValue(QStringLiteral("MatchCase"), CheckBox_MatchCase->isChecked());
    ini.setValue(QStringLiteral("WholeWord"), CheckBox_WholeWord->isChecked());
    ini.setValue(QStringLiteral("NoMatchZenkaku"), CheckBox_NoMatchZenkaku->isChecked());
    ini.setValue(QStringLiteral("IncludeCRLF"), CheckBox_IncludeCRLF->isChecked());
    ini.setValue(QStringLiteral("Direction"), DirectionIndex());
    ini.endGroup();
    if (WithHistory) {
        QString items;
        // Each entry ends with CR LF, which ForEachTextLine splits back into lines without an
        // empty last one.
        for (int i = 0; i < ComboBox_Search->count(); ++i) items += ComboBox_Search->itemText(i) + QStringLiteral("\r\n");
        ini.setValue(QStringLiteral("SearchItems/Text"), items);
    }
    ini.sync();
}

bool TFormSearch::Execute(std::string& SearchText, uint16_t& Options) {
    // Each call uses a fresh dialog, whose controls are filled from the settings file when it is
    // shown.
    TFormSearch dlg;
    const bool ok = dlg.exec() == QDialog::Accepted && !dlg.FChosenText.empty();
    SearchText = ok ? dlg.FChosenText : std::string();
    // The options are read from the controls after exec returns, while dlg still exists.
    Options = ok ? dlg.Options() : 0;
    return ok;
}
