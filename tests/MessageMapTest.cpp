// Message maps: a message reaches the first matching entry of the class's own table, then of its
// bases' tables; notifications match on code and control id, commands on their id.
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Wnd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two window classes with chained tables append what each handler saw to the one m_log they share.
// The parameterised test sends a single message to a fresh CDerivedWnd per case, then compares
// both the returned result and the log, where an empty log means that no handler ran.
class CBaseWnd : public CWnd {
public:
    std::string m_log;

protected:
    void OnSize(UINT nType, int cx, int cy)
    {
        m_log += "base size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy) + ";";
    }
    void OnCommand100() { m_log += "base 100;"; }
    void OnCommand101() { m_log += "base 101;"; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_SIZE()
    ON_COMMAND(100, OnCommand100)
    ON_COMMAND(101, OnCommand101)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
protected:
    void OnPaint() { m_log += "paint;"; }
    // Hides the base's function rather than overriding it, since neither is virtual: the order of
    // the table search alone decides that command 100 logs "derived 100;".
    void OnCommand100() { m_log += "derived 100;"; }
    void OnSelchanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        m_log += "selchanged from " + std::to_string(pNMHDR->idFrom) + ";";
        *pResult = 7;
    }

    DECLARE_MESSAGE_MAP()
};

// Command 101 has no entry here, so it is found only if the search goes on to CBaseWnd's table.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_PAINT()
    ON_COMMAND(100, OnCommand100)
    ON_NOTIFY(TVN_SELCHANGED, 1000, OnSelchanged)
END_MESSAGE_MAP()

struct MessageCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    UINT notifyCode;  // for WM_NOTIFY
    UINT_PTR notifyId;
    // Ignored for WM_NOTIFY, which gets the address of the test's own NMHDR instead.
    LPARAM lParam;
    const char* log;
    LRESULT result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in MessageCase's namespace.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageMap : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageMap, Dispatch)
{
    const MessageCase& c = GetParam();
    CDerivedWnd wnd;
    NMHDR header{nullptr, c.notifyId, c.notifyCode};
    const LPARAM lParam = c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : c.lParam;
    EXPECT_EQ(wnd.SendMessage(c.message, c.wParam, lParam), c.result);
    EXPECT_EQ(wnd.m_log, c.log);
}

// MAKELPARAM(400, 300) packs the width in the low word and the height in the high one, hence
// "400x300". Only the Notification row expects a nonzero result, the 7 stored through pResult.
INSTANTIATE_TEST_SUITE_P(Tables, MessageMap, testing::Values(
    MessageCase{"OwnEntry", WM_PAINT, 0, 0, 0, 0, "paint;", 0},
    MessageCase{"BaseEntry", WM_SIZE, SIZE_MAXIMIZED, 0, 0, MAKELPARAM(400, 300), "base size 2 400x300;", 0},
    MessageCase{"OwnEntryFirst", WM_COMMAND, MAKEWPARAM(100, 0), 0, 0, 0, "derived 100;", 0},
    MessageCase{"CommandInTheBase", WM_COMMAND, MAKEWPARAM(101, 0), 0, 0, 0, "base 101;", 0},
    MessageCase{"NoSuchCommand", WM_COMMAND, MAKEWPARAM(102, 0), 0, 0, 0, "", 0},
    MessageCase{"Notification", WM_NOTIFY, 1000, TVN_SELCHANGED, 1000, 0, "selchanged from 1000;", 7},
    MessageCase{"OtherControl", WM_NOTIFY, 1001, TVN_SELCHANGED, 1001, 0, "", 0},
    MessageCase{"OtherCode", WM_NOTIFY, 1000, TVN_FIRST - 51, 1000, 0, "", 0},
    MessageCase{"NoEntry", WM_CLOSE, 0, 0, 0, 0, "", 0}
));

} // namespace
