// kivrel-dump --scene: the scene a file makes (scene/Scene.h), printed once the walk is done:
// text for a person, a block per object, material and node; JSON, one object per file; or JSON
// Lines, one line per object, material, node and problem after a line for the scene itself
// (dist/kivrel-scene.schema.json describes both).
#pragma once

#include "text/OutputBuffer.h"
#include "scene/Scene.h"

void PrintSceneText(COutputBuffer& out, const Scene& scene);

enum SceneJsonForm { SCENE_JSON_OBJECT, SCENE_JSON_LINES };
void PrintSceneJson(COutputBuffer& out, const Scene& scene, SceneJsonForm form);
