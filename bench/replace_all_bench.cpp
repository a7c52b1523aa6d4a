// Replace all in a large script: the search bar's "全て置換" (its progress
// window answered with "開始", as a person clicks it) over a shown editor in a
// 1600x1000 window, against a QPlainTextEdit of the same size doing the same
// replacements the usual Qt way (QTextDocument::find and QTextCursor::insertText,
// inside one edit block, so one undo step as ours).
//
//   replace_all_bench smoke|full [runs]     (smoke: 200 matches; full: 5,000; 3 runs)
//
// The script: lines of SQL with Japanese literals, a column name standing on
// every fourth line (mixed case, found ignoring case on both sides) and
// replaced by a Japanese name. Each side in a fresh process in every run, the
// sides taking turns: cold, the first replace-all of the process; warm, the
// same text set again and replaced again. Both sides must give the same text,
// checked against a plain replacement of every match.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchQtApp.h"
#include "BenchTiming.h"
#include "CP932Qt.h"
#include "KZNEditor.h"
#include "KZNEditorSearch.h"
#include "KZNEditorSearch_Progress.h"

namespace {

using Figures = std::vector<double>;

const char* const kWord = "customer_code";
const char* const kNew = "顧客コード";

// Matches lines of SQL; the word on every fourth line, in changing case.
std::string Script(int Matches) {
    std::string s;
    const char* spellings[] = {"customer_code", "CUSTOMER_CODE", "Customer_Code"};
    for (int i = 0, m = 0; m < Matches; ++i) {
        char line[200];
        if (i % 4 == 0) {
            std::snprintf(line, sizeof line, "SELECT %s, 名前 FROM 得意先 WHERE id = %d;\r\n",
                          spellings[m % 3], i);
            ++m;
        } else {
            std::snprintf(line, sizeof line, "-- コメント %d: 'テキスト'\r\n", i);
        }
        s += line;
    }
    return s;
}

// Every match replaced, ignoring ASCII case, as both sides must do.
std::string Expected(const std::string& Text) {
    std::string out;
    const std::string w = kWord;
    size_t i = 0;
    while (i < Text.size()) {
        bool hit = i + w.size() <= Text.size();
        for (size_t k = 0; hit && k < w.size(); ++k)
            hit = std::tolower(static_cast<unsigned char>(Text[i + k])) == w[k];
        if (hit) {
            out += kNew;
            i += w.size();
        } else {
            out += Text[i++];
        }
    }
    return out;
}

void Check(bool Ok, const char* What) {
    if (!Ok) throw std::runtime_error(What);
}

// Ours: the search bar over the program's editor, the progress window answered with "開始".
Figures Ours(int Matches) {
    bench::QtApp("replace_all_bench");
    const std::string text = Script(Matches), want = Expected(text);
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    auto* bar = new TFrame_KZNEditorSearch(window);
    auto* editor = MakeEditor<TKZNEditor>(window);
    layout->addWidget(bar);
    layout->addWidget(editor, 1);
    bar->SetEditor(editor);
    window->resize(1600, 1000);
    window->show();
    QApplication::setActiveWindow(window);
    editor->setFocus();
    bar->ComboBox_Search->SetText(kWord);
    bar->KZNHistoryComboBox_Replace->SetText(kNew);
    Figures out;
    for (int pass = 0; pass < 2; ++pass) {
        editor->Lines().SetText(text);
        editor->SetRowCol(0, 0);
        QApplication::processEvents();
        // "開始" as soon as the window shows
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            auto* w = dynamic_cast<TForm_KZNEditorSearch_Progress*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return;
            answer.stop();
            w->Button1->click();
        });
        answer.start();
        const bench::Sample s = bench::Measure([&] {
            bar->Action_ReplaceAll->trigger();
            QApplication::processEvents();  // the view's work after the change
        });
        Check(editor->Lines().GetText() == want, "ours: not the expected text");
        Check(bar->Label_ReplaceCount->text() == QString::number(Matches) + " Replaced", "ours: not every match");
        out.push_back(s.Wall);
        out.push_back(s.Cpu);
    }
    return out;
}

// The peer: a QPlainTextEdit of the same size, every match found and replaced in one edit block.
Figures Peer(int Matches) {
    bench::QtApp("replace_all_bench");
    const std::string text = Script(Matches), want = Expected(text);
    const QString qtext = cp932::ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString word = QString::fromLatin1(kWord), repl = cp932::ToQString(kNew);
    auto* edit = new QPlainTextEdit;
    edit->resize(1600, 1000);
    edit->show();
    edit->setFocus();
    Figures out;
    for (int pass = 0; pass < 2; ++pass) {
        edit->setPlainText(qtext);
        QApplication::processEvents();
        int count = 0;
        const bench::Sample s = bench::Measure([&] {
            QTextDocument* doc = edit->document();
            QTextCursor edits(doc);
            edits.beginEditBlock();
            QTextCursor c(doc);
            for (;;) {
                c = doc->find(word, c);
                if (c.isNull()) break;
                c.insertText(repl);
                ++count;
            }
            edits.endEditBlock();
            QApplication::processEvents();
        });
        Check(count == Matches, "peer: not every match");
        std::string got = cp932::FromQString(edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        Check(got == want, "peer: not the expected text");
        out.push_back(s.Wall);
        out.push_back(s.Cpu);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = argc > 1 && std::string(argv[1]) == "smoke";
    const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 3;
    const int matches = smoke ? 200 : 5000;
    const auto r = bench::TakeTurns(runs, {[&] { return Ours(matches); }, [&] { return Peer(matches); }});
    char title[600];
    std::snprintf(title, sizeof title,
                  "replace all: %d matches in a script of %d lines (ignoring case), in a 1600x1000 window: the search\n"
                  "  bar's replace-all (its window answered with its start button) against a QPlainTextEdit replacing\n"
                  "  the same matches with QTextDocument::find and QTextCursor::insertText in one edit block;\n"
                  "  each side in a fresh process per run; cold: the first replace-all, warm: the text set and replaced again",
                  matches, matches * 4 - 3);
    bench::Table table(title, runs, smoke);
    const bench::Series oursCold = bench::SeriesOf("zintavor", r[0], 0), peerCold = bench::SeriesOf("QPlainTextEdit", r[1], 0);
    const bench::Series oursWarm = bench::SeriesOf("zintavor", r[0], 2), peerWarm = bench::SeriesOf("QPlainTextEdit", r[1], 2);
    table.Case("replace all, cold", oursCold, {&peerCold});
    table.Case("replace all, warm", oursWarm, {&peerWarm});
    const bench::Spread w = oursWarm.Wall();
    std::printf("  per match, warm: %.1f / %.1f microseconds (min / median, wall)\n", w.Min * 1000 / matches,
                w.Median * 1000 / matches);
    table.Aim("a few hundred milliseconds for 5,000 matches (wall), one undo step");
    return 0;
}
