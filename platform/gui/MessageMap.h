// Message maps: each class that handles messages has a table of message, notification code,
// control id and handler, and a link to its base class's table. Dispatch walks a class's table,
// then its bases', and calls the first entry that matches.
//
//     BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//         ON_WM_SIZE()
//         ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnSelchangedTree)
//     END_MESSAGE_MAP()
//
// A handler is reached through a small function made for it from its member pointer, so that
// its signature is checked where the entry is written.
#pragma once

#include "platform/gui/AfxRes.h"
#include "platform/gui/WinUser.h"

class CCmdTarget;

typedef void (*AFX_PMSG)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_xxx
    UINT nCode;     // the notification code for WM_NOTIFY, CN_COMMAND for WM_COMMAND, else 0
    UINT nID;       // the control or command id (first of a range); 0 for plain messages
    UINT nLastID;   // the last id of the range
    AFX_PMSG pfn;   // nullptr ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx {

template <class> struct MemberOf;
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...)> {
    using type = C;
};

template <auto pmf> typename MemberOf<decltype(pmf)>::type* Target(CCmdTarget* target)
{
    return static_cast<typename MemberOf<decltype(pmf)>::type*>(target);
}

// void OnXxx()
template <auto pmf> void DispatchVoid(CCmdTarget* target, WPARAM, LPARAM, LRESULT*)
{
    (Target<pmf>(target)->*pmf)();
}

// void OnSize(UINT nType, int cx, int cy)
template <auto pmf> void DispatchSize(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT*)
{
    (Target<pmf>(target)->*pmf)(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)),
                                HIWORD(static_cast<UINT_PTR>(lParam)));
}

// void OnXxx(NMHDR* pNMHDR, LRESULT* pResult)
template <auto pmf> void DispatchNotify(CCmdTarget* target, WPARAM, LPARAM lParam, LRESULT* pResult)
{
    (Target<pmf>(target)->*pmf)(reinterpret_cast<NMHDR*>(lParam), pResult);
}

} // namespace afx

#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* GetThisMessageMap();    \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                 \
    {                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                               \
        using TheBaseClass = baseClass;                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                             \
            {0, 0, 0, 0, nullptr}                                                     \
        };                                                                            \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
        return &messageMap;                                                           \
    }

#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afx::DispatchVoid<&ThisClass::OnPaint>},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &afx::DispatchSize<&ThisClass::OnSize>},
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), &afx::DispatchVoid<&ThisClass::memberFxn>},
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                            \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
     &afx::DispatchNotify<&ThisClass::memberFxn>},
