/*
 * Builds a BIFF2 worksheet as one byte string. The constructor writes the opening records,
 * WriteRow and WriteLabel append one LABEL record per cell, and SaveToFile closes the stream with
 * EOF and hands it whole to the file system. Every record is a 16-bit id and a 16-bit length, each
 * low byte first, followed by that many bytes. Once SaveToFile has added EOF, further cells are
 * refused.
 */
#include "XWriteBiff.h"

#include "CP932Text.h"
#include "FileSystem.h"

namespace {

// "ＭＳ Ｐゴシック": the font of every FONT record.
constexpr const char* kFontName = "ＭＳ Ｐゴシック";

}  // namespace

TWriteBiff::TWriteBiff(std::string AFileName, int RowCount, int ColCount) : FileName(std::move(AFileName)) {
    // The row limit is checked before any byte is built, so a result that is too large never gets
    // a writer.
    if (RowCount > MaxRows)
        throw EWriteBiff("XLS形式で保存できるのは " + std::to_string(MaxRows) + " 行までです（結果は " +
                         std::to_string(RowCount) + " 行あります）。ファイルは作成されませんでした");
    // This only preallocates 128 bytes per row; the stream grows past it when cells are longer.
    Stream.reserve(static_cast<size_t>(RowCount) * 128 + 128);
    WriteBOF();
    WriteDimensions(RowCount, ColCount);
    WriteFonts();
}

// The value is written as 16 bits, low byte first, and the bits above 15 are dropped. At the row
// limit the DIMENSIONS value is 16384 + 2 = 16386, which still fits.
void TWriteBiff::Word(int V) {
    Stream.push_back(static_cast<char>(V & 0xFF));
    Stream.push_back(static_cast<char>((V >> 8) & 0xFF));
}

void TWriteBiff::Record(int Id, int Length) {
    Word(Id);
    Word(Length);
}

void TWriteBiff::WriteBOF() {
    Record(0x0009, 4);
    Word(0x0002);  // BIFF2
    Word(0x0010);  // a worksheet
}

void TWriteBiff::WriteDimensions(int RowCount, int ColCount) {
    Record(0x0000, 8);
    Word(0);
    Word(RowCount + 2);
    Word(0);
    Word(ColCount + 2);
}

void TWriteBiff::WriteFonts() {
    const std::string_view name(kFontName);
    for (int flags : {0x0000, 0x0001, 0x0002, 0x0004}) {  // plain, bold, italic, underline
        // The length counts the 2-byte height, the 2-byte flags and the 1-byte name length before
        // the name, so it is 5 plus the name's bytes.
        Record(0x0031, static_cast<int>(5 + name.size()));
        Word(220);  // 11 points in twentieths
        Word(flags);
        Stream.push_back(static_cast<char>(name.size()));
        Stream.append(name);
    }
}

void TWriteBiff::WriteRow(int Row, const TStringList& Values) {
    // The width is checked before the first cell, so a row that is too wide adds no cell at all.
    if (Values.Count() > MaxCols)
        throw EWriteBiff("XLS形式で保存できるのは " + std::to_string(MaxCols) + " 列までです（" +
                         std::to_string(Row + 1) + " 行目に " + std::to_string(Values.Count()) +
                         " 列あります）。ファイルは作成されませんでした");
    for (int i = 0; i < Values.Count(); ++i) WriteLabel(Row, i, 0, Values[i]);
}

void TWriteBiff::WriteLabel(int Row, int Col, int Attr, std::string_view Text) {
    if (FEOFWritten) throw EWriteBiff("内部エラー：保存済みのXLSファイルにセルを書き込もうとしました");
    if (Row < 0 || Row >= MaxRows || Col < 0 || Col >= MaxCols)
        throw EWriteBiff("XLS形式のセル位置が範囲外です（行 " + std::to_string(Row + 1) + "、列 " +
                         std::to_string(Col + 1) + "）。ファイルは作成されませんでした");
    // Every cut cell is counted, but only the first MaxCutListed are kept with their position and
    // full length, for the caller's notice.
    const std::string_view text = cp932::CutAtCharBoundary(Text, MaxTextBytes);
    if (text.size() < Text.size()) {
        if (FFirstCuts.size() < MaxCutListed) FFirstCuts.push_back({Row, Col, Text.size()});
        ++FCutCount;
    }
    // The 8 bytes after the record header are row (2), column (2), attributes (3) and text length
    // (1). A 10-byte text gives length 18 and adds 22 bytes to the stream.
    const int length = static_cast<int>(8 + text.size());
    const char head[12] = {
        0x04, 0x00,                                                               // LABEL
        static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
        static_cast<char>(Row & 0xFF),    static_cast<char>(Row >> 8),
        static_cast<char>(Col & 0xFF),    static_cast<char>(Col >> 8),
        static_cast<char>(Attr & 0xFF),   static_cast<char>((Attr >> 8) & 0xFF),  // cell attributes
        static_cast<char>((Attr >> 16) & 0xFF),
        static_cast<char>(text.size()),
    };
    Stream.append(head, sizeof head);
    Stream.append(text);
}

void TWriteBiff::WriteEOF() { Record(0x000A, 0); }

void TWriteBiff::SaveToFile() {
    // EOF is added only once, so a second SaveToFile, for instance after a failed write, writes
    // the same bytes again.
    if (!FEOFWritten) {
        WriteEOF();
        FEOFWritten = true;
    }
    if (!fs932::WriteFileAtomic(FileName, Stream))
        throw EFCreateError("ファイル " + FileName + " を作成できません");
}
