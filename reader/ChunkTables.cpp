#include "reader/ChunkTables.h"

const ChunkName g_chunkNames[] = {
    {0xB001, "INFO_BLOCK"},
    {0xB002, "INFO_BLOCK"},
    {0xB003, "INFO_BLOCK"},
    {0xB004, "INFO_BLOCK"},
    {0xB005, "INFO_BLOCK"},
    {0xB006, "INFO_BLOCK"},
    {0xB007, "INFO_BLOCK"},
    {0x0002, "VERSION"},
    {0x0010, "COLOR_FLOAT"},
    {0x0011, "COLOR_24"},
    {0x0013, "COLOR_LIN_F"},
    {0x0030, "INT_PERCENTAGE"},
    {0x0031, "FLOAT_PERCENTAGE"},
    {0x0100, "MASTER_SCALE"},
    {0x1200, "COLOR_BACKGROUND"},
    {0x3D3E, "MESH_VERSION"},
    {0x4D4D, "MAIN3DS"},
    {0x3D3D, "EDIT3DS"},
    {0x4000, "EDIT_OBJECT"},
    {0x4100, "OBJ_TRIMESH"},
    {0x4110, "TRI_VERTEXLIST"},
    {0x4111, "TRI_VERTEXOPTIONS"},
    {0x4140, "TRI_MAPPINGCOORS"},
    {0x4170, "TRI_MAPPINGSTANDARD"},
    {0x4120, "TRI_FACELIST"},
    {0x4150, "TRI_SMOOTH"},
    {0x4130, "TRI_MATERIAL"},
    {0x4160, "TRI_LOCAL"},
    {0x4165, "TRI_VISIBLE"},
    {0x4600, "LIGHT"},
    {0x4610, "SPOTLIGHT"},
    {0x4700, "CAMERA"},
    {0xA000, "MAT_NAME"},
    {0xA010, "COLOR_AMBIENT"},
    {0xA020, "COLOR_DIFFUSE"},
    {0xA030, "COLOR_SPECULAR"},
    {0xA040, "MAT_SHININESS"},
    {0xA041, "MAT_SHIN2PCT"},
    {0xA050, "MAT_TRANSPARENCY"},
    {0xA052, "MAT_XPFALL"},
    {0xA053, "MAT_REFBLUR"},
    {0xA084, "MAT_SELF_ILLUM"},
    {0xA087, "MAT_WIRESIZE"},
    {0xA08A, "MAT_XPFALLIN"},
    {0xA100, "MAT_SHADING"},
    {0xA200, "MAP_TEXTURE"},
    {0xA230, "MAP_BUMP"},
    {0xA220, "MAP_REFLECTION"},
    {0xA300, "MAP_FILENAME"},
    {0xA351, "MAP_PARAMETERS"},
    {0xAFFF, "MAT_BLOCK"},
    {0xB000, "KEY_FRAMER"},
    {0xB008, "KEY_FRAMES"},
    {0xB010, "OBJ_PARAM"},
    {0xB013, "OBJ_PIVOT"},
    {0xB030, "HIERARCHY_POSITION"},
    {0, nullptr},
};

const WORD g_containerChunks[] = {
    0xB001, 0xB002, 0xB003, 0xB004, 0xB005, 0xB006, 0xB007, 0xAFFF,
    0xA200, 0x3D3D, 0xB000, 0x4600, 0x4000, 0x4120, 0x4100, 0xA010,
    0xA020, 0xA030, 0xA084, 0xA053, 0xA040, 0xA041, 0xA050, 0xA052,
    0,
};

const WORD g_namedChunks[] = {0x4000, 0x4130, 0xA000, 0xB010, 0};

const WORD g_nodeChunks[] = {0xB001, 0xB002, 0xB003, 0xB004, 0xB005, 0xB006, 0xB007, 0};

const ChunkPayloadKind g_payloadChunks[] = {
    {0x0002, PAYLOAD_VERSION, nullptr, 4, nullptr, nullptr},
    {0x3D3E, PAYLOAD_VERSION, nullptr, 4, nullptr, nullptr},
    {0x4110, PAYLOAD_ARRAY, "vertex", 12, "vertex", "vertices"},
    {0x4120, PAYLOAD_ARRAY, "facelist", 8, "face", "faces"},
    {0x4140, PAYLOAD_ARRAY, "mapcoors", 8, "mapping coordinate", "mapping coordinates"},
    // A light's body opens with its position, three 4-byte floats, before its sub-chunks.
    {0x4600, PAYLOAD_POSITION, nullptr, 12, nullptr, nullptr},
    {0, PAYLOAD_NONE, nullptr, 0, nullptr, nullptr},
};

const ChunkMinimumBody g_minimumBodies[] = {
    {0x0010, 12, true},  // COLOR_FLOAT: three 4-byte floats
    {0x0011, 3, true},   // COLOR_24: three bytes
    {0x0012, 3, true},   // its gamma-corrected twin
    {0x0013, 12, true},  // COLOR_LIN_F
    {0x0030, 2, true},   // INT_PERCENTAGE: a 2-byte integer
    {0x0031, 4, true},   // FLOAT_PERCENTAGE: a float
    {0x0100, 4, false},  // MASTER_SCALE: a float
    {0x4160, 48, false},  // TRI_LOCAL: a 4 by 3 matrix of floats
    {0x4610, 20, false},  // SPOTLIGHT: its target, hotspot and falloff
    {0x4700, 32, false},  // CAMERA: its position, target, bank and lens
    {0xA100, 2, false},   // MAT_SHADING
    {0xB008, 8, false},   // KEY_FRAMES: the first and last frame
    {0xB00A, 7, false},   // the keyframer's header: revision, a name of at least its 0, the length
    {0xB010, 7, false},   // OBJ_PARAM: a name of at least its 0, two flag words, the parent
    {0xB013, 12, false},  // OBJ_PIVOT: a point
    {0xB020, 14, false},  // a track: its flags, 8 bytes, its key count
    {0xB021, 14, false},
    {0xB022, 14, false},
    {0xB023, 14, false},
    {0xB024, 14, false},
    {0xB025, 14, false},
    {0xB026, 14, false},
    {0xB027, 14, false},
    {0xB028, 14, false},
    {0xB029, 14, false},
    {0xB030, 2, false},   // HIERARCHY_POSITION: the node's number
    {0, 0, false},
};

const WORD g_valueBlockChunks[] = {0xA010, 0xA020, 0xA030, 0xA040, 0xA041, 0xA050, 0xA052, 0xA053, 0xA084, 0};
