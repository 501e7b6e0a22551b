// The info object of kivrel-check's JSON summary: what a file holds, from the scene the check
// builds in its walk.
#include "check/SceneInfo.h"
#include "reader/ChunkReader.h"
#include "scene/SceneBuilder.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/ScratchFolder.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

using namespace fixture;

namespace {

const std::string kScene = std::string(KIVREL_SOURCE_DIR) + "/samples/scene.3ds";

nlohmann::json Info(const std::string& path)
{
    Scene scene;
    scene.file = path;
    CSceneBuilder builder(scene, FolderOf(path), {});
    CChunkReader().Load(path.c_str(), builder);
    std::string text;
    CJsonWriter json(text, CJsonWriter::COMPACT);
    json.BeginObject();
    WriteSceneInfo(json, scene);
    json.EndObject();
    return nlohmann::json::parse(text)["info"];
}

// The scene sample: a box, a light, a camera, one material whose texture is not beside it, and a
// keyframer with the box's node alone and no header.
TEST(CheckInfo, WhatTheSampleHolds)
{
    const nlohmann::json info = Info(kScene);
    EXPECT_EQ(info["counts"], nlohmann::json::parse(R"({"objects":3,"meshes":1,"faces":12,"vertices":8,"materials":1,)"
                                                    R"("lights":1,"cameras":1,"nodes":1})"));
    EXPECT_EQ(info["master_scale"], 1);
    EXPECT_EQ(info["world_extents"], nlohmann::json::parse(R"({"min":[-1,-1,-1],"max":[1,1,1]})"));
    EXPECT_EQ(info["writer"], nlohmann::json::parse(R"({"file_version":3,"mesh_version":3})"));
    EXPECT_EQ(info["maps"], nlohmann::json::parse(R"([{"material":"Brick","kind":"texture","file":"brick.png",)"
                                                  R"("found":"not_found","why":"not beside the file"}])"));
}

// Where a map's file lies, as the scene's search finds it: here in another letter case.
TEST(CheckInfo, MapFoundInAnotherCase)
{
    ScratchFolder folder;
    const std::string copy = folder.Path("scene.3ds");
    std::filesystem::copy_file(kScene, copy);
    WriteFile(folder.Path("BRICK.PNG"), "not an image");
    const nlohmann::json maps = Info(copy)["maps"];
    ASSERT_EQ(maps.size(), 1u) << maps;
    EXPECT_EQ(maps[0]["found"], "letter_case");
    EXPECT_EQ(maps[0]["path"], folder.Path("BRICK.PNG"));
    EXPECT_EQ(maps[0]["in_texture_path"], false);
    EXPECT_FALSE(maps[0].contains("why"));
}

// A file that says nothing has nothing said of it: no scale, no extents, no writer, counts of 0.
TEST(CheckInfo, WhatAnEmptyFileHolds)
{
    ScratchFolder folder;
    const std::string path = folder.Path("empty.3ds");
    WriteFile(path, Chunk(0x4D4D, Chunk(0x3D3D, Bytes())));
    const nlohmann::json info = Info(path);
    EXPECT_EQ(info, nlohmann::json::parse(R"({"counts":{"objects":0,"meshes":0,"faces":0,"vertices":0,"materials":0,)"
                                          R"("lights":0,"cameras":0,"nodes":0},"maps":[]})"));
}

} // namespace
