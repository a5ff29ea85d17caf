/*
 * A dialog of fifteen rows, each pairing a label field with a command field, plus two captions and
 * two push buttons. Window1 fetches the shared instance, centres it across the main window and
 * runs it with exec(), which returns once the dialog closes.
 */
#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

#include <array>

class DesignLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// "Edit Macros": the labels and commands of the 15 macro buttons, edited on
// copies; "Save" hands them to the main window, "Cancel" drops them.
class CommandMacroWin : public QDialog, public SingleInstance<CommandMacroWin> {
    Q_OBJECT
public:
    // Sizes both field arrays, so row indexes run from 0 to 14. MacroSettings::kMacroCount is a
    // separate constant of the same value; the two have to change together.
    static constexpr int kRowCount = 15;

    CommandMacroWin();
    ~CommandMacroWin() override;

    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLineEdit* MacroField(int index) const;
    QLineEdit* MacroCommand(int index) const;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;

    bool MacroCommand_KeyDown(QLineEdit* field, const QString& key);
    bool MacroCommand_MouseDown(QLineEdit* field, int x, int y, bool contextualClick);
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_Open();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void giveMenuBarBack();

    QWidget* m_content = nullptr;
    DesignLayout* m_layout = nullptr;
    std::array<QLineEdit*, kRowCount> m_MacroField{};
    std::array<QLineEdit*, kRowCount> m_MacroCommand{};
};
