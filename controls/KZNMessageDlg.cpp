/*
 * Sends each message to the first of three sinks that applies: an installed presenter, a headless
 * error line when there is no display, or a modal QMessageBox titled with the program's base name.
 * The presenter is a function-local static, so it exists before its first use.
 */
#include "KZNMessageDlg.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>

#include "CP932Loss.h"
#include "CP932Qt.h"
#include "FileSystem.h"
#include "Headless.h"

namespace {
TMessageDlgPresenter& Presenter() {
    static TMessageDlgPresenter presenter;
    return presenter;
}
}  // namespace

TMessageDlgPresenter SetMessageDlgPresenter(TMessageDlgPresenter presenter) {
    // The caller gets the old presenter back, so it can restore it after a test or batch run.
    return std::exchange(Presenter(), std::move(presenter));
}

void MessageDlg(std::string_view text, TMsgDlgType type, QWidget* parent) {
    if (Presenter()) {
        Presenter()(std::string(text), type);
        return;
    }
    if (headless::NoDisplay()) {
        headless::ErrorLine(std::string(text));
        return;
    }
    QMessageBox::Icon icon = type == TMsgDlgType::mtError     ? QMessageBox::Critical
                             : type == TMsgDlgType::mtWarning ? QMessageBox::Warning
                                                              : QMessageBox::Information;
    QMessageBox box(icon, cp932::ToQString(fs932::ProgramBaseName()), cp932::ToQString(text), QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.exec();
}

bool ExactTextOrSay(const QString& Text, std::string& Out, std::string_view What, QWidget* Parent) {
    cp932::TLoss loss;
    // The loss record collects the characters that had no exact CP932 form, and LossNames lists
    // them in the warning.
    Out = cp932::FromQString(Text, loss);
    if (!loss.Any()) return true;
    MessageDlg(std::string(What) + "に、シフトJISで表せない文字（" + cp932::LossNames(loss) + "）が含まれています。",
               TMsgDlgType::mtWarning, Parent);
    return false;
}
