// The line-bundle bar: wraps every selected line in a left and a right text
// (optionally padding the lines so the right texts stand in one column), or
// takes such wrapping off again.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "KZNEditor.h"

class TFrame_KZNEditorLineBundle : public QFrame {
public:
    explicit TFrame_KZNEditorLineBundle(QWidget* Parent = nullptr);
    void SetEditor(TKZNEditor* Editor) { FEditor = Editor; }
    TKZNEditor* Editor() const { return FEditor; }
    void SetValues(const std::string& Left, const std::string& Right, bool Adjust);
    std::string LeftText() const;
    std::string RightText() const;

    // "で括る" and "の括りを削除" on the editor's selection. A text with a
    // character CP932 cannot keep exactly is not used: the user is told which.
    void Bundle();
    void Unbundle();
    // The texts they put in place of a selected text S.
    static std::string BundleText(std::string_view S, std::string_view Left, std::string_view Right, bool Adjust);
    static std::string UnbundleText(std::string_view S, std::string_view Left, std::string_view Right);

    QLabel* Label1;
    QLineEdit* Edit_Bundle_Left;
    QLabel* Label2;
    QLineEdit* Edit_Bundle_Right;
    QPushButton* Button1;
    QCheckBox* CheckBox_Adjust;
    QPushButton* Button2;

    // Told the bar's texts after each use of either button, whether or not
    // the use changed the text: the page keeps what was used last. Texts
    // that were refused are not told.
    std::function<void(const std::string& Left, const std::string& Right, bool Adjust)> OnUsed;

private:
    // Both texts, when both come through CP932 exactly (else the user is told).
    bool ExactSides(std::string& Left, std::string& Right);
    void Bundle(const std::string& Left, const std::string& Right);
    void Unbundle(const std::string& Left, const std::string& Right);
    QPointer<TKZNEditor> FEditor;
};
