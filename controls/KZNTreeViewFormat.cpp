/*
 * Turns a tree into its indented text form and reads that text back into a tree, through the
 * abstract node interfaces. Saving walks every node in tree order and appends one record each,
 * cleaning captions and values so the reader cannot mistake them for structure. Loading clears the
 * tree, splits the text into records with KZNTreeWalkRecords, and finds each node's parent from
 * the change in level. It then applies the stored properties and expands the nodes once the whole
 * tree exists. KZNTreeWholePart and KZNTreeCheckWhole detect a text cut off inside its last
 * record.
 */
#include "KZNTreeViewFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SysUtils.h"
#include "T_KZNUtil.h"

namespace {

// Indexed by the enum value when saving and loading, so the order here must match
// TKZNTreeNodePublishedProperties.
const char* const kPropertyNames[KZNTreeNodePropertyCount] = {
    "Cut",          "Focused",      "DropTarget",   "Selected",     "Expanded",
    "HasChildren",  "ImageIndex",   "OverlayIndex", "SelectedIndex", "StateIndex",
    "StringList",   "StringList01", "StringList02", "StringList03", "StringList04",
    "StringList05", "StringList06", "StringList07", "StringList08", "StringList09",
};

// Bytes the reader treats as a record end or a property boundary; NUL also ends reading
// altogether.
bool IsStructureByte(char c, const TKZNTreeFormatChars& chars) {
    return c == '\0' || c == chars.Separator || c == chars.LineEnd;
}

// Appends s with every byte the reader takes for structure written as a blank.
void AppendClean(std::string& out, std::string_view s, const TKZNTreeFormatChars& chars) {
    for (char c : s) out.push_back(IsStructureByte(c, chars) ? ' ' : c);
}

// The indent for the level is already in out, so leading indent bytes of the caption must not add
// to the count the reader makes.
void AppendCaption(std::string& out, std::string_view caption, int level, bool hasProperties,
                   const TKZNTreeFormatChars& chars) {
    size_t start = out.size();
    AppendClean(out, caption, chars);
    // what the reader would count as levels, or skip as a line end between records
    for (size_t i = start; i < out.size(); ++i) {
        char c = out[i];
        if (c == chars.Indent || (level == 0 && (c == '\r' || c == '\n')))
            out[i] = ' ';
        else
            break;
    }
    // A record of just the end character is skipped by the reader's line-end loop, so an empty
    // root caption with no properties would vanish; one blank keeps the node. Deeper records start
    // with indent bytes and so are never skipped.
    if (level == 0 && !hasProperties && out.size() == start) out.push_back(' ');
}

// Lines are joined by CR LF, so a CR or LF inside a line becomes a blank; otherwise it would split
// into extra lines on load.
void AppendListValue(std::string& out, const TStringList& list, const TKZNTreeFormatChars& chars) {
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0) out += "\r\n";
        for (char c : list[i]) out.push_back(IsStructureByte(c, chars) || c == '\r' || c == '\n' ? ' ' : c);
    }
    // a last empty line needs its line break, or the reader drops it
    if (list.Count() > 0 && list[list.Count() - 1].empty()) out += "\r\n";
}

// The value of the first name=value piece whose name matches, or empty.
std::string_view FindValue(const std::vector<std::string_view>& pieces, std::string_view name) {
    for (std::string_view piece : pieces) {
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        // Names compare case-insensitively, and only the first match counts, so a later duplicate
        // name is ignored.
        if (sys::SameText(piece.substr(0, eq), name)) return piece.substr(eq + 1);
    }
    return std::string_view();
}

void ApplyProperties(IKZNTreeFormatNode& node, std::string_view props, const TKZNTreeFormatChars& chars) {
    // nothing but blanks and control bytes: no properties (checked without a copy of a huge value)
    if (std::all_of(props.begin(), props.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21; })) return;
    // props starts with the separator that ended the caption; dropping it makes the first piece a
    // name=value pair.
    std::string_view rest = props.substr(1);
    std::vector<std::string_view> pieces;
    size_t pos = 0;
    for (;;) {
        size_t f = rest.find(chars.Separator, pos);
        if (f != std::string_view::npos && f > pos) {
            pieces.push_back(rest.substr(pos, f - pos));
            pos = f + 1;
        } else {
            pieces.push_back(rest.substr(pos));
            break;
        }
    }
    // Only properties in the node's restore set are applied; the others in the text are ignored.
    TKZNTreeNodeSaveProperties restore = node.GetRestoreProperties();
    for (int i = KZNTreeNodePropertyCount - 1; i >= 0; --i) {
        auto p = static_cast<TKZNTreeNodePublishedProperties>(i);
        if (!restore.Contains(p)) continue;
        const std::string_view value = FindValue(pieces, kPropertyNames[i]);
        // An empty value leaves the node unchanged, so "StringList=" written for an empty list
        // does not clear a list.
        if (value.empty()) continue;
        if (IsBooleanProperty(p)) {
            node.SetBoolProperty(p, TKZNUtil::StrToBool(value));
        } else if (IsIntegerProperty(p)) {
            node.SetIntProperty(p, sys::StrToInt(value));
        } else if (TStringList* list = node.GetFormatList(StringListIndex(p))) {
            list->SetText(value);
        }
    }
}

}  // namespace

// The enum value indexes the name table directly.
const char* KZNTreeNodePropertyName(TKZNTreeNodePublishedProperties p) { return kPropertyNames[p]; }

std::string KZNTreeSaveText(IKZNTreeFormatNodes& nodes, TKZNTreeNodeSaveProperties properties,
                            const TKZNTreeFormatChars& chars) {
    std::string out;
    // Decides whether an empty root caption needs its placeholder blank (see AppendCaption).
    const bool hasProperties = !properties.Empty();
    nodes.ForEachFormatNode([&](IKZNTreeFormatNode& node, int level) {
        out.append(static_cast<size_t>(level), chars.Indent);
        AppendCaption(out, node.GetFormatText(), level, hasProperties, chars);
        // Properties go out in enum order; the reader finds them by name, so the order is not
        // significant on load.
        for (int i = 0; i < KZNTreeNodePropertyCount; ++i) {
            auto p = static_cast<TKZNTreeNodePublishedProperties>(i);
            if (!properties.Contains(p)) continue;
            out.push_back(chars.Separator);
            out += kPropertyNames[i];
            out.push_back('=');
            if (IsBooleanProperty(p)) {
                out += TKZNUtil::BoolToStr(node.GetBoolProperty(p));
            } else if (IsIntegerProperty(p)) {
                out += sys::IntToStr(node.GetIntProperty(p));
            } else if (TStringList* list = node.GetFormatList(StringListIndex(p))) {
                AppendListValue(out, *list, chars);
            }
        }
        // The end character closes the record; CR LF only makes the file readable as lines and is
        // skipped on load.
        out.push_back(chars.LineEnd);
        out += "\r\n";
    });
    return out;
}

size_t KZNTreeWalkRecords(std::string_view text, const TKZNTreeFormatChars& chars,
                          const std::function<void(int level, std::string_view body)>& f) {
    const char* const base = text.data();
    // reading ends at the first NUL byte (unless NUL is the line end): found
    // once, so that each record's end is one memchr
    const char lineEnd = chars.LineEnd;
    size_t n = text.size();
    if (const void* nul = n && lineEnd != '\0' ? std::memchr(base, '\0', n) : nullptr)
        n = static_cast<size_t>(static_cast<const char*>(nul) - base);
    int prevLevel = -1;
    size_t pos = 0;
    // When the end character is NUL itself, n is not cut short, so this test stops reading at a
    // NUL that starts a record.
    while (pos < n && base[pos] != '\0') {
        const void* hit = std::memchr(base + pos, lineEnd, n - pos);
        const size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : n;
        size_t level = pos;
        while (level < end && base[level] == chars.Indent) ++level;
        const int lev = static_cast<int>(level - pos);
        // Levels may drop by any amount but rise by only one; prevLevel starting at -1 forces the
        // first record to level 0.
        if (lev > prevLevel + 1) throw EKZNTreeViewError("TFastTree.LoadFromStream: Level Mismatch");
        f(lev, std::string_view(base + level, end - level));
        prevLevel = lev;
        pos = end;
        while (pos < n && (base[pos] == '\r' || base[pos] == '\n' || base[pos] == lineEnd)) ++pos;
    }
    // Either n or the position of a NUL; KZNTreeCheckAfterNul continues from here.
    return pos;
}

void KZNTreeCheckAfterNul(std::string_view text, size_t pos, const TKZNTreeFormatChars& chars) {
    // reading ends at a NUL byte; records after it would be lost by the next save
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c != '\0' && c != '\r' && c != '\n' && c != chars.LineEnd)
            throw EKZNTreeViewError("NUL 文字より後のデータは読み込めません");
    }
}

std::string_view KZNTreeWholePart(std::string_view text, const TKZNTreeFormatChars& chars) {
    size_t n = text.size();
    if (chars.LineEnd != '\0')
        if (const void* nul = n ? std::memchr(text.data(), '\0', n) : nullptr)
            n = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n') && text[n - 1] != chars.LineEnd) --n;
    // Trailing CR or LF after the last end character do not count as a cut record.
    if (n == 0 || text[n - 1] == chars.LineEnd) return text;
    const size_t last = text.substr(0, n).rfind(chars.LineEnd);
    // E.g. "a\x06\r\nb" keeps "a\x06"; with no end character at all the whole part is empty.
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

void KZNTreeCheckWhole(std::string_view text, const TKZNTreeFormatChars& chars) {
    if (KZNTreeWholePart(text, chars).size() != text.size())
        throw EKZNTreeViewError("ファイルが最後の項目の途中で切れています");
}

void KZNTreeLoadText(IKZNTreeFormatNodes& nodes, std::string_view text, const TKZNTreeFormatChars& chars) {
    nodes.ClearFormatNodes();
    IKZNTreeFormatNode* prevNode = nullptr;
    int prevLevel = -1;
    const size_t stop = KZNTreeWalkRecords(text, chars, [&](int lev, std::string_view body) {
        IKZNTreeFormatNode* parent = nullptr;
        // For the first record prevNode is null, which makes the new node a root.
        if (lev == prevLevel + 1) {
            parent = prevNode;
        } else if (lev == prevLevel) {
            if (!prevNode) throw EKZNTreeViewError("TFastTree.LoadFromStream: Logical Error 1");
            parent = nodes.GetFormatParent(prevNode);
        } else {
            parent = prevNode;
            // Climbs prevLevel-lev+1 parents: from level 3 to level 1, three steps from the
            // level-3 node reach its level-0 ancestor.
            for (int k = 0; k < prevLevel - lev + 1; ++k) {
                if (!parent) throw EKZNTreeViewError("TFastTree.LoadFromStream: Logical Error 2");
                parent = nodes.GetFormatParent(parent);
            }
        }

        size_t sep = body.find(chars.Separator);
        std::string_view caption = sep == std::string_view::npos ? body : body.substr(0, sep);
        // props keeps the separator, which ApplyProperties expects to skip.
        std::string_view props = sep == std::string_view::npos ? std::string_view() : body.substr(sep);
        IKZNTreeFormatNode* node = nodes.AddFormatNode(parent, std::string(caption));
        prevNode = node;
        if (node) ApplyProperties(*node, props, chars);
        prevLevel = lev;
    });
    // Runs after every node exists, since expanding a node needs its children to be present.
    nodes.ForEachFormatNode([](IKZNTreeFormatNode& node, int) { node.ApplyLoadedExpanded(); });
    // Checked last, so the nodes read before the NUL stay in the tree even when this throws.
    KZNTreeCheckAfterNul(text, stop, chars);
}
