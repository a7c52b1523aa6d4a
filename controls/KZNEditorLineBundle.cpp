/*
 * Wraps each selected line of an editor between a left and a right text, optionally padding the
 * lines to one width, or strips that wrapping. Each button first requires both texts to convert to
 * CP932 exactly. It then rewrites the selection through BundleText or UnbundleText and reports the
 * texts and the padding choice through OnUsed. The selection is split into lines, changed line by
 * line and joined with CRLF, keeping a final break when the selection had one.
 */
#include "KZNEditorLineBundle.h"

#include <QHBoxLayout>

#include <algorithm>
#include <vector>

#include "AppException.h"
#include "CP932Text.h"
#include "CP932Qt.h"
#include "EditorUtil.h"
#include "KZNMessageDlg.h"
#include "SysUtils.h"

namespace {

std::vector<std::string> Lines(std::string_view S) {
    std::vector<std::string> lines;
    ForEachTextLine(S, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

// A selection that ends in a line break keeps it after the last line.
bool EndsWithBreak(std::string_view S) { return !S.empty() && (S.back() == '\n' || S.back() == '\r'); }

// An empty list gives an empty string; the final CRLF is added only when FinalBreak is set.
std::string Join(const std::vector<std::string>& Lines, bool FinalBreak) {
    std::string out;
    for (size_t i = 0; i < Lines.size(); ++i) {
        out += Lines[i];
        if (i + 1 < Lines.size() || FinalBreak) out += "\r\n";
    }
    return out;
}

// True when byte Pos of S (0-based) begins a character.
bool AtBoundary(std::string_view S, size_t Pos) {
    // Walks character by character from the start, so a byte offset inside a two-byte character is
    // never a boundary. Pos equal to the length is one.
    size_t i = 0;
    while (i < Pos) i += cp932::CharLen(S, i);
    return i == Pos;
}

}  // namespace

TFrame_KZNEditorLineBundle::TFrame_KZNEditorLineBundle(QWidget* Parent) : QFrame(Parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    Label1 = new QLabel(QString::fromUtf16(u"選択行を(の)"), this);
    Edit_Bundle_Left = new QLineEdit(QStringLiteral("SQL.Add("), this);
    Label2 = new QLabel(QString::fromUtf16(u"と"), this);
    Edit_Bundle_Right = new QLineEdit(QStringLiteral(");"), this);
    Button1 = new QPushButton(QString::fromUtf16(u"で括る"), this);
    CheckBox_Adjust = new QCheckBox(QString::fromUtf16(u"桁をあわせる"), this);
    Button2 = new QPushButton(QString::fromUtf16(u"の括りを削除"), this);
    row->addWidget(Label1);
    row->addWidget(Edit_Bundle_Left);
    row->addWidget(Label2);
    row->addWidget(Edit_Bundle_Right);
    row->addWidget(Button1);
    row->addWidget(CheckBox_Adjust);
    row->addWidget(Button2);
    row->addStretch(1);
    // the texts are kept for the next time only when they were used
    auto used = [this](const std::string& Left, const std::string& Right) {
        // Called only after the guarded edit, with the exact texts and the current checkbox state.
        if (OnUsed) app::Guard([&] { OnUsed(Left, Right, CheckBox_Adjust->isChecked()); });
    };
    connect(Button1, &QPushButton::clicked, this, [this, used] {
        std::string left, right;
        // When either text does not convert exactly, nothing is edited and OnUsed is not called.
        if (!ExactSides(left, right)) return;
        app::Guard([&] { Bundle(left, right); });
        used(left, right);
    });
    connect(Button2, &QPushButton::clicked, this, [this, used] {
        std::string left, right;
        if (!ExactSides(left, right)) return;
        app::Guard([&] { Unbundle(left, right); });
        used(left, right);
    });
}

void TFrame_KZNEditorLineBundle::SetValues(const std::string& Left, const std::string& Right, bool Adjust) {
    Edit_Bundle_Left->setText(cp932::ToQString(Left));
    Edit_Bundle_Right->setText(cp932::ToQString(Right));
    CheckBox_Adjust->setChecked(Adjust);
}

std::string TFrame_KZNEditorLineBundle::LeftText() const { return cp932::FromQString(Edit_Bundle_Left->text()); }
std::string TFrame_KZNEditorLineBundle::RightText() const { return cp932::FromQString(Edit_Bundle_Right->text()); }

bool TFrame_KZNEditorLineBundle::ExactSides(std::string& Left, std::string& Right) {
    return ExactTextOrSay(Edit_Bundle_Left->text(), Left, "前に付ける文字列", this) &&
           ExactTextOrSay(Edit_Bundle_Right->text(), Right, "後ろに付ける文字列", this);
}

std::string TFrame_KZNEditorLineBundle::BundleText(std::string_view S, std::string_view Left, std::string_view Right,
                                                   bool Adjust) {
    std::vector<std::string> lines = Lines(S);
    // With Adjust, spaces pad each line to the longest byte length before the right text. Example:
    // "ab" and "abcd" with Left "X(" and Right ");" give "X(ab  );" and "X(abcd);".
    size_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    for (std::string& l : lines) {
        std::string pad = Adjust ? std::string(widest - l.size(), ' ') : std::string();
        l = std::string(Left) + l + pad + std::string(Right);
    }
    return Join(lines, EndsWithBreak(S));
}

std::string TFrame_KZNEditorLineBundle::UnbundleText(std::string_view S, std::string_view Left, std::string_view Right) {
    // Both texts and every line are trimmed first, so indentation and padding go, even on lines
    // where nothing is removed. Left is removed only if it ends on a character boundary, Right
    // only if it starts on one. A side that is empty after trimming is never removed.
    const std::string l = sys::Trim(Left), r = sys::Trim(Right);
    std::vector<std::string> lines = Lines(S);
    for (std::string& line : lines) {
        line = sys::Trim(line);
        if (!l.empty() && line.compare(0, l.size(), l) == 0 && AtBoundary(line, l.size())) line.erase(0, l.size());
        // the right text must end the line on a character of its own, never on a trail byte
        if (!r.empty() && line.size() >= r.size() && line.compare(line.size() - r.size(), r.size(), r) == 0 &&
            AtBoundary(line, line.size() - r.size()))
            line.erase(line.size() - r.size());
    }
    return Join(lines, EndsWithBreak(S));
}

void TFrame_KZNEditorLineBundle::Bundle() {
    std::string left, right;
    if (FEditor && ExactSides(left, right)) Bundle(left, right);
}

void TFrame_KZNEditorLineBundle::Unbundle() {
    std::string left, right;
    if (FEditor && ExactSides(left, right)) Unbundle(left, right);
}

void TFrame_KZNEditorLineBundle::Bundle(const std::string& Left, const std::string& Right) {
    if (!FEditor) return;
    const std::string s = FEditor->GetSelText();
    // An empty selection changes nothing. Otherwise the selection is replaced by the rewritten
    // text.
    if (s.empty()) return;
    FEditor->SetSelText(BundleText(s, Left, Right, CheckBox_Adjust->isChecked()));
}

void TFrame_KZNEditorLineBundle::Unbundle(const std::string& Left, const std::string& Right) {
    if (!FEditor) return;
    const std::string s = FEditor->GetSelText();
    if (s.empty()) return;
    FEditor->SetSelText(UnbundleText(s, Left, Right));
}
