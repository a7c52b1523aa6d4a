#include "KZNFileDialog.h"

#include <algorithm>
#include <initializer_list>

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

namespace filedialog {

namespace {

// The standard icons, with the type texts in Japanese.
class TJapaneseIconProvider : public QFileIconProvider {
public:
    QString type(const QFileInfo& Info) const override {
        if (Info.isDir()) return QString::fromUtf16(u"フォルダ");
        if (Info.isSymLink() && !Info.exists()) return QString::fromUtf16(u"リンク");
        const QString suffix = Info.suffix();
        return suffix.isEmpty() ? QString::fromUtf16(u"ファイル") : suffix.toUpper() + QString::fromUtf16(u" ファイル");
    }
};

// The modification dates as "2024/05/01 09:30", whatever the system's locale.
class TJapaneseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role == Qt::DisplayRole && Index.column() == kDateColumn)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QDateTime at = files->lastModified(mapToSource(Index));
                if (at.isValid()) return at.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
            }
        return QIdentityProxyModel::data(Index, Role);
    }

private:
    static constexpr int kDateColumn = 3;  // name, size, type, date
};

// The room a text needs in a cell of View: the text, the style's margins on
// both sides and a little air.
int CellWidth(const QAbstractItemView* View, const QString& Text) {
    const int margin = View->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View) + 1;
    return View->fontMetrics().horizontalAdvance(Text) + 2 * margin + 8;
}

// Widens the size, type and date columns of the details to what their texts
// and headings need, never narrows them.
void FitColumns(QTreeView* Details) {
    QHeaderView* header = Details->header();
    for (int c = 1; c < header->count(); ++c) {
        const int need = std::max(static_cast<const QAbstractItemView*>(Details)->sizeHintForColumn(c), header->sectionSizeHint(c));
        if (header->sectionSize(c) < need) header->resizeSection(c, need);
    }
}

}  // namespace

void MakeJapanese(QFileDialog& Dialog) {
    static TJapaneseIconProvider provider;  // dialogs do not own their provider
    Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog.setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    Dialog.setIconProvider(&provider);
    Dialog.setProxyModel(new TJapaneseDates(&Dialog));
    // Each column as wide as its texts, which are read in the background:
    // first as wide as the widest it usually shows (a size of four digits
    // and a unit, the longest type of the program's files, a date and a
    // time), then wider whenever what was read needs more.
    if (auto* details = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        auto atLeast = [&](int Column, std::initializer_list<QString> Texts) {
            int need = 0;
            for (const QString& t : Texts) need = std::max(need, CellWidth(details, t));
            if (header->count() > Column && header->sectionSize(Column) < need) header->resizeSection(Column, need);
        };
        // four digits before the unit, two after the point ("1023 bytes", "1023.44 KiB" ...)
        for (const QLocale& l : {QLocale::system(), Dialog.locale()})
            atLeast(1, {l.formattedDataSize(1023), l.formattedDataSize(1048000), l.formattedDataSize(qint64(1048000) << 10),
                        l.formattedDataSize(qint64(1048000) << 20)});
        atLeast(2, {provider.type(QFileInfo(QStringLiteral("x.Script"))), QString::fromUtf16(u"フォルダ")});
        atLeast(3, {QStringLiteral("0000/00/00 00:00")});
        auto* fit = new QTimer(&Dialog);
        fit->setSingleShot(true);
        QObject::connect(fit, &QTimer::timeout, details, [details] { FitColumns(details); });
        auto later = [fit] { fit->start(0); };
        if (QAbstractItemModel* m = details->model()) {
            QObject::connect(m, &QAbstractItemModel::rowsInserted, fit, later);
            QObject::connect(m, &QAbstractItemModel::dataChanged, fit, later);
            QObject::connect(m, &QAbstractItemModel::layoutChanged, fit, later);
            QObject::connect(m, &QAbstractItemModel::modelReset, fit, later);
        }
        if (auto* files = Dialog.findChild<QFileSystemModel*>())
            QObject::connect(files, &QFileSystemModel::directoryLoaded, fit, later);
    }
    // the side bar as wide as the names of its places
    if (auto* places = Dialog.findChild<QListView*>(QStringLiteral("sidebar"))) {
        const int icon = places->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, places);
        int need = 0;
        for (int r = 0; places->model() && r < places->model()->rowCount(); ++r)
            need = std::max(need, CellWidth(places, places->model()->index(r, 0).data().toString()) + icon + 4);
        need += 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();
        if (places->minimumWidth() < need) places->setMinimumWidth(need);
    }
    // room for the columns and the side bar beside each other
    const QSize least(760, 460);
    if (Dialog.width() < least.width() || Dialog.height() < least.height()) Dialog.resize(Dialog.size().expandedTo(least));
}

}  // namespace filedialog
