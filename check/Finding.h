// One finding of a rule: which rule, where (the offset of the fault and the chunk it lies in), what
// it concerns (an object or a material by name), a message with the numbers, and whether its
// rule's fix applies here, with the number the fix goes by.
#pragma once

#include "check/Checks.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <string>

struct Finding {
    static constexpr LONGLONG NO_OFFSET = -1;
    enum Subject { NONE, OBJECT, MATERIAL };

    const CheckInfo* check = nullptr;
    // The rule's severity, or what this finding is of a rule whose findings differ (leaf-size;
    // zero-area, an error for a mesh none of whose faces has area).
    Severity severity = SEVERITY_ERROR;
    LONGLONG offset = NO_OFFSET;  // where the fault lies
    // The chunk the fault lies in; chunkOffset is NO_OFFSET where there is none.
    WORD chunkId = 0;
    LONGLONG chunkOffset = NO_OFFSET;
    Subject subject = NONE;
    std::string name;     // the object's or material's name, as the file stores it (ANSI)
    std::string message;  // UTF-8, names shown as a terminal shows them
    // Whether the repair applies the rule's fix to this finding (a float of a matrix, say, has
    // none), and by what: for face-vertex, the vertices its mesh holds.
    bool fixed = false;
    int64_t bound = 0;
};

// Where findings go, one at a time, as the checks make them.
class CFindingSink {
public:
    virtual ~CFindingSink() = default;
    virtual void AddFinding(const Finding& finding) = 0;
};
