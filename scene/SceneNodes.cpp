// The keyframer's nodes, from the values of a node's chunks: its header, pivot, id and the key
// of each track that stands at frame 0.
#include "scene/SceneBuilder.h"
#include "scene/SceneMath.h"

#include <algorithm>

void CSceneBuilder::NodeValue(const SceneValue& value)
{
    SceneNode& node = *Node();
    switch (value.kind) {
    case SceneValue::NODE_HEADER:
        node.name.Set(value.name, value.nameLength, value.nameEnded);
        node.parentId = static_cast<int>(value.whole[0]);
        break;
    case SceneValue::INSTANCE_NAME:
        node.instance.Set(value.name, value.nameLength, value.nameEnded);
        break;
    case SceneValue::PIVOT:
        std::copy(value.f, value.f + 3, node.pivot);
        break;
    case SceneValue::NODE_ID:
        node.id = static_cast<int>(value.whole[0]);
        break;
    case SceneValue::TRACK: {
        m_track = value.chunk;
        m_trackKey = false;
        SceneTrack* track = value.chunk == 0xB020   ? &node.positionTrack
                            : value.chunk == 0xB021 ? &node.rotationTrack
                            : value.chunk == 0xB022 ? &node.scaleTrack
                                                    : nullptr;
        if (track) {
            track->present = true;
            track->keys = static_cast<uint32_t>(std::clamp<int64_t>(value.whole[0], 0, UINT32_MAX));
        }
        break;
    }
    case SceneValue::KEY: {
        if (value.chunk != m_track)
            break;
        // Frame 0's value: the key at frame 0, else the latest before it, else the earliest after
        // it, whatever the order the keys are stored in.
        const long frame = static_cast<long>(value.whole[0]);
        const bool take = !m_trackKey || (frame <= 0 ? m_trackFrame > 0 || frame >= m_trackFrame
                                                     : m_trackFrame > 0 && frame < m_trackFrame);
        if (value.chunk == 0xB021) {
            // Each rotation key turns from the one before: the first one up to frame 0 in turn.
            float q[4];
            QuaternionOfAxisAngle(value.f[1], value.f[2], value.f[3], value.f[0], q);
            if (!m_trackKey) {
                std::copy(q, q + 4, node.rotation);
                node.rotationAngle = value.f[0];
                std::copy(value.f + 1, value.f + 4, node.rotationAxis);
            } else if (take) {
                float composed[4];
                QuaternionTimes(q, node.rotation, composed);
                std::copy(composed, composed + 4, node.rotation);
                node.rotationAngle = value.f[0];
                std::copy(value.f + 1, value.f + 4, node.rotationAxis);
            }
        } else if (take && value.whole[1] == 3) {
            if (value.chunk == 0xB020)
                std::copy(value.f, value.f + 3, node.position);
            else if (value.chunk == 0xB022)
                std::copy(value.f, value.f + 3, node.scale);
        }
        if (take) {
            m_trackFrame = frame;
            m_trackKey = true;
        }
        break;
    }
    default:
        break;
    }
}

