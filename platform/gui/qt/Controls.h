// The widgets of the standard controls that dialog templates and Create make: edit boxes (one
// line or many), push buttons that send their command to the dialog, and static texts. Qt side
// only.
#pragma once

#include "platform/gui/WinUser.h"

#include <string>
#include <string_view>

class QWidget;

// The control of a window class ("EDIT", "BUTTON", "STATIC"; case does not matter) with its
// styles, or nullptr for a class it is not.
QWidget* CreateStandardControl(LPCTSTR windowClass, DWORD style, LPCTSTR title, QWidget* parent);

// A window's text: an edit box's contents (lines parted by '\n'), a button's or a static's
// label, else the caption; ANSI on the program's side.
void SetControlText(QWidget* widget, std::string_view ansi);
std::string ControlText(const QWidget* widget);
