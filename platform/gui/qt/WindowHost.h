// What a widget standing for a class-library window offers the layer: its own processing of
// the messages its events become, for DefWindowProc and Default. Qt side only.
#pragma once

#include "platform/gui/WinUser.h"

class CWindowHost {
public:
    virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~CWindowHost() = default;
};
