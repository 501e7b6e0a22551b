#!/usr/bin/python3
"""values-lib3ds.py DUMP MAKE_GENERATED COUNT DIR...: kivrel-dump --values against lib3ds.

Every .3ds file under the DIRs (the real models of tests/sweep/real-models.txt, the samples) and
COUNT generated files that kivrel-dump reads whole with the scene of every payload (MAKE_GENERATED
writes them) are read twice:
by `kivrel-dump --json-lines --values=all` and by lib3ds's `3dsdump -t -m -c -l -n`. Every mesh's
vertices (after lib3ds's own mirroring of a mesh whose axes have a negative determinant), every
face with its flags, smoothing groups and material, every material's name and map file names,
every camera and light, and the keyframer's node tree must be the same. lib3ds prints floats
with %f, so each value of ours is printed the same way before the two are compared.

A payload whose body does not hold what its layout says (a value of ours with a note) is one
that lib3ds reads past its chunk's end, which kivrel-dump never does; the object it belongs to
is counted as not comparable and left out. Where assimp-utils is there, the summary that
`assimp info` prints of the same files (faces, cameras, lights, materials, textures) is held
against ours too. lib3ds-dev is a test tool only: without 3dsdump the
comparison is skipped (exit status 77), saying so."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MAP_SECTIONS = {
    0xA200: "texture1_map", 0xA33E: "texture1_mask", 0xA33A: "texture2_map", 0xA340: "texture2_mask",
    0xA210: "opacity_map", 0xA342: "opacity_mask", 0xA230: "bump_map", 0xA344: "bump_mask",
    0xA204: "specular_map", 0xA348: "specular_mask", 0xA33C: "shininess_map", 0xA346: "shininess_mask",
    0xA33D: "self_illum_map", 0xA34A: "self_illum_mask", 0xA220: "reflection_map", 0xA34C: "reflection_mask",
}
NODE_TYPES = {0xB001: "Ambient", 0xB002: "Object", 0xB003: "Camera", 0xB004: "Target", 0xB005: "Light",
              0xB006: "Spot", 0xB007: "Light"}


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def number(x):
    if isinstance(x, str):  # "NaN", "Infinity", "-Infinity"
        return float(x.replace("Infinity", "inf"))
    return float(x)


def pf(x):
    """A value of ours as lib3ds prints the float it reads, with %f: the shortest text that
    reads back to the float is read back to it first."""
    return "%f" % f32(number(x))


def same_float(a, b):
    return a == b or (a.lstrip("-") == "nan" and b.lstrip("-") == "nan")


# --- kivrel-dump's side ---------------------------------------------------------------------

class Ours:
    def __init__(self):
        self.meshes, self.materials, self.cameras, self.lights, self.nodes = [], [], [], [], []
        self.skipped = 0


def read_ours(dump, path):
    run = subprocess.run([dump, "--json-lines", "--values=all", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    ours = Ours()
    stack = []  # (id, record) of the open chunks
    obj = None
    for line in run.stdout.decode("utf-8").splitlines():
        item = json.loads(line)
        if item.get("kind") != "chunk":
            continue
        depth = item["depth"]
        del stack[depth:]
        cid, values = item["id"], item.get("values")
        parent = stack[-1] if stack else (None, None)
        # Where lib3ds looks: the editor's objects and materials, the keyframer's nodes.
        in_editor = [c for c, _ in stack] == [0x4D4D, 0x3D3D]
        in_keyframer = [c for c, _ in stack] == [0x4D4D, 0xB000]
        record = None
        broken = values is not None and "notes" in values
        if cid == 0x4000:
            obj = item.get("stored_name", "") if in_editor else None
        elif cid == 0x4100 and parent[0] == 0x4000 and obj is not None:
            record = {"name": obj, "vertices": [], "faces": [], "smoothing": [], "materials": [],
                      "matrix": None, "broken": False}
            ours.meshes.append(record)
        elif parent[1] is None and parent[0] in (0x4100, 0x4120, 0x4600, 0xAFFF, 0xA200) + tuple(NODE_TYPES):
            pass  # inside a chunk that is not where lib3ds looks for it
        elif parent[0] == 0x4100 and cid in (0x4110, 0x4120, 0x4160):
            mesh = parent[1]
            mesh["broken"] |= broken
            if cid == 0x4110 and values:
                mesh["vertices"] = values.get("vertices", [])
            elif cid == 0x4120 and values:
                mesh["faces"] = values.get("faces", [])
                mesh["smoothing"] = [0] * len(mesh["faces"])
                mesh["materials"] = [""] * len(mesh["faces"])
                record = mesh
            elif cid == 0x4160 and values and not broken:
                mesh["matrix"] = [values["x_axis"], values["y_axis"], values["z_axis"], values["origin"]]
        elif parent[0] == 0x4120 and cid in (0x4130, 0x4150) and values:
            mesh = parent[1]
            mesh["broken"] |= broken
            if cid == 0x4150:
                words = [sum(1 << (g - 1) for g in groups) for groups in values.get("faces", [])]
                if len(words) != len(mesh["faces"]):
                    mesh["broken"] = True
                mesh["smoothing"] = words[:len(mesh["faces"])]
            else:
                for index in values.get("faces", []):
                    if index < len(mesh["materials"]):
                        mesh["materials"][index] = values.get("material", "")
                    else:
                        mesh["broken"] = True
            record = mesh
        elif cid == 0x4700 and parent[0] == 0x4000 and obj is not None and values:
            chunks = values.get("chunks", [])
            ranges = [c["values"] for c in chunks if c["id"] == 0x4720 and "values" in c]
            lens = number(values.get("lens", 0))
            ours.cameras.append({
                "name": obj,
                "position": values.get("position"), "target": values.get("target"), "roll": values.get("bank"),
                "fov": 45.0 if abs(lens) < 1e-6 else f32(2400.0 / lens),
                "see_cone": any(c["id"] == 0x4710 for c in chunks),
                "near": ranges[-1].get("near", 0) if ranges else 0, "far": ranges[-1].get("far", 0) if ranges else 0,
                "broken": broken or any("notes" in c.get("values", {}) for c in chunks)})
        elif cid == 0x4600 and parent[0] == 0x4000 and obj is not None:
            record = {"name": obj, "position": values.get("position") if values else None, "color": [0, 0, 0],
                      "spot_light": False, "spot": [0, 0, 0], "hotspot": 0, "falloff": 0, "roll": 0,
                      "see_cone": False, "off": False, "inner": 0, "outer": 0, "multiplier": 0, "broken": broken}
            ours.lights.append(record)
        elif parent[0] == 0x4600 and values:
            light = parent[1]
            light["broken"] |= broken
            if cid == 0x0010:
                light["color"] = values.get("rgb", [0, 0, 0])
            elif cid == 0x4620:
                light["off"] = True
            elif cid in (0x4659, 0x465A):
                light["inner" if cid == 0x4659 else "outer"] = values.get("range", 0)
            elif cid == 0x465B:
                light["multiplier"] = values.get("multiplier", 0)
            elif cid == 0x4610:
                light.update(spot_light=True, spot=values.get("target"), hotspot=values.get("hotspot"),
                             falloff=values.get("falloff"))
                for chunk in values.get("chunks", []):
                    light["broken"] |= "notes" in chunk.get("values", {})
                    if chunk["id"] == 0x4656 and "values" in chunk:
                        light["roll"] = chunk["values"].get("roll", 0)
                    if chunk["id"] == 0x4650:
                        light["see_cone"] = True
        elif cid == 0xAFFF and in_editor:
            record = {"name": "", "maps": {}, "broken": False}
            ours.materials.append(record)
        elif parent[0] == 0xAFFF:
            material = parent[1]
            material["broken"] |= broken
            if cid == 0xA000 and values:
                material["name"] = values.get("name", "")
            elif cid == 0xA200:
                record = material
            elif cid in MAP_SECTIONS and values:
                for chunk in values.get("chunks", []):
                    if chunk["id"] == 0xA300 and "values" in chunk:
                        material["maps"][MAP_SECTIONS[cid]] = chunk["values"].get("file_name", "")
                        material["broken"] |= "notes" in chunk["values"]
        elif parent[0] == 0xA200 and cid == 0xA300 and values:
            parent[1]["maps"]["texture1_map"] = values.get("file_name", "")
            parent[1]["broken"] |= broken
        elif cid in NODE_TYPES and in_keyframer:
            record = {"type": NODE_TYPES[cid], "name": "", "instance": "", "parent": 0xFFFF, "id": None,
                      "broken": False}
            ours.nodes.append(record)
        elif cid in NODE_TYPES:
            pass
        elif parent[0] in NODE_TYPES and values:
            node = parent[1]
            node["broken"] |= broken
            if cid == 0xB010:
                node["name"] = values.get("name", "")
                node["parent"] = values.get("parent", -1) & 0xFFFF
            elif cid == 0xB030:
                node["id"] = values.get("id")
            elif cid == 0xB011:
                node["instance"] = values.get("name", "")
        stack.append((cid, record))
    return ours, run.returncode


def mirrored(mesh):
    """The vertices as lib3ds keeps them: a mesh whose axes have a negative determinant is
    mirrored in its own x axis: taken into its local frame, x negated, and taken back."""
    vertices = [[number(c) for c in v] for v in mesh["vertices"]]
    if not mesh["matrix"]:
        return vertices
    a = [[number(c) for c in row] for row in mesh["matrix"]]  # the x, y and z axes, then the origin
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    if det >= 0:
        return vertices
    # World p = sum of c[i] * axis[i] + origin; c = (p - origin) in the dual basis: the rows of
    # the inverse are the cross products of the other two axes over the determinant.
    def cross(u, v):
        return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    dual = [[x / det for x in cross(a[(i + 1) % 3], a[(i + 2) % 3])] for i in range(3)]
    out = []
    for p in vertices:
        d = [p[k] - a[3][k] for k in range(3)]
        local = [sum(dual[i][k] * d[k] for k in range(3)) for i in range(3)]
        local[0] = -local[0]
        out.append([a[3][k] + sum(local[i] * a[i][k] for i in range(3)) for k in range(3)])
    mesh["mirrored"] = True
    return out


# --- lib3ds's side ----------------------------------------------------------------------------

def read_lib3ds(path):
    run = subprocess.run(["3dsdump", "-t", "-m", "-c", "-l", "-n", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=30)
    theirs = {"meshes": [], "materials": [], "cameras": [], "lights": [], "nodes": []}
    section, record, sub, maps_section = None, None, None, None
    for line in run.stdout.decode("latin-1").splitlines():
        if line.startswith("Dumping "):
            section = line[len("Dumping "):-1]
            record = None
            continue
        if section == "materials":
            if line.startswith("  name:          "):
                record = {"name": line[17:], "maps": {}}
                theirs["materials"].append(record)
            elif line.startswith("  ") and line.rstrip().endswith(":") and not line.startswith("   "):
                maps_section = line.strip()[:-1]
            elif line.startswith("    name:        ") and record is not None:
                record["maps"][maps_section] = line[17:]
        elif section == "meshes":
            if line.startswith("  ") and " vertices=" in line and not line.startswith("   "):
                name = line[2:line.rindex(" vertices=")]
                record = {"name": name, "vertices": [], "faces": []}
                theirs["meshes"].append(record)
            elif line in ("  matrix:", "  point list:", "  facelist:"):
                sub = line.strip()[:-1]
            elif line.startswith("    ") and record is not None:
                if sub == "point list":
                    record["vertices"].append(line.split())
                elif sub == "facelist":
                    head, _, material = line.partition("  material:")
                    fields = head.split()
                    record["faces"].append((fields[0], fields[1], fields[2], fields[3], fields[4], material[1:-1]))
        elif section in ("cameras", "lights"):
            if line.startswith("  name:"):
                record = {"name": line.split(":", 1)[1].strip()}
                theirs[section].append(record)
            elif line.startswith("  ") and record is not None:
                key, _, value = line.strip().partition(" ")
                record[key.rstrip(":")] = value.strip()
        elif section == "node hierarchy" and line.startswith("  "):
            body = line[2:]
            depth = (len(body) - len(body.lstrip(" "))) // 2
            body = body.strip()
            kind = body[body.rindex("(") + 1:-1]
            rest = body[:body.rindex("(")].rstrip()
            instance = ""
            if kind == "Object" and rest.endswith("]"):
                instance = rest[rest.rindex("[") + 1:-1]
                rest = rest[:rest.rindex("[")].rstrip()
            theirs["nodes"].append((depth, rest, kind, instance))
    return theirs, run.returncode


def check_assimp(path, ours, counts):
    """What a second importer reads where its summary shows it: the number of faces, cameras
    and lights, every material name of ours among its materials, every texture file it names
    among our map file names."""
    # -r: without the post-processing that would join identical meshes.
    run = subprocess.run(["assimp", "info", path, "-r"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    figures, materials, textures = {}, set(), set()
    for line in run.stdout.decode("latin-1").splitlines():
        key, _, value = line.partition(":")
        if key in ("Faces", "Cameras", "Lights") and value.strip().isdigit():
            figures[key] = int(value)
        elif line.startswith("    '") and line.endswith("' (prop) [index / bytes | texture semantic]"):
            materials.add(line[5:line.rindex("' (prop)")])
        elif line.startswith("    '") and line.endswith("'"):
            textures.add(line[5:-1])
    if run.returncode != 0 or not figures:
        # Its own refusals (a mesh with no faces, a camera with no node) are not the decoder's.
        counts["assimp refuses"] += 1
        return []
    # With a keyframer, the importer's scene holds the meshes that a node names.
    objects = {n["name"] for n in ours.nodes if n["type"] == "Object"}
    meshes = [m for m in ours.meshes if not ours.nodes or m["name"] in objects]
    mine = {"Faces": sum(len(m["faces"]) for m in meshes), "Cameras": len(ours.cameras),
            "Lights": len(ours.lights)}
    out = [f"{path}: {k} {mine[k]} against assimp's {figures.get(k)}" for k in mine if mine[k] != figures.get(k)]
    names = {m["name"] for m in ours.materials}
    maps = {name for m in ours.materials for name in m["maps"].values()}
    out += [f"{path}: material {n!r} is not among assimp's {sorted(materials)}" for n in names - materials]
    out += [f"{path}: assimp's texture {t!r} is not among our map file names" for t in textures - maps]
    counts["assimp files"] += 1
    return out


def vec(values):
    return "(" + ", ".join(pf(v) for v in values) + ")"


def compare(path, ours, theirs, counts):
    """The differences, each a line."""
    out = []

    def by_name(records):
        return sorted(records, key=lambda r: r["name"].encode("latin-1", "replace"))

    def usable(records, kind):
        kept = []
        for record in records:
            if record.get("broken"):
                counts["not comparable"] += 1
            else:
                kept.append(record)
        return kept

    broken_names = {r["name"] for r in ours.meshes if r["broken"]}
    mine = by_name(usable(ours.meshes, "mesh"))
    theirs_meshes = by_name([m for m in theirs["meshes"] if m["name"] not in broken_names])
    if [m["name"] for m in mine] != [m["name"] for m in theirs_meshes]:
        out.append(f"meshes {[m['name'] for m in mine]} against {[m['name'] for m in theirs_meshes]}")
    else:
        for a, b in zip(mine, theirs_meshes):
            vertices = mirrored(a)
            counts["meshes"] += 1
            counts["mirrored meshes"] += bool(a.get("mirrored"))
            if len(vertices) != len(b["vertices"]):
                out.append(f"{a['name']}: {len(vertices)} vertices against {len(b['vertices'])}")
                continue
            for i, (v, w) in enumerate(zip(vertices, b["vertices"])):
                counts["vertices"] += 1
                mine_text = [pf(c) for c in v]
                if a.get("mirrored"):
                    ok = all(abs(number(x) - float(y)) <= 1e-3 * max(1.0, abs(float(y))) for x, y in zip(v, w))
                else:
                    ok = all(same_float(x, y) for x, y in zip(mine_text, w))
                if not ok:
                    out.append(f"{a['name']} vertex {i}: {mine_text} against {w}")
            if len(a["faces"]) != len(b["faces"]):
                out.append(f"{a['name']}: {len(a['faces'])} faces against {len(b['faces'])}")
                continue
            for i, face in enumerate(a["faces"]):
                counts["faces"] += 1
                mine_face = (str(face[0]), str(face[1]), str(face[2]), "smoothing:%X" % a["smoothing"][i],
                             "flags:%X" % face[3], a["materials"][i])
                if mine_face != b["faces"][i]:
                    out.append(f"{a['name']} face {i}: {mine_face} against {b['faces'][i]}")

    mine = by_name(usable(ours.materials, "material"))
    broken = {r["name"] for r in ours.materials if r["broken"]}
    theirs_materials = by_name([m for m in theirs["materials"] if m["name"] not in broken])
    if [m["name"] for m in mine] != [m["name"] for m in theirs_materials]:
        out.append(f"materials {[m['name'] for m in mine]} against {[m['name'] for m in theirs_materials]}")
    else:
        for a, b in zip(mine, theirs_materials):
            counts["materials"] += 1
            counts["map file names"] += len(a["maps"])
            # lib3ds prints a map only when its file name is not empty.
            maps = {k: v for k, v in a["maps"].items() if v}
            if maps != b["maps"]:
                out.append(f"material {a['name']}: maps {maps} against {b['maps']}")

    mine = by_name(usable(ours.cameras, "camera"))
    broken = {r["name"] for r in ours.cameras if r["broken"]}
    theirs_cameras = by_name([c for c in theirs["cameras"] if c["name"] not in broken])
    if [c["name"] for c in mine] != [c["name"] for c in theirs_cameras]:
        out.append(f"cameras {[c['name'] for c in mine]} against {[c['name'] for c in theirs_cameras]}")
    else:
        for a, b in zip(mine, theirs_cameras):
            counts["cameras"] += 1
            mine_camera = {"position": vec(a["position"]), "target": vec(a["target"]), "roll": pf(a["roll"]),
                           "fov": pf(a["fov"]), "see_cone": "yes" if a["see_cone"] else "no",
                           "near_range": pf(a["near"]), "far_range": pf(a["far"])}
            theirs_camera = {k: b.get(k) for k in mine_camera}
            if mine_camera != theirs_camera:
                out.append(f"camera {a['name']}: {mine_camera} against {theirs_camera}")

    mine = by_name(usable(ours.lights, "light"))
    broken = {r["name"] for r in ours.lights if r["broken"]}
    theirs_lights = by_name([c for c in theirs["lights"] if c["name"] not in broken])
    if [c["name"] for c in mine] != [c["name"] for c in theirs_lights]:
        out.append(f"lights {[c['name'] for c in mine]} against {[c['name'] for c in theirs_lights]}")
    else:
        for a, b in zip(mine, theirs_lights):
            counts["lights"] += 1
            mine_light = {"spot_light": "yes" if a["spot_light"] else "no", "see_cone": "yes" if a["see_cone"] else "no",
                          "color": vec(a["color"]), "position": vec(a["position"] or [0, 0, 0]),
                          "spot": vec(a["spot"]), "roll": pf(a["roll"]), "off": "yes" if a["off"] else "no",
                          "outer_range": pf(a["outer"]), "inner_range": pf(a["inner"]),
                          "multiplier": pf(a["multiplier"]), "hot_spot": pf(a["hotspot"]),
                          "fall_off": pf(a["falloff"])}
            theirs_light = {k: b.get(k) for k in mine_light}
            if mine_light != theirs_light:
                out.append(f"light {a['name']}: {mine_light} against {theirs_light}")

    if not any(n["broken"] for n in ours.nodes):
        by_id = {}
        for node in ours.nodes:
            if node["id"] is not None:
                by_id.setdefault(node["id"], node)

        def depth(node, seen=()):
            parent = by_id.get(node["parent"]) if node["parent"] != 0xFFFF else None
            if parent is None or id(parent) in seen:
                return 0
            return 1 + depth(parent, seen + (id(node),))

        mine_nodes = sorted((depth(n), n["name"], n["type"], n["instance"]) for n in ours.nodes)
        if mine_nodes != sorted(theirs["nodes"]):
            out.append(f"nodes {mine_nodes} against {sorted(theirs['nodes'])}")
        counts["nodes"] += len(mine_nodes)
    else:
        counts["not comparable"] += 1
    return [f"{path}: {line}" for line in out]


def main():
    dump, make, count, dirs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    if not shutil.which("3dsdump"):
        print("values against lib3ds skipped: not installed: 3dsdump (lib3ds-dev)")
        sys.exit(77)
    files = []
    for top in dirs:
        if not os.path.isdir(top):
            print(f"values against lib3ds: {top} is not there (its package not installed?); going on without it")
            continue
        for root, _, names in os.walk(top):
            files += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(".3ds")]
    counts = {k: 0 for k in ("files", "generated files", "meshes", "mirrored meshes", "vertices", "faces",
                             "materials", "map file names", "cameras", "lights", "nodes", "not comparable",
                             "damaged, not compared", "lib3ds fails", "assimp files", "assimp refuses")}
    differences = []
    with tempfile.TemporaryDirectory() as work:
        if count:
            subprocess.run([make, work, "1", str(count)], check=True)
            generated = sorted(os.path.join(work, n) for n in os.listdir(work))
        else:
            generated = []
        for path in files + generated:
            ours, status = read_ours(dump, path)
            if status != 0:
                # Damaged: lib3ds trusts the lengths and counts that kivrel-dump does not, and
                # reads on past the damage.
                counts["damaged, not compared"] += 1
                continue
            theirs, lib_status = read_lib3ds(path)
            if lib_status != 0:
                # lib3ds's own fault (it crashes on a node without its header): said, not held
                # against the decoder.
                counts["lib3ds fails"] += 1
                print(f"{os.path.basename(path)}: 3dsdump exits with {lib_status} on a file kivrel-dump reads whole")
                continue
            counts["generated files" if path in generated else "files"] += 1
            name = os.path.relpath(path, work) if path in generated else os.path.basename(path)
            differences += compare(name, ours, theirs, counts)
            if shutil.which("assimp") and (path not in generated or name == "every-payload.3ds"):
                differences += [d.replace(path, name) for d in check_assimp(path, ours, counts)]
    print(", ".join(f"{k}: {v}" for k, v in counts.items()))
    for line in differences[:40]:
        print(line)
    if differences:
        print(f"values against lib3ds: {len(differences)} differences")
        sys.exit(1)


if __name__ == "__main__":
    main()
