#!/usr/bin/env python3
"""Checks that the committed GPU database tables are what make_gpudb.py makes
from the same pci.ids and today's chip_facts.py: the GPU detection library's
(legacy/gpuprobe/gpu_db_tables.cpp) and the LED controller's
(led_controller/qvx/qvx_db_tables.cpp).

    tools/gpudb/check_tables.py [--pci-ids FILE]

Exit 0 when both match, 1 with a diff of the first lines that differ when
one does not, 77 (skipped) when no pci.ids of the version the tables name
is at hand: another version's devices would differ without any fault.
"""
import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
SKIPPED = 77

# (committed file, the script's arguments for it)
TABLES = (
    ('legacy/gpuprobe/gpu_db_tables.cpp', []),
    ('led_controller/qvx/qvx_db_tables.cpp', ['--header', 'qvx_db_tables.h', '--symbol', 'kQvxGpuDb']),
)


def pci_ids_version(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = re.match(r'#\s*Version:\s*(\S+)', line)
            if m:
                return m.group(1)
            if not line.startswith('#'):
                break
    return None


def table_version(path):
    with open(path, encoding='utf-8') as f:
        m = re.search(r'from pci\.ids version (\S+) and', f.readline())
    return m.group(1) if m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--pci-ids', default='/usr/share/misc/pci.ids')
    args = ap.parse_args()
    if not os.path.isfile(args.pci_ids):
        print('skipped: no %s' % args.pci_ids)
        return SKIPPED
    have = pci_ids_version(args.pci_ids)
    faults = 0
    with tempfile.TemporaryDirectory() as tmp:
        for rel, extra in TABLES:
            committed = os.path.join(ROOT, rel)
            wanted = table_version(committed)
            if wanted != have:
                print('skipped: %s is made from pci.ids %s, %s is %s' % (rel, wanted, args.pci_ids, have))
                return SKIPPED
            out = os.path.join(tmp, os.path.basename(rel))
            subprocess.run([sys.executable, os.path.join(HERE, 'make_gpudb.py'), '--pci-ids', args.pci_ids,
                            '--out', out] + extra, check=True, stdout=subprocess.DEVNULL)
            with open(committed, encoding='utf-8') as f:
                old = f.read().splitlines()
            with open(out, encoding='utf-8') as f:
                new = f.read().splitlines()
            if old == new:
                print('%s: as generated (%d lines)' % (rel, len(old)))
                continue
            faults += 1
            print('%s differs from what tools/gpudb/make_gpudb.py makes today:' % rel)
            diff = list(difflib.unified_diff(old, new, rel, 'generated', lineterm='', n=1))
            print('\n'.join(diff[:40]))
            if len(diff) > 40:
                print('... %d more diff lines' % (len(diff) - 40))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
