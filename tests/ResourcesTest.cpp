// Kivrel's resources, found by number, with every value the window is built from.
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Resources.h"
#include "viewer/res/Resource.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>

namespace {

TEST(Resources, MainDialogTemplate)
{
    // The later checks read through this pointer, so a failed lookup has to end the test here; the
    // EXPECT checks that follow let it run on and report each mismatch.
    const DialogResource* dialog = AfxFindDialogResource(102);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, 204);
    EXPECT_EQ(dialog->cy, 207);
    EXPECT_STREQ(dialog->caption, "Kivrel");
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_STREQ(dialog->typeface, "MS Sans Serif");
    EXPECT_EQ(dialog->weight, FW_NORMAL);
    EXPECT_EQ(dialog->italic, 0);
    EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
    // Whole style words are compared, so an extra bit fails the test just as a missing one does.
    EXPECT_EQ(dialog->style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT);
    EXPECT_EQ(dialog->exStyle, WS_EX_APPWINDOW);
    EXPECT_EQ(dialog->menu, nullptr);
    // Guards the read of items[0] below and also fails if a second control is added.
    ASSERT_EQ(dialog->itemCount, 1u);
    const DialogItemResource& tree = dialog->items[0];
    EXPECT_EQ(tree.id, 1000u);
    EXPECT_STREQ(tree.windowClass, "SysTreeView32");
    EXPECT_STREQ(tree.title, "Tree1");
    EXPECT_EQ(tree.x, 7);
    EXPECT_EQ(tree.y, 7);
    EXPECT_EQ(tree.cx, 187);
    EXPECT_EQ(tree.cy, 175);
    EXPECT_EQ(tree.style, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                              TVS_LINESATROOT);
    EXPECT_EQ(tree.exStyle, 0u);
}

TEST(Resources, StatusBarStrings)
{
    EXPECT_STREQ(AfxFindStringResource(101), "--- ----- undef ----- ---");
    EXPECT_STREQ(AfxFindStringResource(102), "Size: --- undef ---");
    EXPECT_STREQ(AfxFindStringResource(103), "Offset: --- undef ---");
    // 104 follows the last string in use: a number with no string must give a null pointer, not an
    // empty text.
    EXPECT_EQ(AfxFindStringResource(104), nullptr);
}

TEST(Resources, IconIsKivrelsOwnDesignInEverySize)
{
    const IconResource* icon = AfxFindIconResource(128);
    ASSERT_NE(icon, nullptr);
    // The loop visits only the images that are present, so without this count a dropped size would
    // pass unnoticed.
    ASSERT_EQ(icon->imageCount, 6u);
    for (UINT i = 0; i < icon->imageCount; ++i) {
        const IconImageResource& image = icon->images[i];
        QImage decoded;
        // A failed decode ends the whole test, leaving later sizes unchecked; the streamed width
        // tells which image it was.
        ASSERT_TRUE(decoded.loadFromData(image.png, static_cast<int>(image.size), "PNG")) << image.width;
        EXPECT_EQ(decoded.size(), QSize(image.width, image.height));
        // The committed rendering of viewer/res/kivrel.svg, byte for byte.
        QImage file(QStringLiteral(KIVREL_SOURCE_DIR "/viewer/res/icons/kivrel-%1.png").arg(image.width));
        // A file that fails to load leaves a null QImage, which differs from the decoded image, so
        // a missing rendering fails here too.
        EXPECT_EQ(decoded, file) << image.width;
    }
}

TEST(Resources, VersionIsTheProjectsVersion)
{
    const VersionResource* version = AfxFindVersionResource(VS_VERSION_INFO);
    ASSERT_NE(version, nullptr);
    const std::string dotted = std::to_string(version->fileVersion[0]) + "." + std::to_string(version->fileVersion[1]) +
                               "." + std::to_string(version->fileVersion[2]) + "." +
                               std::to_string(version->fileVersion[3]);
    EXPECT_EQ(dotted, KIVREL_VERSION);
    EXPECT_TRUE(std::equal(version->fileVersion, version->fileVersion + 4, version->productVersion));
    // The text form lists the same four numbers, a comma and a space between them.
    std::string listed;
    for (char c : std::string(KIVREL_VERSION))
        listed += c == '.' ? std::string(", ") : std::string(1, c);
    // Records that the entry was found; otherwise a table without "FileVersion" would compare
    // nothing and pass.
    bool fileVersion = false;
    for (UINT i = 0; i < version->stringCount; ++i) {
        if (std::strcmp(version->strings[i].name, "FileVersion") == 0) {
            EXPECT_EQ(version->strings[i].value, listed);
            fileVersion = true;
        }
    }
    EXPECT_TRUE(fileVersion);
}

} // namespace
