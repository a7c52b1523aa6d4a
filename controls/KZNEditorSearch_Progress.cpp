#include "KZNEditorSearch_Progress.h"
#include "KZNMessageDlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "AppException.h"
#include "Editor.h"
#include "EditorReplaceAll.h"
#include "KZNEditorSearch.h"
#include "ScopeExit.h"

TForm_KZNEditorSearch_Progress::TForm_KZNEditorSearch_Progress(QWidget* Owner, TFrame_KZNEditorSearch* ASearchBar)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      SearchBar(ASearchBar) {
    setWindowTitle(QString::fromUtf16(u"全置換"));
    auto* layout = new QVBoxLayout(this);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setEnabled(false);
    TrackBar1->setMinimumWidth(200);
    layout->addWidget(TrackBar1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QString::fromUtf16(u"開始"), this);
    Button2 = new QPushButton(QString::fromUtf16(u"キャンセル"), this);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button1, &QPushButton::clicked, this, [this] { app::Guard([this] { Start(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Cancel(); });
}

void TForm_KZNEditorSearch_Progress::Start() {
    TKZNEditor* ed = SearchBar ? SearchBar->Editor() : nullptr;
    if (!ed) return;
    // a replacement CP932 cannot keep exactly is refused once, before any match is touched
    std::string with;
    if (!ExactTextOrSay(SearchBar->KZNHistoryComboBox_Replace->currentText(), with, "置換後の文字列", this)) {
        reject();
        return;
    }
    Button1->setEnabled(false);
    int count = 0;
    ed->CleanSelection();
    ed->SetRowCol(0, 0);
    ed->ScrollCaretIntoView();
    TrackBar1->setRange(0, std::max(0, ed->RowCount() - 1));
    TrackBar1->setValue(0);
    const bool upward = SearchBar->Upward();
    if (upward) SearchBar->Action_AllowToggle->setChecked(false);
    QPointer<TForm_KZNEditorSearch_Progress> self = this;
    QPointer<TKZNEditor> editor = ed;
    {
        // the run ends with the bar as it was and the count told, also when a replacement fails
        auto finish = ScopeExit([&] {
            if (!self) return;
            Running = false;
            if (upward) SearchBar->Action_AllowToggle->setChecked(true);
            SearchBar->SetReplaceCount(count);
        });
        // the window answers (and "キャンセル" is seen); false when it or the editor has gone meanwhile
        auto answer = [&](int Row) {
            repaint();
            QCoreApplication::processEvents();
            if (!self || !editor) return false;
            TrackBar1->setValue(Row);
            setFocus();
            return true;
        };
        SearchBar->Execute();
        if (!SearchBar->IsSelectionMatched()) {
            ed->ScrollToEnd();
        } else {
            Running = true;
            const uint16_t options = static_cast<uint16_t>(soForward | (SearchBar->IgnoreCase() ? 0 : soMatchCase));
            bool applied = false;
            {
                // Every match found in one pass and put in as one change (one undo
                // step). The window answers after the first and then after ever
                // longer stretches of matches; a stop keeps those found so far.
                TReplaceAllRun run(*ed, SearchBar->ComboBox_Search->Text(), options, with);
                if (run.Supported()) {
                    int step = 1;
                    while (run.Next(step) && run.Count() > 0) {
                        if (!answer(run.Row())) {
                            finish.Release();
                            return;
                        }
                        if (!Running) break;
                        step = std::min(step * 2, 4096);
                    }
                    // the text changed while the window answered: one at a time from the top
                    applied = run.Apply(*editor);
                    if (applied) {
                        count = run.Count();
                        if (count > 0) SearchBar->KZNHistoryComboBox_Replace->AddHistory();
                        SearchBar->Execute();
                    } else {
                        editor->CleanSelection();
                        editor->SetRowCol(0, 0);
                        SearchBar->Execute();
                    }
                }
            }
            // One replacement and one search at a time, for what the pass does not cover.
            while (!applied && Running && SearchBar->IsSelectionMatched()) {
                ++count;
                SearchBar->ReplaceAndSearch();
                if (!SearchBar->IsSelectionMatched()) break;
                if (!answer(editor->Row())) {
                    finish.Release();
                    return;
                }
            }
        }
    }
    done(QDialog::Accepted);
}

void TForm_KZNEditorSearch_Progress::Cancel() {
    Running = false;
    QCoreApplication::processEvents();
    reject();
}
