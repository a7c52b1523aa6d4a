// The program's file dialogs show their type and date columns in Japanese,
// and every column's texts whole.
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>

#include "CP932Qt.h"
#include "FileSystem.h"
#include "KZNFileDialog.h"
#include "LayoutCheck.h"
#include "QtTestApp.h"
#include "TestUtil.h"

TEST(FileDialog, TypesAndDatesInJapanese) {
    testutil::App();
    const std::string dir = testutil::TempFolder("filedialog");
    ASSERT_FALSE(dir.empty());
    const QString folder = QString::fromStdString(fs932::ToNative(dir));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    for (const char* name : {"a.sql", "README"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime stamp(QDate(2024, 5, 1), QTime(9, 30));
    {
        QFile f(folder + QStringLiteral("a.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QFileDialog dialog;
    filedialog::MakeJapanese(dialog);
    dialog.setDirectory(folder);
    auto* proxy = qobject_cast<QAbstractProxyModel*>(dialog.proxyModel());
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    // the folder is read in the background: wait for its three entries
    const QModelIndex root = files->index(folder);
    ASSERT_TRUE(testutil::WaitFor([&] { return files->rowCount(root) >= 3; }));
    ASSERT_EQ(files->rowCount(root), 3);
    auto cell = [&](const char* Name, int Column) {
        const QModelIndex at = proxy->mapFromSource(files->index(folder + QLatin1String(Name)).siblingAtColumn(Column));
        return cp932::FromQString(proxy->data(at, Qt::DisplayRole).toString());
    };
    EXPECT_EQ(cell("sub", 2), "フォルダ");
    EXPECT_EQ(cell("a.sql", 2), "SQL ファイル");
    EXPECT_EQ(cell("README", 2), "ファイル");
    EXPECT_EQ(cell("a.sql", 3), "2024/05/01 09:30");
    // the date column holds a whole date and time
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_GE(details->header()->sectionSize(3),
              details->fontMetrics().horizontalAdvance(QStringLiteral("2024/05/01 09:30")));
}

// Every column shows its texts whole ("261...KiB", "SQ...イル" were cut), the
// places of the side bar too, once the folder and its files' sizes are read,
// in a dialog of the size the program opens it at.
TEST(FileDialog, NoColumnCutsWhatItShows) {
    testutil::App();
    const std::string dir = testutil::TempFolder("filedialog-widths");
    ASSERT_FALSE(dir.empty());
    const QString folder = QString::fromStdString(fs932::ToNative(dir));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("ObjectTree")));
    struct File {
        const char* Name;
        qint64 Size;
    };
    for (const File& f : {File{"Hello.Script", 474}, File{"big.sql", 267500}, File{"offscreen-demo.sql", 310},
                          File{"notes.txt", 5 * 1024 * 1024 + 300 * 1024}, File{"README", 0}}) {
        QFile file(folder + QLatin1String(f.Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(f.Size));
    }
    QFileDialog dialog;
    // Qt's dialog takes the column widths and the side bar's width of the
    // last one shown anywhere (its own settings file): as narrow as a
    // person may have left them, or as a first dialog has them
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int c = 1; c < details->header()->count(); ++c) details->header()->resizeSection(c, 40);
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) splitter->setSizes({40, 500});
    filedialog::MakeJapanese(dialog);
    dialog.setNameFilters({QStringLiteral("SQL (*.sql *.txt *.Script)"), QString::fromUtf16(u"全て (*)")});
    dialog.selectNameFilter(QString::fromUtf16(u"全て (*)"));
    dialog.setDirectory(folder);
    dialog.show();
    auto* proxy = qobject_cast<QAbstractProxyModel*>(dialog.proxyModel());
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    // the folder and the sizes are read in the background
    const QModelIndex root = files->index(folder);
    auto sizeOf = [&](const char* Name) {
        const QModelIndex at = proxy->mapFromSource(files->index(folder + QLatin1String(Name)).siblingAtColumn(1));
        return proxy->data(at, Qt::DisplayRole).toString();
    };
    ASSERT_TRUE(testutil::WaitFor([&] { return files->rowCount(root) == 6 && !sizeOf("big.sql").isEmpty(); }));
    QApplication::processEvents();
    EXPECT_EQ(sizeOf("big.sql"), QLocale::system().formattedDataSize(267500));
    const std::vector<std::string> none;
    for (int c = 0; c < 4; ++c) fprintf(stderr, "col %d size %d\n", c, details->header()->sectionSize(c));
    fprintf(stderr, "view %d x %d, dialog %d x %d font %s\n", details->viewport()->width(), details->viewport()->height(), dialog.width(), dialog.height(), details->font().toString().toUtf8().constData());
    EXPECT_EQ(layoutcheck::CutCells(details), none);
    EXPECT_EQ(layoutcheck::CutCells(places), none);
    // the details show every row in view
    EXPECT_GE(details->viewport()->height(), 6 * details->sizeHintForRow(0));
}
