/*
 * Translates a Qt key event into the program's virtual key codes. Letters, digits and function
 * keys are found by their offset from the first key of their range. The other named keys come from
 * a switch, where the keypad modifier tells the keypad + and - apart from the main keyboard's.
 */
#include "platform/ui/keys.h"

#include <QKeyEvent>

namespace platform::ui {

int virtualKey(const QKeyEvent& event) {
    const int k = event.key();
    // A letter is found by its offset, so Qt::Key_C gives 'A' + 2 = 'C'.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    // A function key is found by its offset too: Qt::Key_F3 gives kF1 + 2 = 114, which is kF3.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return keys::kF1 + (k - Qt::Key_F1);
    // Qt reports Key_Plus and Key_Minus for both keyboards, so only this flag separates kAdd from
    // kOemPlus and kSubtract from kOemMinus.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (k) {
    case Qt::Key_Backspace: return keys::kBack;
    case Qt::Key_Tab: return keys::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return keys::kReturn;
    case Qt::Key_Escape: return keys::kEscape;
    case Qt::Key_Space: return keys::kSpace;
    case Qt::Key_PageUp: return keys::kPrior;
    case Qt::Key_PageDown: return keys::kNext;
    case Qt::Key_End: return keys::kEnd;
    case Qt::Key_Home: return keys::kHome;
    case Qt::Key_Left: return keys::kLeft;
    case Qt::Key_Up: return keys::kUp;
    case Qt::Key_Right: return keys::kRight;
    case Qt::Key_Down: return keys::kDown;
    case Qt::Key_Insert: return keys::kInsert;
    case Qt::Key_Delete: return keys::kDelete;
    case Qt::Key_Plus: return keypad ? keys::kAdd : keys::kOemPlus;
    case Qt::Key_Equal: return keys::kOemPlus;
    case Qt::Key_Minus: return keypad ? keys::kSubtract : keys::kOemMinus;
    case Qt::Key_Underscore: return keys::kOemMinus;
    // Any other key, including a modifier pressed alone, gives 0.
    default: return 0;
    }
}

}  // namespace platform::ui
