// The few pieces of geometry the scene needs: quaternions of a rotation key, and a node's
// matrix from its position, rotation and scale. A quaternion is (x, y, z, w).
#pragma once

#include "scene/Scene.h"

// The rotation of a key: angle in radians about the axis, turned the way the format's readers
// turn it (lib3ds and assimp alike take the angle with its sign reversed). An axis of no length
// gives no rotation.
void QuaternionOfAxisAngle(float x, float y, float z, float angle, float q[4]);
// a after b: b's rotation, then a's.
void QuaternionTimes(const float a[4], const float b[4], float out[4]);
// Translation, then rotation, then scale, as a node's local matrix: T * R * S.
SceneMatrix NodeMatrix(const float position[3], const float rotation[4], const float scale[3]);
SceneMatrix Translation(float x, float y, float z);
