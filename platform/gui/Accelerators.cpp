/*
 * Turns key presses into commands: a table holds key and modifier combinations, and the first
 * entry matching a WM_KEYDOWN sends its command to the window.
 */
#include "platform/gui/Wnd.h"

#include <vector>

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel)
{
    if (!paccel || cAccel <= 0)
        return nullptr;
    // The entries are copied, so the caller's array need not outlive this call.
    return new AcceleratorTable{std::vector<ACCEL>(paccel, paccel + cAccel)};
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    delete hAccel;
    return TRUE;
}

BOOL TranslateAccelerator(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg)
{
    if (!hAccTable || !lpMsg || lpMsg->message != WM_KEYDOWN)
        return FALSE;
    CWnd* target = CWnd::FromHandlePermanent(hWnd);
    if (!target)
        return FALSE;
    auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const BYTE modifiers = static_cast<BYTE>((down(VK_SHIFT) ? FSHIFT : 0) | (down(VK_CONTROL) ? FCONTROL : 0) |
                                             (down(VK_MENU) ? FALT : 0));
    for (const ACCEL& entry : hAccTable->entries) {
        // Modifiers must match exactly: with Ctrl+Shift held, an entry for Ctrl alone is passed
        // over. Entries without FVIRTKEY never match.
        if ((entry.fVirt & FVIRTKEY) && entry.key == lpMsg->wParam &&
            (entry.fVirt & (FSHIFT | FCONTROL | FALT)) == modifiers) {
            // High word 1 marks an accelerator, where a menu gives 0; TRUE follows even if nothing
            // handled the command.
            target->SendMessage(WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
            return TRUE;
        }
    }
    return FALSE;
}
