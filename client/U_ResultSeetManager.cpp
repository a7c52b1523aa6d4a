#include "U_ResultSeetManager.h"

#include "KZNPopupMenu.h"
#include "KZNTabFloat.h"
#include "U_Frame_SQLClient.h"

TResultSeetManager::TResultSeetManager(TFrameSQLClient* Owner, QTabWidget* DockHost)
    : Owner(Owner),
      DockHost(DockHost),
      Pages(std::make_unique<TPageFormManager>(DockHost, Owner, TPageFormClass::Of<TForm_Result>())) {
    // a result page can be dragged out to float in a window of its own, and back
    Pages->SetFloatable(true);
    // a floating page's tab has the menu of the result area's tabs, for that page
    Pages->Floater()->OnTabMenu = [this](QWidget* Sheet, QPoint GlobalPos) {
        TPageForm* form = Pages->FindFormInSheet(Sheet);
        if (!form) return;
        Pages->SetCurrent(form);
        popupmenu::Exec(*this->Owner->PopupMenu1, GlobalPos);
    };
}

namespace {

// Raised when a page stayed because a grid of it could not write its record.
void RaiseIfKept(const TPageFormManager& Pages) {
    if (TPageForm* kept = Pages.Kept())
        throw EResultSeetManager("結果シート「" + kept->Caption() +
                                 "」のグリッドの編集を書き込めないため、このシートは削除されませんでした。");
}

}  // namespace

void TResultSeetManager::InitSheets(const std::string& Name) {
    Pages->Reset(Name);
    RaiseIfKept(*Pages);
}

TForm_Result* TResultSeetManager::NewSheet() {
    auto* form = static_cast<TForm_Result*>(Pages->AddNew());
    RaiseIfKept(*Pages);
    return form;
}

TForm_Result* TResultSeetManager::AddSheet(const std::string& Name) {
    auto* form = static_cast<TForm_Result*>(Pages->Add(Name));
    RaiseIfKept(*Pages);
    return form;
}

void TResultSeetManager::DeleteActiveSheet() {
    Pages->CloseActive();
    RaiseIfKept(*Pages);
}

void TResultSeetManager::DeleteSheet(const std::string& Name) {
    Pages->Close(Name);
    RaiseIfKept(*Pages);
}

void TResultSeetManager::DeleteInActiveSheets() {
    Pages->CloseOthers();
    RaiseIfKept(*Pages);
}

void TResultSeetManager::DeleteActiveSheetQuietly() {
    try {
        Pages->CloseActive();
    } catch (...) {
        // Not reported by design: a deletion that fails on the way leaves the
        // pages as they are, and the user sees that the page is still there
        // (a grid that could not write its record says why under it).
    }
}

TForm_Result* TResultSeetManager::GetForm(int Index) const {
    try {
        return static_cast<TForm_Result*>(Pages->GetForm(Index));
    } catch (const EPageFormManager& e) {
        throw EResultSeetManager(e.Message);
    }
}

void TResultSeetManager::ClearSheet(TForm_Result* Form) {
    if (!Form) return;
    Form->Panel_PageBase->DeleteAll();
    if (TResultConsole* c = Form->Console()) c->Clear();
}
