// What the rules over what readers build of the file read of the scene the walk builds beside
// the checks.
#include "check/CheckSink.h"

#include "scene/SceneBuilder.h"

std::span<const float> CCheckSink::MeshPoints() const
{
    return m_sceneBuilder ? m_sceneBuilder->MeshPoints() : std::span<const float>();
}
