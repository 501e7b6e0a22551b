// Where texts cross into the toolkit: the program's ANSI (Windows-1252) bytes become what the
// screen shows, through the one display conversion of platform/core, and texts from the screen
// become ANSI bytes. Qt side only.
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString AfxDisplayString(std::string_view ansi);
// A text of lines parted by '\n', each converted as AfxDisplayString converts a line.
QString AfxDisplayLines(std::string_view ansi);

// A text from the screen as ANSI bytes; a character that Windows-1252 has no byte for
// becomes '?', as the platform's ANSI interfaces do it.
std::string AfxAnsiString(const QString& text);
