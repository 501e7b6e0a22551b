// A dialog's font and the dialog base units it gives: a horizontal dialog unit is a quarter of
// the font's average character width, a vertical one an eighth of its character height. Qt side
// only.
#pragma once

#include <QFont>

struct DialogResource;
class QScreen;

struct DialogFont {
    QFont font;
    int baseX;  // average character width, in pixels
    int baseY;  // character height, in pixels
};

// The template's font at its point size for the screen. A face the system lacks (the classic
// "MS Sans Serif" among them) is replaced by the system's sans-serif at the size whose character
// height is the classic face's at that point size and the screen's DPI, so that text takes the
// same room in the layout as it was designed with.
DialogFont MakeDialogFont(const DialogResource& resource, const QScreen* screen);

// The base units of a font: the average width of the 52 letters rounded, and the height.
DialogFont DialogBaseUnits(const QFont& font);

// number * numerator / denominator, rounded half away from zero.
int MulDiv(int number, int numerator, int denominator);
