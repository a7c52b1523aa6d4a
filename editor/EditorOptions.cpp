/*
 * Holds the view's option groups: cursors, caret, margins, marks, syntax view info, ruler, left
 * bar, image bar and speed. Setters clamp their input, store it, and report through Changed only
 * when the value actually changes. Assign from an object of the same class copies inside one
 * BeginUpdate/EndUpdate of the target; any other class goes to the inherited assignment. Marks
 * route each child mark's OnChange to their own ChangedProc. View info keeps its settings in a
 * fountain it creates after construction and subscribes to; the speed settings are copied plainly,
 * with no update or report.
 */
#include "EditorOptions.h"

#include "CP932.h"
#include "CP932Text.h"
#include "ScopeExit.h"

namespace {

// Bounds are inclusive, e.g. ClampTo(150, 0, 100) is 100 and ClampTo(-3, 0, 100) is 0.
inline int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Stores Value into Field and reports, when it changes.
template <class T>
void SetAndReport(TNotifyPersistent& Self, T& Field, T Value) {
    // Needs operator== on T. Setting the current value again is silent.
    if (Field == Value) return;
    Field = Value;
    Self.Changed();
}

// Runs Copy inside one update of Self, so that Self reports once.
template <class F>
void InOneUpdate(TNotifyPersistent& Self, F&& Copy) {
    Self.BeginUpdate();
    auto end = ScopeExit([&] { Self.EndUpdate(); });
    Copy();
}

// Assign from the same class: Copy(source) inside one update of Self; from
// another class, the inherited assignment (which raises).
template <class T, class F>
void AssignInOneUpdate(T& Self, const TPersistent& Source, F&& Copy) {
    // Assigning an object to itself does nothing, not even an update bracket.
    const auto* s = dynamic_cast<const T*>(&Source);
    if (!s) {
        Self.TNotifyPersistent::Assign(Source);
        return;
    }
    if (s != &Self) InOneUpdate(Self, [&] { Copy(*s); });
}

}  // namespace

// ---------------------------------------------------------------------------

void TEditorCursors::Assign(const TPersistent& Source) {
    // The cursor fields are written directly rather than through SetAndReport.
    AssignInOneUpdate(*this, Source, [this](const TEditorCursors& s) {
        DefaultCursor = s.DefaultCursor;
        DragSelCursor = s.DragSelCursor;
        DragSelCopyCursor = s.DragSelCopyCursor;
        InSelCursor = s.InSelCursor;
        LeftMarginCursor = s.LeftMarginCursor;
        TopMarginCursor = s.TopMarginCursor;
    });
}

// ---------------------------------------------------------------------------

TEditorCaret::TEditorCaret() : FCursors(std::make_unique<TEditorCursors>()) {}

TEditorCaret::~TEditorCaret() = default;

void TEditorCaret::SetStyle(TEditorCaretStyle Value) { SetAndReport(*this, FStyle, Value); }

void TEditorCaret::SetTabSpaceCount(int32_t Value) {
    // Clamped to 2..8, then rounded down to even, so 5 gives 4, 9 gives 8 and 1 gives 2. Only 2,
    // 4, 6 or 8 are stored.
    int32_t v = ClampTo(Value, 2, 8);
    v -= v % 2;
    SetAndReport(*this, FTabSpaceCount, v);
}

void TEditorCaret::Assign(const TPersistent& Source) {
    // Style and TabSpaceCount go through their setters, so they are validated and reported. The
    // cursors copy through their own Assign, and the rest are written directly.
    AssignInOneUpdate(*this, Source, [this](const TEditorCaret& s) {
        AutoCursor = s.AutoCursor;
        AutoIndent = s.AutoIndent;
        BackSpaceUnIndent = s.BackSpaceUnIndent;
        FCursors->Assign(*s.FCursors);
        FreeCaret = s.FreeCaret;
        FreeRow = s.FreeRow;
        InTab = s.InTab;
        KeepCaret = s.KeepCaret;
        LockScroll = s.LockScroll;
        NextLine = s.NextLine;
        PrevSpaceIndent = s.PrevSpaceIndent;
        RowSelect = s.RowSelect;
        SelDragMode = s.SelDragMode;
        SelMove = s.SelMove;
        SoftTab = s.SoftTab;
        SetStyle(s.FStyle);
        TabIndent = s.TabIndent;
        SetTabSpaceCount(s.FTabSpaceCount);
        TokenEndStop = s.TokenEndStop;
    });
}

// ---------------------------------------------------------------------------

void TEditorMargin::SetValue(int32_t& Field, int32_t Value) { SetAndReport(*this, Field, ClampTo(Value, 0, 100)); }
void TEditorMargin::SetCharacter(int32_t Value) { SetValue(FCharacter, Value); }
void TEditorMargin::SetLeft(int32_t Value) { SetValue(FLeft, Value); }
void TEditorMargin::SetLine(int32_t Value) { SetValue(FLine, Value); }
void TEditorMargin::SetTop(int32_t Value) { SetValue(FTop, Value); }

void TEditorMargin::Assign(const TPersistent& Source) {
    AssignInOneUpdate(*this, Source, [this](const TEditorMargin& s) {
        SetCharacter(s.FCharacter);
        SetLeft(s.FLeft);
        SetLine(s.FLine);
        SetTop(s.FTop);
    });
}

// ---------------------------------------------------------------------------

void TEditorMark::SetColor(TColor Value) { SetAndReport(*this, FColor, Value); }
void TEditorMark::SetVisible(bool Value) { SetAndReport(*this, FVisible, Value); }

void TEditorMark::Assign(const TPersistent& Source) {
    AssignInOneUpdate(*this, Source, [this](const TEditorMark& s) {
        SetColor(s.FColor);
        SetVisible(s.FVisible);
    });
}

TEditorMarks::TEditorMarks() {
    // Each of the five marks reports its changes through this object's ChangedProc, so a change to
    // any one mark is reported by the Marks object.
    for (TEditorMark* m : {&FEofMark, &FRetMark, &FWrapMark, &FHideMark, &FUnderline})
        m->OnChange = MakeEvent<&TNotifyPersistent::ChangedProc>(static_cast<TNotifyPersistent*>(this));
}

TEditorMarks::~TEditorMarks() {
    // The hooks are cleared so the marks no longer point at this object.
    for (TEditorMark* m : {&FEofMark, &FRetMark, &FWrapMark, &FHideMark, &FUnderline}) m->OnChange = nullptr;
}

void TEditorMarks::Assign(const TPersistent& Source) {
    // Each child's Assign reports back through its OnChange, all inside the Marks object's single
    // update.
    AssignInOneUpdate(*this, Source, [this](const TEditorMarks& s) {
        FEofMark.Assign(s.FEofMark);
        FRetMark.Assign(s.FRetMark);
        FWrapMark.Assign(s.FWrapMark);
        FHideMark.Assign(s.FHideMark);
        FUnderline.Assign(s.FUnderline);
    });
}

// ---------------------------------------------------------------------------

TEditorViewInfo::~TEditorViewInfo() {
    // Removes the same event that CreateFountain added, and only when a fountain was made.
    if (FFountain) FFountain->NotifyEventList().Remove(MakeEvent<&TNotifyPersistent::ChangedProc>(
        static_cast<TNotifyPersistent*>(this)));
}

void TEditorViewInfo::AfterConstruction() {
    TNotifyPersistent::AfterConstruction();
    // The fountain is created only after the base AfterConstruction; every setter below
    // dereferences it.
    FFountain = CreateFountain();
}

std::unique_ptr<TEditorFountain> TEditorViewInfo::CreateFountain() {
    auto f = MakeObject<TEditorFountain>(FOwner);
    // Fountain notifications are forwarded to this object's ChangedProc.
    f->NotifyEventList().Add(MakeEvent<&TNotifyPersistent::ChangedProc>(static_cast<TNotifyPersistent*>(this)));
    return f;
}

void TEditorViewInfo::SetBrackets(const TFountainBracketCollection& Value) {
    // one report for the whole collection, not one per pair
    InOneUpdate(*this, [&] { FFountain->Brackets().Assign(Value); });
}

void TEditorViewInfo::SetColors(const TEditorColors& Value) {
    InOneUpdate(*this, [&] { FFountain->Colors().Assign(Value); });
}

// The value lives in the fountain's field, but the change is reported by this object.
void TEditorViewInfo::SetCommenter(const std::string& Value) { SetAndReport(*this, FFountain->Commenter, Value); }
void TEditorViewInfo::SetControlCode(bool Value) { SetAndReport(*this, FFountain->ControlCode, Value); }
void TEditorViewInfo::SetHexPrefix(const std::string& Value) { SetAndReport(*this, FFountain->HexPrefix, Value); }
void TEditorViewInfo::SetMail(bool Value) { SetAndReport(*this, FFountain->Mail, Value); }
void TEditorViewInfo::SetUrl(bool Value) { SetAndReport(*this, FFountain->Url, Value); }

void TEditorViewInfo::SetQuotation(const std::string& Value) {
    // Keeps only the first character, measured by cp932::CharLen, so a double-byte character keeps
    // both bytes. An empty value stays empty.
    size_t n = Value.empty() ? 0 : cp932::CharLen(Value, 0);
    SetAndReport(*this, FFountain->Quotation, Value.substr(0, n));
}

void TEditorViewInfo::Assign(const TPersistent& Source) {
    AssignInOneUpdate(*this, Source, [this](const TEditorViewInfo& s) {
        // Brackets and colors are assigned on the fountain directly; their notifications reach
        // ChangedProc inside this one update.
        FFountain->Brackets().Assign(s.FFountain->Brackets());
        FFountain->Colors().Assign(s.FFountain->Colors());
        SetCommenter(s.FFountain->Commenter);
        SetControlCode(s.FFountain->ControlCode);
        SetHexPrefix(s.FFountain->HexPrefix);
        SetMail(s.FFountain->Mail);
        SetQuotation(s.FFountain->Quotation);
        SetUrl(s.FFountain->Url);
    });
}

// ---------------------------------------------------------------------------

void TEditorRuler::SetBkColor(TColor Value) { SetAndReport(*this, FBkColor, Value); }
void TEditorRuler::SetColor(TColor Value) { SetAndReport(*this, FColor, Value); }
void TEditorRuler::SetEdge(bool Value) { SetAndReport(*this, FEdge, Value); }
void TEditorRuler::SetMarkColor(TColor Value) { SetAndReport(*this, FMarkColor, Value); }
void TEditorRuler::SetVisible(bool Value) { SetAndReport(*this, FVisible, Value); }

void TEditorRuler::SetGaugeRange(int32_t Value) {
    // Clamped to 8..10, then rounded down to even, so 9 gives 8. Only 8 or 10 are stored.
    int32_t v = ClampTo(Value, 8, 10);
    v -= v % 2;
    SetAndReport(*this, FGaugeRange, v);
}

void TEditorRuler::Assign(const TPersistent& Source) {
    AssignInOneUpdate(*this, Source, [this](const TEditorRuler& s) {
        SetBkColor(s.FBkColor);
        SetColor(s.FColor);
        SetEdge(s.FEdge);
        SetGaugeRange(s.FGaugeRange);
        SetMarkColor(s.FMarkColor);
        SetVisible(s.FVisible);
    });
}

// ---------------------------------------------------------------------------

void TEditorLeftbar::SetBkColor(TColor Value) { SetAndReport(*this, FBkColor, Value); }
void TEditorLeftbar::SetColor(TColor Value) { SetAndReport(*this, FColor, Value); }
// The column is clamped to 1..8; the margins below are clamped to 0..100.
void TEditorLeftbar::SetColumn(int32_t Value) { SetAndReport(*this, FColumn, ClampTo(Value, 1, 8)); }
void TEditorLeftbar::SetEdge(bool Value) { SetAndReport(*this, FEdge, Value); }
void TEditorLeftbar::SetLeftMargin(int32_t Value) { SetAndReport(*this, FLeftMargin, ClampTo(Value, 0, 100)); }
void TEditorLeftbar::SetRightMargin(int32_t Value) { SetAndReport(*this, FRightMargin, ClampTo(Value, 0, 100)); }
void TEditorLeftbar::SetShowNumber(bool Value) { SetAndReport(*this, FShowNumber, Value); }
void TEditorLeftbar::SetShowNumberMode(TEditorShowNumberMode Value) { SetAndReport(*this, FShowNumberMode, Value); }
void TEditorLeftbar::SetVisible(bool Value) { SetAndReport(*this, FVisible, Value); }
void TEditorLeftbar::SetZeroBase(bool Value) { SetAndReport(*this, FZeroBase, Value); }
void TEditorLeftbar::SetZeroLead(bool Value) { SetAndReport(*this, FZeroLead, Value); }

void TEditorLeftbar::Assign(const TPersistent& Source) {
    AssignInOneUpdate(*this, Source, [this](const TEditorLeftbar& s) {
        SetBkColor(s.FBkColor);
        SetColor(s.FColor);
        SetColumn(s.FColumn);
        SetEdge(s.FEdge);
        SetLeftMargin(s.FLeftMargin);
        SetRightMargin(s.FRightMargin);
        SetShowNumber(s.FShowNumber);
        SetShowNumberMode(s.FShowNumberMode);
        SetVisible(s.FVisible);
        SetZeroBase(s.FZeroBase);
        SetZeroLead(s.FZeroLead);
    });
}

// ---------------------------------------------------------------------------

void TEditorImagebar::SetValue(int32_t& Field, int32_t Value) { SetAndReport(*this, Field, ClampTo(Value, 0, 100)); }
void TEditorImagebar::SetDigitWidth(int32_t Value) { SetValue(FDigitWidth, Value); }
void TEditorImagebar::SetLeftMargin(int32_t Value) { SetValue(FLeftMargin, Value); }
void TEditorImagebar::SetMarkWidth(int32_t Value) { SetValue(FMarkWidth, Value); }
void TEditorImagebar::SetRightMargin(int32_t Value) { SetValue(FRightMargin, Value); }
void TEditorImagebar::SetVisible(bool Value) { SetAndReport(*this, FVisible, Value); }

void TEditorImagebar::Assign(const TPersistent& Source) {
    AssignInOneUpdate(*this, Source, [this](const TEditorImagebar& s) {
        SetDigitWidth(s.FDigitWidth);
        SetLeftMargin(s.FLeftMargin);
        SetMarkWidth(s.FMarkWidth);
        SetRightMargin(s.FRightMargin);
        SetVisible(s.FVisible);
    });
}

// ---------------------------------------------------------------------------

void TEditorSpeed::Assign(const TPersistent& Source) {
    // Another class goes to the plain TPersistent assignment. Same-class fields are copied with no
    // update bracket and no report.
    const auto* s = dynamic_cast<const TEditorSpeed*>(&Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    CaretVerticalAc = s->CaretVerticalAc;
    InitBracketsFull = s->InitBracketsFull;
    PageVerticalRange = s->PageVerticalRange;
    PageVerticalRangeAc = s->PageVerticalRangeAc;
}
