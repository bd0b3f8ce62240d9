#!/usr/bin/env python3
"""check_tree_libraries.py TEST_PROGRAM BIN_DIR LIBRARY.dll...

A test program loads the data libraries by file name at run time, so its
import table does not show them. Fails when TEST_PROGRAM holds the file name
of one of the LIBRARY.dll names (as a text, any case) that is not built into
BIN_DIR: the program could not run where its own tree's files are (the
32-bit tree builds emdata.dll, never emberon_data_x64.dll).
"""
import os
import re
import sys


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, bin_dir, libraries = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(program, "rb") as f:
        image = f.read().lower()
    present = {name.lower() for name in os.listdir(bin_dir)}
    missing = []
    for library in libraries:
        # The name as a whole text: not a part of a longer file name.
        pattern = rb"(?<![a-z0-9_])" + re.escape(library.lower().encode()) + rb"\x00"
        if re.search(pattern, image) and library.lower() not in present:
            missing.append(library)
    if missing:
        print("%s names %s, which %s does not hold" % (program, ", ".join(missing), bin_dir))
        return 1
    print("%s names only data libraries of its tree" % program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
