// CCmdTarget: the root of everything that has a message map.
#pragma once

#include "platform/gui/MessageMap.h"

// Filled by OnCmdMsg when asked only whether a command has a handler.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the handler of command nID (notification nCode, CN_COMMAND for a plain command) from
    // this class's message map or its bases'. With pHandlerInfo it only says whether there is
    // one, and fills in who would handle it. pExtra is unused; the parameter keeps the shape.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry for the message, code and id, in this class's table or its bases'.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};
