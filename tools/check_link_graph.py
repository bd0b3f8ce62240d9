#!/usr/bin/env python3
"""Checks the layering of the link graph that CMake wrote when it configured
a tree (cmake/VexaLinkGraph.cmake):

- no target outside legacy/ links a target inside legacy/ (the legacy
  program's libraries belong to VexaEmberon alone);
- the graph has no cycle.

    tools/check_link_graph.py LINK_GRAPH.tsv

Prints every broken rule and exits 1 when there is one.
"""
import sys


def read_graph(path):
    folders, edges = {}, {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            target, folder, deps = (line.split('\t') + ['', ''])[:3]
            folders[target] = folder
            edges[target] = [d for d in deps.split(',') if d]
    return folders, edges


def in_legacy(folder):
    return folder == 'legacy' or folder.startswith('legacy/')


def upward_links(folders, edges):
    return ['%s (%s) links %s (%s)' % (t, folders[t], d, folders.get(d, '?'))
            for t in sorted(edges) if not in_legacy(folders[t])
            for d in edges[t] if in_legacy(folders.get(d, ''))]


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
    folders, edges = read_graph(sys.argv[1])
    faults = upward_links(folders, edges) + ['cycle: ' + c for c in cycles(edges)]
    for fault in faults:
        print(fault)
    print('%d targets, %d links, %d faults' % (len(edges), sum(len(d) for d in edges.values()), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
