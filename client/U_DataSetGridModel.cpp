/*
 * Presents a dataset as a Qt table for a grid: rows are the stored records plus, while inserting,
 * one extra row for the new record, and columns are the fields. Reload sets the row and column
 * counts and remembers the current row, and CurrentRowChanged repaints both the row marked before
 * and the row now current. CellText produces a cell's CP932 text: it maps a view row to a stored
 * record through RecordOfRow, then reads the edit buffer, a row by number, or the record under a
 * briefly moved cursor. setData converts typed text to CP932, ignores unchanged values and writes
 * only to the current row, reporting failures through OnEditError.
 */
#include "U_DataSetGridModel.h"

#include "CP932Loss.h"
#include "CP932Qt.h"
#include "Exception.h"
#include "HexText.h"

namespace {

// Date-times are formatted for the field's own type, floats by the float formatter and bytes as
// hex; every other value takes the variant's string.
std::string ValueText(const TField& Field, const TVariant& V) {
    if (V.IsDateTime()) return dbtext::DateTimeToStr(V.AsDateTime(), Field.DataType());
    if (V.IsFloat()) return dbtext::FloatToStr(V.AsFloat());
    if (V.IsBytes()) {
        // bytes in the one form the result text shows them in: hexadecimal digits
        std::string hex;
        sys::AppendHex(std::get<TBytes>(V.V).Data, hex);
        return hex;
    }
    return V.AsString();
}

// Large binary values are not shown as text.
bool ShownAsBlob(const TField& Field) { return Field.IsBlob() && !TField::IsStringType(Field.DataType()); }

}  // namespace

// Reload runs here so the counts match the dataset from the start; a null or closed dataset gives
// an empty table.
TDataSetGridModel::TDataSetGridModel(TDataSet* DataSet, QObject* Parent)
    : QAbstractTableModel(Parent), FDataSet(DataSet) {
    Reload();
}

void TDataSetGridModel::Reload() {
    // The reset brackets a change of both counts, so views rebuild instead of waiting for
    // row-by-row signals.
    beginResetModel();
    FRows = FCols = 0;
    if (FDataSet && FDataSet->Active()) {
        FCols = FDataSet->FieldCount();
        // The record being inserted is not yet counted by RecordCount, so it takes one extra row;
        // a negative count is treated as zero.
        FRows = std::max(0, FDataSet->RecordCount()) + (FDataSet->State() == dsInsert ? 1 : 0);
    }
    // Remembered so that CurrentRowChanged can also repaint the row that carried the marker
    // before.
    FRecNoRow = CurrentRow();
    endResetModel();
}

int TDataSetGridModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FRows; }
int TDataSetGridModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FCols; }

int TDataSetGridModel::InsertRow() const {
    if (!FDataSet || FDataSet->State() != dsInsert) return -1;
    // Clamped into the existing rows: with five stored records and an insert under way FRows is 6,
    // so a RecNo of 0 maps to row 0 and a RecNo of 9 maps to row 5.
    return std::clamp(FDataSet->RecNo() - 1, 0, std::max(0, FRows - 1));
}

int TDataSetGridModel::CurrentRow() const {
    if (!FDataSet || !FDataSet->Active()) return -1;
    if (FDataSet->State() == dsInsert) return InsertRow();
    if (FDataSet->IsEmpty()) return -1;
    return FDataSet->RecNo() - 1;
}

int TDataSetGridModel::RecordOfRow(int Row) const {
    if (!FDataSet || FDataSet->State() != dsInsert) return Row;
    const int ins = InsertRow();
    // Rows past the inserted one shift back by one: with the insert at row 2, rows 0 and 1 are
    // records 0 and 1, row 2 is -1, and row 3 is record 2.
    return Row > ins ? Row - 1 : Row == ins ? -1 : Row;
}

bool TDataSetGridModel::CellText(int Row, int Col, std::string& Text) const {
    Text.clear();
    if (!FDataSet || !FDataSet->Active() || Row < 0 || Row >= FRows || Col < 0 || Col >= FDataSet->FieldCount())
        return false;
    const TField& field = FDataSet->Fields(Col);
    const TDataSetState state = FDataSet->State();
    int stored = RecordOfRow(Row);
    // While editing, the current row shows its unsaved edit values instead of the stored ones.
    if (state == dsEdit && Row == FDataSet->RecNo() - 1) stored = -1;
    TVariant v;
    if (stored < 0) {
        // the record in editing: its edit values
        if (!FDataSet->ReadFieldValue(field, v)) return false;
    } else if (FDataSet->CanReadRows()) {
        if (!FDataSet->ReadRowValue(stored, field, v)) return false;
    } else {
        // a dataset read only through its cursor: step there and back while browsing
        if (state != dsBrowse) return false;
        const int here = FDataSet->RecNo();
        // RecNo is one-based, hence stored + 1; the cursor is set back before the read's result is
        // checked, so a missing value still leaves it where it was.
        FDataSet->SetRecNo(stored + 1);
        const bool present = FDataSet->ReadFieldValue(field, v);
        FDataSet->SetRecNo(here);
        if (!present) return false;
    }
    // Blob fields that are not string types show a fixed marker in place of their content.
    Text = ShownAsBlob(field) ? std::string("(BLOB)") : ValueText(field, v);
    return true;
}

QVariant TDataSetGridModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid()) return QVariant();
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
        std::string text;
        try {
            // For a NULL cell the edit role gives an empty string, so an editor opens blank, while
            // the display role shows nothing.
            if (!CellText(Index.row(), Index.column(), text)) return Role == Qt::EditRole ? QVariant(QString()) : QVariant();
        } catch (const std::exception&) {
            return QVariant();   // a record that cannot be read shows nothing
        }
        return cp932::ToQString(text);
    }
    if (Role == Qt::TextAlignmentRole && FDataSet && FDataSet->Active() && Index.column() < FDataSet->FieldCount()) {
        switch (FDataSet->Fields(Index.column()).Alignment()) {
        case taRightJustify: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case taCenter: return QVariant(Qt::AlignCenter);
        default: return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return QVariant();
}

QVariant TDataSetGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole || !FDataSet || !FDataSet->Active()) return QVariant();
    if (Orientation == Qt::Horizontal) {
        if (Section < 0 || Section >= FDataSet->FieldCount()) return QVariant();
        return cp932::ToQString(FDataSet->Fields(Section).FieldName());
    }
    // Only the current row gets a marker; every other row's header is an empty string.
    if (Section != CurrentRow()) return QString();
    switch (FDataSet->State()) {
    case dsEdit: return QStringLiteral("I");
    case dsInsert: return QStringLiteral("*");
    default: return QString::fromUtf16(u"▶");
    }
}

Qt::ItemFlags TDataSetGridModel::flags(const QModelIndex& Index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (!Index.isValid() || ReadOnly || !FDataSet || !FDataSet->Active()) return f;
    if (Index.column() >= FDataSet->FieldCount()) return f;
    return f | Qt::ItemIsEditable;
}

std::string TDataSetGridModel::EditRefusal(int Row, int Col) const {
    if (!FDataSet || !FDataSet->Active() || Col < 0 || Col >= FDataSet->FieldCount()) return std::string();
    // A dataset that cannot be modified at all refuses every cell with its own message.
    if (!FDataSet->CanModify()) return FDataSet->ReadOnlyMessage();
    const TField& field = FDataSet->Fields(Col);
    const int record = RecordOfRow(Row);
    std::string refused;
    try {
        // The inserted row has no stored record, so only the field is asked; other rows ask about
        // their stored record and field.
        refused = record < 0 ? FDataSet->FieldReadOnlyMessage(field) : FDataSet->CellReadOnlyMessage(record, field);
    } catch (const std::exception& e) {
        // the dataset could not tell (its database is gone): that is the reason
        auto* x = dynamic_cast<const Exception*>(&e);
        return x ? x->Message : std::string(e.what());
    }
    // bytes are shown as hexadecimal digits: what is typed would be written as other bytes
    if (refused.empty() && (ShownAsBlob(field) || field.IsBinary()))
        refused = "フィールド '" + field.FieldName() + "' はバイナリ値のため、グリッドでは変更できません";
    return refused;
}

bool TDataSetGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (Role != Qt::EditRole || !Index.isValid() || ReadOnly || !FDataSet || !FDataSet->Active()) return false;
    const QString typed = Value.toString();
    cp932::TLoss loss;
    const std::string text = cp932::FromQString(typed, loss);
    // The text is converted to CP932 first, so a character with no CP932 form refuses the edit
    // before the dataset is touched.
    if (loss.Any()) {
        // written, the value would hold "?" or a look-alike in place of what was typed
        if (OnEditError)
            OnEditError(Exception("フィールド '" + FDataSet->Fields(Index.column()).FieldName() +
                                  "' に入力した値にはシフトJISで表せない文字（" + cp932::LossNames(loss) +
                                  "）があるため、書き込めません（\"?\" か似た文字に置き換わります）。"),
                        Index, typed);
        return false;
    }
    {
        // an unchanged cell does not start an edit
        std::string old;
        // Compared with the cell's current CP932 text; a NULL cell counts as unchanged when
        // nothing was typed.
        const bool present = CellText(Index.row(), Index.column(), old);
        if (present && old == text) return false;
        if (!present && text.empty()) return false;
    }
    try {
        // Edits go only to the dataset's current record; a write to any other row is refused here
        // instead of moving the cursor.
        if (Index.row() != CurrentRow()) return false;   // the view moves the record first
        const TDataSetState before = FDataSet->State();
        // A browsing record is put into edit state; a record already editing or inserting keeps
        // its state.
        if (before == dsBrowse) FDataSet->Edit();
        FDataSet->Fields(Index.column()).SetAsString(text);
        // If setting the field moved the dataset into insert state, a row was added, so the counts
        // are rebuilt; otherwise only the current row is repainted.
        if (before != FDataSet->State() && FDataSet->State() == dsInsert) Reload();
        else CurrentRowChanged();
    } catch (const EAbort&) {
        // An abort is a silent cancel: the row is repainted, but no error is reported.
        CurrentRowChanged();
        return false;
    } catch (const std::exception& e) {
        CurrentRowChanged();
        if (OnEditError) OnEditError(e, Index, Value.toString());
        return false;
    }
    if (OnEdited) OnEdited();
    return true;
}

void TDataSetGridModel::CurrentRowChanged() {
    const int row = CurrentRow();
    // Both the previously marked row and the new current row are repainted; rows outside the
    // table, such as -1, are skipped.
    for (int r : {FRecNoRow, row}) {
        if (r < 0 || r >= FRows) continue;
        emit dataChanged(index(r, 0), index(r, std::max(0, FCols - 1)));
        emit headerDataChanged(Qt::Vertical, r, r);
    }
    FRecNoRow = row;
}
