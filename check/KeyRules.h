// The rules over the keyframer: a track's keys against its count, their frames against each other
// and against the segment the keyframer plays, which tracks a mesh node has, and whether a node
// has its header whole. The check's sink hands it each track's count and keys as the decoder
// reads them and each node as it closes; it keeps a few numbers per open track and, where the
// segment comes after the tracks, the frame range of each track until the file ends.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct ChunkFacts;
class CBodyReader;

class CCheckSink;

// A node-header finding's bound: the bytes after the name of a header short of its fields, or
// one of these.
constexpr int64_t NODE_HEADER_NONE = -1;
constexpr int64_t NODE_HEADER_NOT_WHOLE = -2;

class CKeyRules {
public:
    explicit CKeyRules(CCheckSink& checks) : m_checks(checks) {}

    // Whether an id is a track, whose keys these rules read.
    static bool IsTrack(WORD id);

    // A track's payload: its chunk, its count of keys, each key between BeginKey and EndKey (a
    // key the body cuts is faulty), its end. inNode: it stands straight in a keyframer node.
    void BeginTrack(WORD id, LONGLONG offset, bool inNode);
    void KeyCount(int64_t count, LONGLONG end);
    void BeginKey();
    void KeyFrame(int64_t frame, LONGLONG at);
    void KeyFault() { m_keyFaulty = true; }
    void EndKey(LONGLONG end);
    void EndTrack();
    bool InTrack() const { return m_track.id != 0; }
    bool InKey() const { return m_inKey; }

    // The keyframer's segment: the first and last frame it plays.
    void Segment(int64_t first, int64_t last);

    // A keyframer node opens; it closes with what it was found to hold.
    void OpenNode();
    void CloseNode(WORD kind, LONGLONG offset, const std::string& name, bool named, bool header,
                   LONGLONG headerOffset, int64_t shortFields);
    // The file's end: tracks judged against a segment that came after them.
    void End();
    // The cameras and lights without a node of their kind, by the names of the nodes there are.
    void MissingNodes(const std::unordered_set<std::string>& cameraNodes,
                      const std::unordered_set<std::string>& lightNodes);
    // A track whose count, as the body stands, is 0.
    static bool CountsNoKey(const ChunkFacts& chunk, const CBodyReader& body);
    // Where the values of a camera (its position and target) or a light (its position) end, that
    // a node for it is built from; -1 where its body is too short for them.
    static LONGLONG EmitterValuesEnd(const ChunkFacts& chunk);
    // An object's name from its body, up to the bytes the checks keep of a name, in the pass for
    // the fixes, to which the walk hands no stored names: kept here alone, so that no message of
    // that pass quotes it.
    void ReadObjectName(const ChunkFacts& chunk, CBodyReader& body);
    // The open object's name, as the sink keeps it or, in the pass for the fixes, as read here.
    const std::string& ObjectName(const std::string& kept) const;

private:
    struct Track {
        WORD id = 0;
        LONGLONG offset = 0;
        bool inNode = false;
        int64_t count = -1;
        int64_t whole = 0;       // keys read whole
        LONGLONG wholeEnd = 0;   // where the last whole key ends
        // The frames: the last key's, the first key out of order and how many are.
        int64_t lastFrame = 0;
        int64_t keys = 0;
        int64_t disorder = 0;
        int64_t disorderKey = 0, disorderFrame = 0, disorderAfter = 0;
        LONGLONG disorderAt = 0;
        // The frames' extremes, and the first key outside the segment where it is known.
        int64_t minFrame = 0, maxFrame = 0, minKey = 0, maxKey = 0;
        LONGLONG minAt = 0, maxAt = 0;
        int64_t outside = 0, outsideKey = 0, outsideFrame = 0;
        LONGLONG outsideAt = 0;
        size_t node = SIZE_MAX;  // the named node it stands in (its index in the sink's nodes), or none
    };
    std::string Where(const Track& track) const;
    const std::string& NodeName(const Track& track) const;
    void JudgeRange(const Track& track, int64_t count, int64_t key, int64_t frame, LONGLONG at);

    CCheckSink& m_checks;
    Track m_track;
    bool m_inKey = false;
    bool m_keyFaulty = false;
    int64_t m_keyFrame = 0;
    LONGLONG m_keyFrameAt = 0;
    bool m_keyFramed = false;
    bool m_segment = false;
    int64_t m_first = 0, m_last = 0;
    // Tracks that came before the segment: judged at the end. Writers write the segment before
    // the nodes; a file that holds more tracks before it has the rest unjudged.
    static constexpr size_t EARLY_HELD = 1 << 16;
    std::vector<Track> m_early;
    std::string m_objectName;
    // The tracks straight in the open node, by kind.
    bool m_position = false, m_rotation = false, m_scale = false;
};
