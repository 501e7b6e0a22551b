// The leaf-size rule: a leaf whose body is not what its payload's layout makes of it. A body
// longer than its fields and elements (a version of 8 bytes, a vertex list one byte past its
// vertices) is skipped by readers, which read by the length; where that length is the wrong one
// (the walk breaks at its end) they misread all that follows, and it is an error. A name whose 0
// the body does not hold (a map file's, an instance's) is read on past the body by readers: an
// error, which the repair mends by ending the name in the body's last byte where the name is the
// last field, or by dropping the chunk (a morph key's object).
// A file longer than its root by exactly its CR LF pairs went through a text-mode transfer,
// which the rule names once the walk is through.
//
// Bodies too short for their fixed fields are short-body's (a keyframer header whose name lost
// its 0 and the length after it among them); arrays whose elements do not fit,
// and the names the walk itself reads (an object's, a material's, a node's), the structure's;
// a material group's count against its length, group-count's; a track's key count past its
// body, key-count's.
#pragma once

#include "check/Finding.h"
#include "platform/core/WinTypes.h"
#include "reader/ChunkSink.h"

#include <string>
#include <utility>

class CBodyReader;
struct PayloadLayout;

class CLeafSizeRule {
public:
    // A finding made: to the check sink's findings, as its own are.
    explicit CLeafSizeRule(class CCheckSink& checks) : m_checks(checks) {}

    // The input's path, for the line ends of a file longer than its root (empty: none are
    // counted); opened again only for such a file.
    void SetInputPath(std::string path) { m_path = std::move(path); }

    // A leaf's body, before anything of it is read; parent: the id of the chunk it stands in.
    void OnBody(const ChunkFacts& chunk, const PayloadLayout& layout, CBodyReader& body, WORD parent);
    // The next line after the leaf: a finding waiting for it is given, an error where the walk
    // breaks at the leaf's end, dropped where the file's end cuts the leaf.
    void OnLine(const DiagnosticFacts* facts = nullptr)
    {
        if (m_waiting)
            Decide(facts);
    }
    void OnTrailing(LONGLONG trailing) { m_trailing = trailing; }
    void OnEnd(LONGLONG size);

private:
    void Decide(const DiagnosticFacts* facts);

    CCheckSink& m_checks;
    std::string m_path;
    bool m_waiting = false;
    Finding m_finding;
    LONGLONG m_end = 0;  // the waiting leaf's end
    LONGLONG m_trailing = 0;
};
