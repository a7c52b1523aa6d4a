// What a person does to a grid window in a test: a click, a key, characters
// typed one key each into the open cell editor.
#pragma once
#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "U_ADODriver.h"
#include "U_Form_Grid.h"

namespace gridkeys {

// What the keys and clicks left to do once handled (a committed editor, a refusal said).
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

inline void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
    Settle();
}

// The open cell editor; null when none is open.
inline QLineEdit* CellEditor(TForm_Grid& g) {
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return e && g.DBGrid1->isAncestorOf(e) ? e : nullptr;
}

// Types characters into a widget, one key each (Japanese ones too, as an input method hands them over).
inline void Type(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The grid window shown Width wide, active, with the grid focused.
inline std::unique_ptr<TForm_Grid> Show(std::unique_ptr<TForm_Grid> g, int Width) {
    g->resize(Width, 400);
    g->show();
    QApplication::setActiveWindow(g.get());
    g->DBGrid1->setFocus();
    Settle();
    return g;
}

// A statement run through the driver as the grid's tests set up their tables,
// and a query's result for a grid to show.
inline void Run(TADODriver& Driver, const std::string& Sql) {
    std::unique_ptr<TDataSet> ds;
    std::string msg;
    Driver.Execute(nullptr, Sql, TSQLKind::Other, ds, msg);
}
inline std::unique_ptr<TDataSet> Query(TADODriver& Driver, const std::string& Sql) {
    std::unique_ptr<TDataSet> ds;
    std::string msg;
    Driver.Execute(nullptr, Sql, TSQLKind::Query, ds, msg);
    return ds;
}

}  // namespace gridkeys
