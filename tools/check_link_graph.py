#!/usr/bin/env python3
"""Checks the layering of the link graph that CMake wrote when it configured
a tree (cmake/VexaLinkGraph.cmake):

- no target outside legacy/ links a target inside legacy/ (the legacy
  program's libraries belong to VexaEmberon alone);
- the demos (legacy/demos) and the 3D tests (legacy/tests3d) stand side by
  side on the run kit: no target of one folder reaches a target of the other,
  directly or through libraries (a program that a test starts is not a
  library: the walk does not go through executables);
- the graph has no cycle.

    tools/check_link_graph.py LINK_GRAPH.tsv

Prints every broken rule and exits 1 when there is one.
"""
import sys


def read_graph(path):
    folders, edges, types = {}, {}, {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            target, folder, deps, kind = (line.split('\t') + ['', '', ''])[:4]
            folders[target] = folder
            edges[target] = [d for d in deps.split(',') if d]
            types[target] = kind
    return folders, edges, types


def in_legacy(folder):
    return folder == 'legacy' or folder.startswith('legacy/')


def upward_links(folders, edges):
    return ['%s (%s) links %s (%s)' % (t, folders[t], d, folders.get(d, '?'))
            for t in sorted(edges) if not in_legacy(folders[t])
            for d in edges[t] if in_legacy(folders.get(d, ''))]


# Folders whose targets must not reach each other's.
APART = [('legacy/demos', 'legacy/tests3d')]


def reached_through_libraries(start, edges, types):
    """The targets that start links, and what those link in turn, without
    walking through an executable."""
    seen, todo = set(), list(edges.get(start, []))
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        if types.get(t) != 'EXECUTABLE':
            todo.extend(edges.get(t, []))
    return seen


def links_between_apart_folders(folders, edges, types):
    faults = []
    for a, b in APART:
        for here, there in ((a, b), (b, a)):
            for t in sorted(edges):
                if folders[t] != here:
                    continue
                hits = sorted(d for d in reached_through_libraries(t, edges, types)
                              if folders.get(d) == there)
                if hits:
                    faults.append('%s (%s) reaches %s of %s' % (t, here, ', '.join(hits), there))
    return faults


def cycles(edges):
    """One path per cycle found by a depth-first walk, as 'a -> b -> a'."""
    found, state, stack = [], {}, []

    def walk(t):
        state[t] = 'open'
        stack.append(t)
        for d in edges.get(t, []):
            if state.get(d) == 'open':
                found.append(' -> '.join(stack[stack.index(d):] + [d]))
            elif d not in state:
                walk(d)
        stack.pop()
        state[t] = 'done'

    sys.setrecursionlimit(10000)
    for t in sorted(edges):
        if t not in state:
            walk(t)
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folders, edges, types = read_graph(sys.argv[1])
    faults = (upward_links(folders, edges) + links_between_apart_folders(folders, edges, types) +
              ['cycle: ' + c for c in cycles(edges)])
    for fault in faults:
        print(fault)
    print('%d targets, %d links, %d faults' % (len(edges), sum(len(d) for d in edges.values()), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
