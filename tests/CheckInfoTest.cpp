// The info object of kivrel-check's JSON summary: what a file holds, from the scene the check
// builds in its walk.
#include "check/SceneInfo.h"
#include "reader/ChunkReader.h"
#include "scene/SceneBuilder.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "tests/support/ScratchFolder.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace fixture;

namespace {

const std::string kScene = std::string(KIVREL_SOURCE_DIR) + "/samples/scene.3ds";
const std::string kCheckProgram = KIVREL_CHECK_PATH;
const std::string kDumpProgram = KIVREL_DUMP_PATH;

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

// kivrel-check --json gives each file's info in its summary, as the scene of kivrel-dump --scene
// has it: the same counts, scale, extents and maps, on the samples and the real models (which
// the scene is held against assimp and lib3ds on, in ScenePeers).
TEST(CheckInfo, CommandSaysWhatTheDumpsSceneSays)
{
    std::vector<std::string> files;
    for (const char* name : {"box.3ds", "scene.3ds", "damaged.3ds"})
        files.push_back(std::string(KIVREL_SOURCE_DIR) + "/samples/" + name);
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/assimp/models/3DS", none)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".3ds")
            files.push_back(entry.path().string());
    }
    for (const std::string& file : files) {
        const RunResult check = RunProgram({kCheckProgram, "--json", file});
        ASSERT_NE(check.status, 2) << file << ": " << check.err;
        const std::string last = check.out.substr(check.out.rfind('\n', check.out.size() - 2) + 1);
        const nlohmann::json info = nlohmann::json::parse(last).at("info");
        const RunResult dump = RunProgram({kDumpProgram, "--scene", "--json", file});
        const nlohmann::json scene = nlohmann::json::parse(dump.out);
        const nlohmann::json& summary = scene.at("scene");
        for (const char* count : {"objects", "meshes", "faces", "vertices", "materials", "lights", "cameras", "nodes"})
            EXPECT_EQ(info["counts"][count], summary["counts"][count]) << file << ": " << count;
        EXPECT_EQ(info.value("master_scale", nlohmann::json()), summary["master_scale"]) << file;
        EXPECT_EQ(info.value("world_extents", nlohmann::json()), summary["world_extents"]) << file;
        std::vector<std::string> found, said;
        for (const nlohmann::json& material : scene["materials"])
            for (const nlohmann::json& map : material["maps"])
                found.push_back(map["file_name"].get<std::string>() + " " + map["found"]["how"].get<std::string>());
        for (const nlohmann::json& map : info["maps"])
            said.push_back(map["file"].get<std::string>() + " " + map["found"].get<std::string>());
        EXPECT_EQ(said, found) << file;
    }
}

} // namespace
