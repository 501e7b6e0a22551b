/*
 * Maps Qt keys to virtual keys and answers modifier queries: from the key event while a
 * CKeyStateScope lives, otherwise from the keyboard as Qt finds it then.
 */
#include "platform/gui/qt/Keyboard.h"

#include "platform/gui/WinUser.h"

#include <QGuiApplication>

namespace {

Qt::KeyboardModifiers g_modifiers;
bool g_inKeyEvent = false;

} // namespace

int VirtualKey(int qtKey)
{
    // Letters and digits have the same code on both sides, their ASCII value: A is 0x41.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    return 0;
}

// Keeping both old values lets scopes nest, provided they end in reverse order.
CKeyStateScope::CKeyStateScope(Qt::KeyboardModifiers modifiers) : m_previous(g_modifiers), m_wasSet(g_inKeyEvent)
{
    g_modifiers = modifiers;
    g_inKeyEvent = true;
}

CKeyStateScope::~CKeyStateScope()
{
    g_modifiers = m_previous;
    g_inKeyEvent = m_wasSet;
}

SHORT GetKeyState(int nVirtKey)
{
    const Qt::KeyboardModifiers modifiers = g_inKeyEvent ? g_modifiers : QGuiApplication::queryKeyboardModifiers();
    Qt::KeyboardModifier modifier = Qt::NoModifier;
    switch (nVirtKey) {
    case VK_SHIFT:
        modifier = Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        modifier = Qt::ControlModifier;
        break;
    case VK_MENU:
        modifier = Qt::AltModifier;
        break;
    default:
        return 0;
    }
    // 0x8000 is the sign bit of a SHORT, so a held key reads as negative.
    return static_cast<SHORT>((modifiers & modifier) ? 0x8000 : 0);
}
