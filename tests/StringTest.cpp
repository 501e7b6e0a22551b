/*
 * Checks CString's printf-style formatting, its appends and its emptying through what callers read
 * back.
 */
#include "platform/core/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(String, FormatAsTheCLibraryPrints)
{
    CString text;
    text.Format("[%x]:%d - %s", 0x4d4d, -2, "EDIT3DS");
    EXPECT_EQ(text, "[4d4d]:-2 - EDIT3DS");
    text.Format("Offset: #%X", 0xABCDEF);
    EXPECT_EQ(text, "Offset: #ABCDEF");
    // Long enough that a small fixed buffer would cut it: 300 characters plus the "!" make 301.
    const std::string longName(300, 'n');
    text.Format("%s!", longName.c_str());
    EXPECT_EQ(text.GetLength(), 301);
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(text)), longName + "!");
}

TEST(String, AppendAndEmpty)
{
    CString text;
    EXPECT_TRUE(text.IsEmpty());
    text += "ab";
    text += 'c';
    text += CString("de");
    EXPECT_EQ(text, "abcde");
    EXPECT_EQ(text.GetLength(), 5);
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    // EXPECT_STREQ tells null from "", so an emptied string must still yield a terminated buffer.
    EXPECT_STREQ(static_cast<LPCTSTR>(text), "");
}

} // namespace
