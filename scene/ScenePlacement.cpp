// The nodes at frame 0: each one's object by its name, its parent by its node id, and its world
// matrix through the chain of its parents, as a reader places a mesh.
#include "scene/SceneBuilder.h"
#include "scene/SceneMath.h"

#include <unordered_map>

namespace {

bool KindFits(unsigned node, SceneObject::Kind kind)
{
    switch (node) {
    case 0xB002:
        return kind == SceneObject::MESH || kind == SceneObject::EMPTY;
    case 0xB003:
    case 0xB004:
        return kind == SceneObject::CAMERA;
    case 0xB005:
    case 0xB006:
    case 0xB007:
        return kind == SceneObject::LIGHT;
    default:
        return false;
    }
}

} // namespace

void PlaceNodes(Scene& scene)
{
    std::vector<SceneNode>& nodes = scene.nodes;
    // A node without its own id takes its place among the nodes, as readers number them.
    std::unordered_map<int, int> byId;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].id < 0)
            nodes[i].id = static_cast<int>(i);
        byId.emplace(nodes[i].id, static_cast<int>(i));
    }
    std::unordered_map<std::string, int> objects;
    for (size_t i = 0; i < scene.objects.size(); ++i)
        objects.emplace(scene.objects[i].name.text, static_cast<int>(i));
    for (SceneNode& node : nodes) {
        if (node.parentId >= 0) {
            const auto parent = byId.find(node.parentId);
            if (parent != byId.end() && &nodes[static_cast<size_t>(parent->second)] != &node)
                node.parent = parent->second;
            else
                node.parentMissing = true;
        }
        const auto object = objects.find(node.name.text);
        if (object != objects.end() && KindFits(node.kind, scene.objects[static_cast<size_t>(object->second)].kind))
            node.object = object->second;
    }
    // World matrices, parents first: a node's chain is followed up to a parent already placed,
    // and a chain that comes back to itself is cut where it does.
    std::vector<int> state(nodes.size(), 0);  // 0 not placed, 1 being placed, 2 placed
    std::vector<int> chain;
    for (size_t start = 0; start < nodes.size(); ++start) {
        chain.clear();
        for (int at = static_cast<int>(start); at >= 0 && state[static_cast<size_t>(at)] == 0;
             at = nodes[static_cast<size_t>(at)].parent) {
            state[static_cast<size_t>(at)] = 1;
            chain.push_back(at);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            SceneNode& node = nodes[static_cast<size_t>(*it)];
            const SceneMatrix local = NodeMatrix(node.position, node.rotation, node.scale);
            const bool placedParent = node.parent >= 0 && state[static_cast<size_t>(node.parent)] == 2;
            if (node.parent >= 0 && !placedParent)
                node.parent = -1;  // the chain comes back here: cut
            node.world = placedParent ? nodes[static_cast<size_t>(node.parent)].world.Times(local) : local;
            state[static_cast<size_t>(*it)] = 2;
        }
    }
    for (SceneNode& node : nodes) {
        if (node.object < 0 || node.kind != 0xB002)
            continue;
        const SceneObject& object = scene.objects[static_cast<size_t>(node.object)];
        if (object.kind != SceneObject::MESH || !object.mesh.hasMatrix)
            continue;
        const SceneMatrix placed = node.world.Times(Translation(-node.pivot[0], -node.pivot[1], -node.pivot[2]));
        node.agreesWithMesh = placed.Near(object.mesh.matrix, 1e-3f) ? 1 : 0;
    }
}
