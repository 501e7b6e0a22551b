// The rule book: a row per rule with its stable id, its severity, what it guards against in a few
// words and, where a mend is safe, what its fix does. kivrel-check prints the findings; kivrel-repair
// applies the fixes of the same findings, each said with its rule's id, so that the two never
// disagree about a file. The rule knows no mend's bytes: the repair applies what the fix says.
// The ids are what users name in --ignore and what findings carry; they never change meaning.
#pragma once

#include "platform/core/WinTypes.h"

#include <string_view>

// How much a finding matters to a reader of the file, as validators grade them: an error makes a
// reader crash, refuse the file or lose data; a warning makes it show the file wrongly; an info
// says what the file does that a reader may not expect; a hint, what would make it better. A run
// may grade a rule otherwise (--severity); only errors, and with --strict warnings, fail it.
enum Severity { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_INFO, SEVERITY_HINT, SEVERITY_COUNT };

enum CheckId {
    CHECK_STRUCTURE,
    CHECK_SHORT_BODY,
    CHECK_FACE_VERTEX,
    CHECK_GROUP_FACE,
    CHECK_GROUP_COUNT,
    CHECK_FACES_WITHOUT_VERTICES,
    CHECK_SMOOTHING_COUNT,
    CHECK_EMPTY_VALUE,
    CHECK_NODE_MISSING,
    CHECK_NODE_CYCLE,
    CHECK_CAMERA_RANGE,
    CHECK_NON_FINITE,
    CHECK_LONG_NAME,
    CHECK_MATERIAL_MISSING,
    CHECK_MAP_MISSING,
    CHECK_MAP_CASE,
    CHECK_DUPLICATE_NAME,
    CHECK_NODE_OBJECT,
    CHECK_NODE_PARENT,
    CHECK_MAPPING_COUNT,
    CHECK_DEGENERATE_FACE,
    CHECK_MIRRORED,
    CHECK_UNKNOWN_CONTAINER,
    CHECK_LEAF_SIZE,
    // The keyframer's tracks and nodes.
    CHECK_KEY_COUNT,
    CHECK_KEY_ORDER,
    CHECK_KEY_RANGE,
    CHECK_TRACK_MISSING,
    CHECK_NODE_HEADER,
    // What readers build of the file: its meshes and their faces.
    CHECK_ZERO_AREA,
    CHECK_EMPTY_SCENE,
    CHECK_MESH_WITHOUT_FACES,
    CHECK_COUNT,
};

struct CheckInfo {
    CheckId check;
    LPCTSTR id;
    Severity severity;
    LPCTSTR summary;
    LPCTSTR fix;  // what the repair does to a finding of it, nullptr where no mend is safe
};

// Every check, in the order of CheckId.
extern const CheckInfo g_checks[CHECK_COUNT];

// The check of an id as users write it ("face-vertex"), or nullptr.
const CheckInfo* FindCheck(std::string_view id);

// The severities' names, as findings and options give them.
inline constexpr LPCTSTR g_severityNames[SEVERITY_COUNT] = {"error", "warning", "info", "hint"};

inline LPCTSTR SeverityName(Severity severity)
{
    return g_severityNames[severity];
}

// The severity of a name ("warning"); false for a name that is none.
bool FindSeverity(std::string_view name, Severity& severity);
