/*
 * Converts text between ANSI bytes and QString. Towards the screen it goes through DisplayText and
 * UTF-8; the way back looks each code point up in a table built once, on first use, by decoding
 * all 256 byte values.
 */
#include "platform/gui/qt/TextConversion.h"

#include "platform/core/AnsiText.h"

#include <QHash>

namespace {

// The byte of every code point that Windows-1252 has, taken from the core's own decoding so
// that both directions come from one table.
const QHash<char32_t, char>& AnsiBytes()
{
    static const QHash<char32_t, char> bytes = [] {
        QHash<char32_t, char> map;
        for (int byte = 0; byte < 0x100; ++byte) {
            std::string utf8;
            const char c = static_cast<char>(byte);
            AppendUtf8Text(utf8, std::string_view(&c, 1));
            const QList<uint> points = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
            // A byte that does not decode to exactly one code point gets no entry.
            if (points.size() == 1)
                map.insert(static_cast<char32_t>(points.front()), c);
        }
        return map;
    }();
    return bytes;
}

} // namespace

QString AfxDisplayString(std::string_view ansi)
{
    const std::string utf8 = DisplayText(ansi);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString AfxDisplayLines(std::string_view ansi)
{
    QString lines;
    for (size_t start = 0;;) {
        const size_t end = ansi.find('\n', start);
        // Empty lines and a final '\n' survive: "a\n" is converted as "a" and an empty last piece.
        lines += AfxDisplayString(ansi.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        lines += QLatin1Char('\n');
        start = end + 1;
    }
}

std::string AfxAnsiString(const QString& text)
{
    const QHash<char32_t, char>& bytes = AnsiBytes();
    std::string ansi;
    // Walking code points, not UTF-16 units, turns a surrogate pair into one '?' instead of two.
    for (uint point : text.toUcs4())
        ansi.push_back(bytes.value(static_cast<char32_t>(point), '?'));
    return ansi;
}
