/*
 * Chooses a dialog's font and measures it for the base units that turn template coordinates into
 * pixels. The template's face is used if installed; otherwise a sans-serif font is fitted by
 * height. Either way the finished font, weight and slant included, is what gets measured.
 */
#include "platform/gui/qt/DialogFont.h"

#include "platform/gui/Resources.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/qt/TextConversion.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace {

// The classic dialog face is 13 pixels high at 8 points and 96 DPI.
constexpr int g_classicHeight = 13;
constexpr int g_classicPoints = 8;
constexpr int g_classicDpi = 96;

} // namespace

struct FontHandle {
    int stock;
};

HFONT GetStockObject(int fnObject)
{
    // The handle points to static storage, so it stays valid for the whole run and nobody frees
    // it.
    static FontHandle fixed{ANSI_FIXED_FONT};
    return fnObject == ANSI_FIXED_FONT ? &fixed : nullptr;
}

void CWnd::SetFont(HFONT hFont)
{
    if (m_hWnd && hFont && hFont->stock == ANSI_FIXED_FONT)
        m_hWnd->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

int MulDiv(int number, int numerator, int denominator)
{
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(denominator) / 2;
    // Half the divisor is added away from zero before the truncating division: 7 * 6 / 4 becomes
    // 44 / 4 = 11, and -7 * 6 / 4 becomes -44 / 4 = -11. The product is 64-bit so that it cannot
    // overflow.
    const long long rounded = (product < 0) == (denominator < 0) ? product + half : product - half;
    return static_cast<int>(rounded / denominator);
}

DialogFont DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: 338
    // pixels give 13, then 7.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogFont{font, (letters / 26 + 1) / 2, metrics.height()};
}

DialogFont MakeDialogFont(const DialogResource& resource, const QScreen* screen)
{
    const int points = resource.pointSize ? resource.pointSize : g_classicPoints;
    const QString face = AfxDisplayString(resource.typeface ? resource.typeface : "");
    QFont font;
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
        font.setFamily(face);
        font.setPointSize(points);
    } else {
        font.setFamily(QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : g_classicDpi;
        // At 10 points and 120 DPI this is 13 * 10 * 120 / 768, rounded to 20 pixels.
        const int target = qMax(1, qRound(g_classicHeight * points * dpi / (g_classicPoints * g_classicDpi)));
        int pixels = 1;
        // Tries growing pixel sizes and keeps the last whose measured height still fits the
        // target; if even size 1 is too tall, 1 stays.
        for (int size = 1; size <= 4 * target; ++size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).height() > target)
                break;
            pixels = size;
        }
        font.setPixelSize(pixels);
    }
    if (resource.weight)
        font.setWeight(static_cast<QFont::Weight>(qBound(1, static_cast<int>(resource.weight), 1000)));
    font.setItalic(resource.italic != 0);
    return DialogBaseUnits(font);
}
