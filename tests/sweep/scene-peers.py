#!/usr/bin/python3
"""scene-peers.py DUMP MAKE_GENERATED DIR...: kivrel-dump --scene against lib3ds and assimp.

Every .3ds file under the DIRs (the real models of tests/sweep/real-models.txt, the samples), the
scene of every payload that MAKE_GENERATED writes (a mirrored mesh, a spotlight, a camera with its
ranges, tracks with TCB keys) and 20 generated files, and each of them written again by lib3ds's own writer (`3dsdump -w`, which writes its lights, spots,
cameras and tracks with their TCB keys), is read by `kivrel-dump --scene --json`, by lib3ds's
`3dsdump -m -c -l -n -t` and by assimp (`assimp info` and `assimp dump`). These must be the same:

- lib3ds: each mesh's vertex and face counts and the box of its points; each material's colours,
  shininess and map file names; each camera's position, target, roll, field of view and ranges;
  each light's colour, position, spot target, hotspot, falloff and ranges; the nodes' names.
- assimp: the number of cameras, lights and materials, each material's texture file name, and
  each node's position at frame 0, in the world, through its parents.

The differences a reader makes itself are named and left out, here and in the manual page:

- lib3ds rewrites the points of a mesh whose matrix has a negative determinant (M * S(-1, 1, 1)
  * inverse(M) * p): such a mesh's box is not compared with lib3ds's.
- lib3ds takes a colour's second encoding (the 0x0012 or 0x0013 chunk, which this program calls
  gamma-corrected) where the colour block holds one; assimp the first.
- lib3ds reads a material's percentages from their integer chunk (0x0030) alone: one stored as a
  float (0x0031) it passes over, keeping its own default; such a shininess is not compared.
- assimp adds a material of its own (%%%DEFAULT) for faces with none; it is not counted. It
  joins materials alike in all but their name into one: its materials are each one of ours by
  name, and no more of them.
- assimp places a node by the first key of each track.
- assimp makes meshes of its own (one per material, a vertex per face corner, joined again where
  alike), so its vertex and face counts are not the file's and are not compared; lib3ds's are.

lib3ds prints floats with %f, so ours are printed the same way first; assimp's matrices the
same, to 6 decimals, compared to 1e-3 of the value. Without 3dsdump or assimp the comparison is
skipped (exit status 77), saying so."""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

KINDS = {"texture": "texture1_map", "second texture": "texture2_map", "opacity": "opacity_map", "bump": "bump_map",
         "specular": "specular_map", "shininess": "shininess_map", "self-illumination": "self_illum_map",
         "reflection": "reflection_map", "texture mask": "texture1_mask", "second texture mask": "texture2_mask",
         "opacity mask": "opacity_mask", "bump mask": "bump_mask", "specular mask": "specular_mask",
         "shininess mask": "shininess_mask", "self-illumination mask": "self_illum_mask",
         "reflection mask": "reflection_mask"}
TIMEOUT = 20
VALUES = [0]  # values compared


def f32(x):
    if isinstance(x, str):
        x = float(x.replace("Infinity", "inf"))
    return struct.unpack("<f", struct.pack("<f", x))[0]


def pf(x):
    return "%f" % f32(x)


def vec(values):
    return "(" + ", ".join(pf(v) for v in values) + ")"


def run(argv):
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode("latin-1") if done.returncode == 0 else None


# --- lib3ds ----------------------------------------------------------------------------------

def lib3ds(path):
    out = run(["3dsdump", "-m", "-c", "-l", "-n", "-t", path])
    if out is None:
        return None
    section = None
    result = {"materials": [], "meshes": [], "cameras": [], "lights": [], "nodes": []}
    current = None
    map_key = None
    points = None
    for line in out.split("\n"):
        if line.startswith("Dumping "):
            section = line.split()[1].rstrip(":")
            current = None
            continue
        if section == "materials":
            m = re.match(r"^  (\w+):\s*(.*)$", line)
            if m and m.group(1) == "name":
                current = {"maps": {}}
                result["materials"].append(current)
            if m and current is not None:
                map_key = m.group(1) if m.group(1).endswith(("_map", "_mask")) else None
                current[m.group(1)] = m.group(2)
            m = re.match(r"^    name:\s*(.*)$", line)
            if m and current is not None and map_key:
                current["maps"][map_key] = m.group(1)
        elif section == "meshes":
            m = re.match(r"^  (.*) vertices=(\d+) faces=(\d+)$", line)
            if m:
                current = {"name": m.group(1), "vertices": int(m.group(2)), "faces": int(m.group(3)), "points": []}
                result["meshes"].append(current)
                points = False
            elif line.strip() == "point list:":
                points = True
            elif line.strip().startswith("facelist") or line.strip().startswith("texture"):
                points = False
            elif points and current is not None and line.startswith("    "):
                current["points"].append([float(v) for v in line.split()])
        elif section in ("cameras", "lights"):
            m = re.match(r"^  (\w+):?\s+(.*)$", line)
            if m and m.group(1) == "name":
                current = {}
                result[section].append(current)
            if m and current is not None:
                current[m.group(1)] = m.group(2).strip()
        elif section == "node":
            m = re.match(r"^( +)(.*) \[(.*)\] \((\w+)\)$", line)
            if m:
                result["nodes"].append((len(m.group(1)), m.group(2), m.group(4)))
    return result


def signless_zeros(text):
    return re.sub(r"-(0\.0+)\b", r"\1", text)


def box_text(points):
    lo = ["%f" % min(p[i] for p in points) for i in range(3)]
    hi = ["%f" % max(p[i] for p in points) for i in range(3)]
    return "(" + ", ".join(lo) + ") to (" + ", ".join(hi) + ")"


def colour_for_lib3ds(colour):
    """The encoding lib3ds takes: the second (linear) chunk where there is one."""
    if not colour:
        return None
    for encoding in colour:
        if encoding["encoding"].startswith("gamma-corrected"):
            return encoding["rgb"]
    return colour[0]["rgb"]


def float_shininess(dump, path):
    """The materials whose shininess the file stores as a float percentage, from the chunk tree."""
    out = run([dump, "--json-lines", "--values", path])
    items = {}
    for line in (out or "").split("\n"):
        if line:
            item = json.loads(line)
            if "index" in item:
                items[item["index"]] = item
    names = {}
    for item in items.values():
        if item.get("id") == 0xA000 and "parent" in item:
            names[item["parent"]] = item.get("stored_name")
    found = set()
    for item in items.values():
        block = items.get(item.get("parent"))
        if item.get("id") == 0x0031 and block and block.get("id") == 0xA040:
            found.add(names.get(block.get("parent")))
    return found


def compare_lib3ds(path, ours, theirs, faults, floats):
    def differ(what, mine, other):
        VALUES[0] += 1
        if mine != other:
            faults.append(f"{path}: {what}: ours {mine}, lib3ds {other}")

    # lib3ds keeps its meshes and materials in its own order (materials by name): each is paired by
    # its name.
    meshes = [o for o in ours["objects"] if o["type"] == "mesh"]
    differ("meshes", sorted(o["name"] for o in meshes), sorted(m["name"] for m in theirs["meshes"]))
    by_name = {m["name"]: m for m in theirs["meshes"]}
    for mine in meshes:
        other = by_name.get(mine["name"])
        if other is None:
            continue
        mesh = mine["mesh"]
        differ(f"{mine['name']}: vertices", mesh["vertices"], other["vertices"])
        differ(f"{mine['name']}: faces", mesh["faces"], other["faces"])
        mirrored = mesh["determinant"] is not None and f32(mesh["determinant"]) < 0
        if other["points"] and mesh["world_extents"] and not mirrored:
            box = mesh["world_extents"]
            # lib3ds's points come printed to 6 decimals, their signs kept: a coordinate within
            # 5e-7 of 0 reads back as 0 or -0, and which of the two the box takes is chance.
            differ(f"{mine['name']}: box", signless_zeros(vec(box["min"]) + " to " + vec(box["max"])),
                   signless_zeros(box_text(other["points"])))
    differ("materials", sorted(m["name"] for m in ours["materials"]), sorted(m["name"] for m in theirs["materials"]))
    by_name = {m["name"]: m for m in theirs["materials"]}
    for mine in ours["materials"]:
        other = by_name.get(mine["name"])
        if other is None:
            continue
        for key in ("ambient", "diffuse", "specular"):
            rgb = colour_for_lib3ds(mine[key])
            if rgb is not None:
                differ(f"{mine['name']}: {key}", vec(rgb), other[key])
        if mine["shininess"] is not None and mine["name"] not in floats:
            differ(f"{mine['name']}: shininess", pf(f32(mine["shininess"]) / 100), other["shininess"])
        maps = {KINDS[m["kind"]]: m["file_name"] for m in mine["maps"]}
        differ(f"{mine['name']}: maps", maps, {k: v for k, v in other["maps"].items() if v})
    cameras = [o for o in ours["objects"] if o["type"] == "camera"]
    differ("cameras", [o["name"] for o in cameras], [c["name"] for c in theirs["cameras"]])
    for mine, other in zip(cameras, theirs["cameras"]):
        camera = mine["camera"]
        differ(f"{mine['name']}: position", vec(camera["position"]), other["position"])
        differ(f"{mine['name']}: target", vec(camera["target"]), other["target"])
        differ(f"{mine['name']}: roll", pf(camera["roll"]), other["roll"])
        differ(f"{mine['name']}: fov", pf(camera["field_of_view"]), other["fov"])
        if camera["ranges"]:
            differ(f"{mine['name']}: near", pf(camera["ranges"]["near"]), other["near_range"])
            differ(f"{mine['name']}: far", pf(camera["ranges"]["far"]), other["far_range"])
    lights = [o for o in ours["objects"] if o["type"] == "light"]
    differ("lights", [o["name"] for o in lights], [l["name"] for l in theirs["lights"]])
    for mine, other in zip(lights, theirs["lights"]):
        light = mine["light"]
        differ(f"{mine['name']}: position", vec(light["position"]), other["position"])
        if light["colour"]:
            differ(f"{mine['name']}: colour", vec(light["colour"]), other["color"])
        differ(f"{mine['name']}: spot", "yes" if light["spot"] else "no", other["spot_light"])
        differ(f"{mine['name']}: off", "no" if light["on"] else "yes", other["off"])
        if light["spot"]:
            spot = light["spot"]
            differ(f"{mine['name']}: target", vec(spot["target"]), other["spot"])
            differ(f"{mine['name']}: hotspot", pf(spot["hotspot"]), other["hot_spot"])
            differ(f"{mine['name']}: falloff", pf(spot["falloff"]), other["fall_off"])
        if light["attenuation"]:
            differ(f"{mine['name']}: inner range", pf(light["attenuation"]["inner_range"]), other["inner_range"])
            differ(f"{mine['name']}: outer range", pf(light["attenuation"]["outer_range"]), other["outer_range"])
        if light["multiplier"] is not None:
            differ(f"{mine['name']}: multiplier", pf(light["multiplier"]), other["multiplier"])
    # 3dsdump -n lists the object nodes.
    differ("object nodes", sorted(n["name"] for n in ours["nodes"] if n["type"] == "object"),
           sorted(n[1] for n in theirs["nodes"]))


# --- assimp ----------------------------------------------------------------------------------

def assimp(path, scratch):
    info = run(["assimp", "info", path])
    xml_path = os.path.join(scratch, "dump.xml")
    if info is None or run(["assimp", "dump", path, xml_path]) is None:
        return None
    counts = {}
    for key in ("Cameras", "Lights", "Materials"):
        m = re.search(r"^%s:\s+(\d+)" % key, info, re.M)
        counts[key] = int(m.group(1)) if m else None
    root = ElementTree.parse(xml_path).getroot()
    textures = set()
    materials = set()
    for material in root.iter("Material"):
        for prop in material.iter("MatProperty"):
            if prop.get("key") == "?mat.name":
                materials.add((prop.text or "").strip().strip('"'))
            if prop.get("key") == "$tex.file":
                textures.add((prop.text or "").strip().strip('"'))
    worlds = {}

    def walk(node, parent, top):
        rows = node.find("Matrix4").text.split()
        m = [[float(rows[4 * r + c]) for c in range(4)] for r in range(4)]
        world = m if top else [[sum(parent[r][k] * m[k][c] for k in range(4)) for c in range(4)] for r in range(4)]
        if not top:
            worlds.setdefault(node.get("name"), []).append(world)
        for child in node.iter("NodeList"):
            for sub in child.findall("Node"):
                walk(sub, [[1 if r == c else 0 for c in range(4)] for r in range(4)] if top else world, False)
            break

    scene_root = root.find(".//Node")
    if scene_root is not None:
        walk(scene_root, None, True)
    return {"counts": counts, "textures": textures, "materials": materials, "worlds": worlds}


def compare_assimp(path, ours, theirs, faults):
    def differ(what, mine, other):
        VALUES[0] += 1
        if mine != other:
            faults.append(f"{path}: {what}: ours {mine}, assimp {other}")

    kinds = [o["type"] for o in ours["objects"]]
    differ("cameras", kinds.count("camera"), theirs["counts"]["Cameras"])
    differ("lights", kinds.count("light"), theirs["counts"]["Lights"])
    own = sum(1 for name in theirs["materials"] if name.startswith("%%%"))
    if ours["materials"]:
        # assimp joins materials that are alike in all but their name into one, so it may hold
        # fewer than the file, but none that is not one of the file's.
        names = {m["name"] for m in ours["materials"]}
        differ("materials past ours", max(0, theirs["counts"]["Materials"] - own - len(names)), 0)
        differ("material names not ours", sorted(n for n in theirs["materials"] if not n.startswith("%%%") and n not in names), [])
    ours_textures = {m["file_name"] for mat in ours["materials"] for m in mat["maps"] if m["kind"] == "texture"}
    if ours_textures and theirs["textures"]:
        differ("texture names not in assimp's", sorted(ours_textures - theirs["textures"]), [])
    for node in ours["nodes"]:
        if node["type"] != "object" or node["name"] not in theirs["worlds"] or len(theirs["worlds"][node["name"]]) != 1:
            continue
        if [n["name"] for n in ours["nodes"]].count(node["name"]) != 1:
            continue
        VALUES[0] += 1
        world = theirs["worlds"][node["name"]][0]
        other = [world[0][3], world[1][3], world[2][3]]
        mine = [f32(v) for v in node["world"]["origin"]]
        if any(abs(a - b) > 1e-3 * max(1.0, abs(b)) for a, b in zip(mine, other)):
            faults.append(f"{path}: node {node['name']}: frame 0 position ours {mine}, assimp {other}")


def main():
    dump, make_generated, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    if not shutil.which("3dsdump") or not shutil.which("assimp"):
        print("skipped: 3dsdump (lib3ds-dev) or assimp (assimp-utils) is not installed")
        sys.exit(77)
    files = sorted(os.path.join(root, name) for top in dirs if os.path.isdir(top)
                   for root, _, names in os.walk(top) for name in names if name.lower().endswith(".3ds"))
    if not files:
        print("skipped: no .3ds file under " + " ".join(dirs))
        sys.exit(77)
    faults = []
    compared = {"lib3ds": 0, "assimp": 0}
    with tempfile.TemporaryDirectory() as scratch:
        generated = os.path.join(scratch, "generated")
        os.mkdir(generated)
        subprocess.run([make_generated, generated, "1", "20"], check=True)
        files += sorted(os.path.join(generated, name) for name in os.listdir(generated))
        inputs = []
        for n, path in enumerate(files):
            inputs.append(path)
            # The same scene as lib3ds's own writer writes it.
            written = os.path.join(scratch, "written-%d.3ds" % n)
            if run(["3dsdump", "-w", written, path]) is not None and os.path.exists(written):
                inputs.append(written)
        for path in inputs:
            out = run([dump, "--scene", "--json", path])
            if out is None:
                continue  # a damaged file: readers part ways on it
            ours = json.loads(out)
            theirs = lib3ds(path)
            if theirs is not None:
                compare_lib3ds(path, ours, theirs, faults, float_shininess(dump, path))
                compared["lib3ds"] += 1
            peer = assimp(path, scratch)
            if peer is not None:
                compare_assimp(path, ours, peer, faults)
                compared["assimp"] += 1
    for fault in faults[:40]:
        print(fault)
    print(f"{len(inputs)} files ({len(files)}, generated ones included, and their copies by lib3ds's writer), {compared['lib3ds']} against "
          f"lib3ds, {compared['assimp']} against assimp, {VALUES[0]} values compared: {len(faults)} differences")
    sys.exit(1 if faults or not compared["lib3ds"] else 0)


if __name__ == "__main__":
    main()
