// What a file holds, for the info object of kivrel-check's JSON summary, from the scene the check
// built in its walk (scene/Scene.h): the counts a viewer would show, the master scale, the world's
// extents, what the file says of its writer, and each map with where its file was found. It lets
// a report pasted into a tracker say what the asset is, beside what is wrong with it.
#pragma once

class CJsonWriter;
struct Scene;

// Writes "info": {...} as the next key of the object open in json.
void WriteSceneInfo(CJsonWriter& json, const Scene& scene);
