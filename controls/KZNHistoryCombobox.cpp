/*
 * An editable combo box in which Qt never inserts typed text by itself. AddHistory moves the
 * current text to index 0, and Text, ExactText and SetText carry the text to and from callers as
 * CP932.
 */
#include "KZNHistoryCombobox.h"

#include <QLineEdit>

#include "CP932Qt.h"

TKZNHistoryComboBox::TKZNHistoryComboBox(QWidget* Parent) : QComboBox(Parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

std::string TKZNHistoryComboBox::Text() const { return cp932::FromQString(currentText()); }

bool TKZNHistoryComboBox::ExactText(std::string& Out) const {
    bool lossy = false;
    Out = cp932::FromQString(currentText(), &lossy);
    return !lossy;
}

void TKZNHistoryComboBox::SetText(const std::string& Value) { setEditText(cp932::ToQString(Value)); }

void TKZNHistoryComboBox::AddHistory() {
    const QString t = currentText();
    if (t.isEmpty()) return;
    int found = -1;
    // An earlier copy is removed before the insert, so the list [a, b, c] with the text c becomes
    // [c, a, b].
    for (int i = count() - 1; i >= 0; --i)
        if (itemText(i) == t) {
            found = i;
            break;
        }
    if (found >= 0) removeItem(found);
    insertItem(0, t);
    // removing or inserting an item may move the current item; the text stays
    setCurrentIndex(0);
    setEditText(t);
    if (found >= 0 && lineEdit()) lineEdit()->selectAll();
}
