// The rules over what readers build of the file: whether it holds a mesh with faces at all, and
// each mesh's faces. They read the scene the walk builds beside the checks.
#include "check/CheckSink.h"

#include "check/CheckText.h"
#include "reader/ChunkVocabulary.h"
#include "scene/Scene.h"
#include "scene/SceneBuilder.h"
#include "text/Escape.h"

std::span<const float> CCheckSink::MeshPoints() const
{
    return m_sceneBuilder ? m_sceneBuilder->MeshPoints() : std::span<const float>();
}

// A mesh that readers load with no face: lib3ds gives it as it is; assimp refuses a file whose
// every mesh is such ("No faces loaded. The mesh is empty").
void CCheckSink::CheckMeshFaces(const Mesh& mesh)
{
    if (m_fixesOnly || mesh.faces > 0)
        return;
    const std::string name = Quote(m_object);
    const std::string vertices = mesh.vertices < 0 ? std::string("no vertex list")
                                                   : Format("%lld %s", static_cast<long long>(mesh.vertices),
                                                            mesh.vertices == 1 ? "vertex" : "vertices");
    Report(CHECK_MESH_WITHOUT_FACES, mesh.offset, ChunkId::OBJ_TRIMESH, mesh.offset,
           mesh.faces < 0 ? Format("mesh %s has %s and no face list", name.c_str(), vertices.c_str())
                          : Format("mesh %s has %s and a face list of no faces", name.c_str(), vertices.c_str()),
           Finding::OBJECT, m_object);
}

// A file in which readers find nothing to show, and the first of the reasons from the top: no
// editor chunk, no object in it, no object that is a mesh, no mesh with a face.
void CCheckSink::CheckScene()
{
    if (!m_scene || !m_root)
        return;
    const Scene& scene = *m_scene;
    // A mesh's faces without its vertices are faces-without-vertices' finding.
    size_t meshes = 0, withFaces = 0;
    for (const SceneObject& object : scene.objects) {
        if (object.kind != SceneObject::MESH)
            continue;
        ++meshes;
        withFaces += object.mesh.faces > 0;
    }
    if (withFaces > 0)
        return;
    const char* head = "the file holds no mesh with faces that a reader will load";
    const LONGLONG editor = scene.editorOffset;
    if (editor < 0) {
        Report(CHECK_EMPTY_SCENE, m_rootOffset, m_rootId, m_rootOffset,
               Format("%s: it has no editor chunk ([%x] %s), where objects are", head, ChunkId::EDIT3DS,
                      GetReportName(ChunkId::EDIT3DS)));
        return;
    }
    std::string reason;
    if (scene.objects.empty())
        reason = "its editor holds no object";
    else if (meshes == 0)
        reason = scene.objects.size() == 1 ? std::string("its one object is no mesh")
                                           : Format("none of its %zu objects is a mesh", scene.objects.size());
    else
        reason = meshes == 1 ? "its one mesh has no face" : Format("none of its %zu meshes has a face", meshes);
    Report(CHECK_EMPTY_SCENE, editor, ChunkId::EDIT3DS, editor, Format("%s: %s", head, reason.c_str()));
}
