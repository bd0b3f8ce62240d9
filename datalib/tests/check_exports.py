#!/usr/bin/env python3
"""check_exports.py OBJDUMP DLL LIBRARY

Reads the export table of DLL with `OBJDUMP -p` and fails unless it holds
exactly the six names of LIBRARY ("emdata" or "emberon_data_x64") with their
ordinals, and the library's own file name.
"""
import re
import subprocess
import sys

EXPECTED = {
    "emdata": {
        "_VEXA_EmData_GetData@4": 1,
        "_VEXA_EmData_GetSize@4": 2,
        "_VEXA_EmData_Mesh_GetFaces@4": 3,
        "_VEXA_EmData_Mesh_GetNumFaces@4": 4,
        "_VEXA_EmData_Mesh_GetNumVertices@4": 5,
        "_VEXA_EmData_Mesh_GetVertices@4": 6,
    },
    "emberon_data_x64": {
        "data_get_buffer": 1,
        "data_get_buffer_size": 2,
        "mesh_get_faces": 3,
        "mesh_get_num_faces": 4,
        "mesh_get_num_vertices": 5,
        "mesh_get_vertices": 6,
    },
}


def exports(objdump, dll):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    name = re.search(r"^Name\s+\S+\s+(\S+)", text, re.M)
    base = re.search(r"^Ordinal Base\s+(\d+)", text, re.M)
    table = re.search(r"\[Ordinal/Name Pointer\] Table[^\n]*\n(.*?)(?:\n\s*\n|\Z)", text, re.S)
    if not (name and base and table):
        sys.exit(f"FAIL {dll}: no export table in the objdump output")
    ordinal_base = int(base.group(1))
    found = {}
    for line in table.group(1).splitlines():
        m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)", line)
        if m:
            # Before binutils 2.40 the bracket holds the index from the ordinal
            # base; from 2.40 on it holds the ordinal itself (and says so).
            index = int(m.group(1))
            ordinal = index if "Ordinal Base" in table.group(0).splitlines()[0] else index + ordinal_base
            found[m.group(2)] = ordinal
    return name.group(1), found


def main():
    objdump, dll, library = sys.argv[1:4]
    expected = EXPECTED[library]
    dll_name, found = exports(objdump, dll)
    status = 0
    if dll_name.lower() != library + ".dll":
        print(f"FAIL export table names the module {dll_name}, expected {library}.dll")
        status = 1
    for name, ordinal in sorted(expected.items(), key=lambda kv: kv[1]):
        got = found.get(name)
        mark = "ok  " if got == ordinal else "FAIL"
        if got != ordinal:
            status = 1
        print(f"{mark} {ordinal} {name} (found: {got})")
    for name in sorted(set(found) - set(expected)):
        print(f"FAIL unexpected export {name} ({found[name]})")
        status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
