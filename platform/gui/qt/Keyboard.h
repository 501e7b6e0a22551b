// Keys as the layer's messages know them: a Qt key as a virtual key, and the modifiers of the
// key event being handled, which GetKeyState answers from. Qt side only.
#pragma once

#include <Qt>

// The virtual key of a Qt key; 0 for one the layer does not name.
int VirtualKey(int qtKey);

// While a key event is handled: its modifiers are the keyboard's state.
class CKeyStateScope {
public:
    explicit CKeyStateScope(Qt::KeyboardModifiers modifiers);
    ~CKeyStateScope();

private:
    Qt::KeyboardModifiers m_previous;
    bool m_wasSet;
};
