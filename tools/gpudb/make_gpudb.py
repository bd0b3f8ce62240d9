#!/usr/bin/env python3
"""Builds the GPU database tables of the GPU detection library.

Device ids and names come from Debian's pci.ids (package `pci.ids`,
/usr/share/misc/pci.ids); codenames, DirectX level, shader, texture-unit and
render-output counts and board power come from chip_facts.py beside this
script, for the chips whose figures are well known. Everything else stays
unknown (-1, power 0).

Table layout: the lead rows of chip_facts.py first (rows that must come in a
fixed order, ids that name several boards), then every graphics device of
the vendor in pci.ids in id order, skipping ids already listed. Each table
ends with an all-zero row.

    tools/gpudb/make_gpudb.py [--pci-ids FILE] [--out FILE] [--header NAME] [--symbol NAME]

The output (legacy/gpuprobe/gpu_db_tables.cpp) is committed after review; the
script prints facts that matched no device, so a renamed entry in a newer
pci.ids is noticed. Another program's own tables in the same format come
from the same run with its own output, header and symbol: the LED
controller's with

    tools/gpudb/make_gpudb.py --out led_controller/qvx/qvx_db_tables.cpp \
        --header qvx_db_tables.h --symbol kQvxGpuDb
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache folder beside the script
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chip_facts  # noqa: E402

UNKNOWN_ID = 0xFFFFFFFF
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def parse_pci_ids(path):
    """{vendor id: (vendor name, [(device id, name), ...])} in file order."""
    vendors = {}
    current = None
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            if line.startswith('C '):  # device classes follow the vendors
                break
            m = re.match(r'^([0-9a-f]{4})\s+(.*)$', line.rstrip('\n'))
            if m:
                current = int(m.group(1), 16)
                vendors[current] = (m.group(2), [])
                continue
            m = re.match(r'^\t([0-9a-f]{4})\s+(.*)$', line.rstrip('\n'))
            if m and current is not None:
                vendors[current][1].append((int(m.group(1), 16), m.group(2).strip()))
    return vendors


def split_name(name):
    """'G70 [GeForce 7800 GTX]' -> ('G70', 'GeForce 7800 GTX'); no bracket -> (name, None)."""
    m = re.match(r'^(.*?)\s*\[(.*)\]\s*(.*)$', name)
    if not m:
        return name, None
    return m.group(1).strip(), (m.group(2) + (' ' + m.group(3) if m.group(3) else '')).strip()


def is_graphics(vendor, name):
    if re.search(r'audio|usb|sata|smbus|ethernet|root port|upstream|downstream|'
                 r'(host|pci|isa|agp|pcie|express|lpc)(-to-\S+)? bridge|memory controller|'
                 r'thermal|iommu|i2c|uart|gpio|host controller|xhci|serial ata|ide controller', name, re.I):
        return False
    code, model = split_name(name)
    if vendor == 0x10DE:
        return bool(model) and re.search(
            r'GeForce|Quadro|Riva|TNT|Vanta|NVS|Tesla|GRID|TITAN|ION\b|nForce.*Graphics|CMP|RTX|Jetson', model) is not None
    if vendor == 0x1002:
        return bool(model) and re.search(
            r'Radeon|FirePro|FireGL|FireMV|FireStream|Mobility|Rage|All-In-Wonder|Instinct|Xpress', model) is not None
    if vendor == 0x8086:
        return re.search(r'Graphics|GMA\b|Iris|Xe\b|Arc\b', name) is not None and \
            not re.search(r'Graphics Controller Bridge|Frame Buffer', name, re.I)
    if vendor == 0x5333:
        return re.search(r'system|Plato', name, re.I) is None
    return False


def intel_codename(dev, code, model):
    for lo, hi, fam in chip_facts.INTEL_FAMILIES:
        if lo <= dev <= hi:
            gt = chip_facts.INTEL_GT_LEVELS.get(dev & 0xFFF0)
            return '%s(GT%d)' % (fam, gt) if gt else fam
    return code if model else 'unknown'


def names_for(vendor, dev, name):
    code, model = split_name(name)
    if vendor == 0x10DE:
        model = model or name
        return code, re.sub(r'^GeForce\s+', '', model), 'NVIDIA ' + model
    if vendor == 0x1002:
        model = model or name
        return code, re.sub(r'^Radeon\s+', '', model), 'AMD ' + model
    if vendor == 0x8086:
        shown = model or name
        shown = re.sub(r'\s*Integrated Graphics Controller$', ' Graphics', shown)
        return intel_codename(dev, code, model), '', 'Intel ' + shown
    if vendor == 0x5333:
        shown = model or name
        return code if model else name.split()[0], shown, 'S3 ' + shown
    raise ValueError(vendor)


def build_table(vendor, devices, facts):
    """Rows: (id, codename, short, full, dx, unified, vs, ps, tmu, rop, power)."""
    rows = [tuple(r) for r in facts.get('lead', [])]
    seen = {r[0] for r in rows}
    by_name = facts.get('by_name', {})
    by_id = facts.get('by_id', {})
    used = set()
    for dev, name in sorted(devices, key=lambda d: d[0]):
        if dev in seen or not is_graphics(vendor, name):
            continue
        seen.add(dev)
        code, short, full = names_for(vendor, dev, name)
        numbers = (-1, -1, -1, -1, -1, -1, 0)
        _, model = split_name(name)
        if dev in by_id:
            entry = by_id[dev]
            used.add(('id', dev))
            if len(entry) == 9:  # own short and full name
                short, full = entry[0], entry[1]
                entry = entry[2:]
            numbers = tuple(entry)
        elif model in by_name:
            used.add(('name', model))
            numbers = tuple(by_name[model])
        rows.append((dev, code, short, full) + numbers)
    unmatched = [('id', k) for k in by_id if ('id', k) not in used] + \
                [('name', k) for k in by_name if ('name', k) not in used]
    return rows, unmatched


def other_table(vendors):
    rows = []
    for vendor, prefix, pattern in chip_facts.OTHER_MAKERS:
        for dev, name in vendors.get(vendor, ('', []))[1]:
            code, model = split_name(name)
            if not re.search(pattern, name):
                continue
            shown = model or name
            full = shown if shown.startswith(prefix + ' ') else prefix + ' ' + shown
            rows.append((UNKNOWN_ID, code if model else 'unknown', shown, full,
                         -1, -1, -1, -1, -1, -1, 0))
    return rows[:chip_facts.OTHER_MAKERS_ROWS]


def c_text(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def emit(out, name, rows):
    out.append('const GpuDbRow %s[] = {' % name)
    for r in rows:
        out.append('    {0x%04X, %s, %s, %s, %d, %d, %d, %d, %d, %d, %d},' % (
            r[0], c_text(r[1]), c_text(r[2]), c_text(r[3]), *r[4:]))
    out.append('    {0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0},')
    out.append('};')
    out.append('')


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--pci-ids', default='/usr/share/misc/pci.ids')
    ap.add_argument('--out', default=os.path.join(ROOT, 'legacy', 'gpuprobe', 'gpu_db_tables.cpp'))
    ap.add_argument('--header', default='gpu_db_tables.h', help='header that declares the symbol')
    ap.add_argument('--symbol', default='kProbeGpuDb', help='name of the GpuDb made')
    args = ap.parse_args()
    vendors = parse_pci_ids(args.pci_ids)
    version = '?'
    with open(args.pci_ids, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = re.match(r'#\s*Version:\s*(\S+)', line)
            if m:
                version = m.group(1)
                break

    tables = []
    for vendor, var, facts in ((0x10DE, 'kGpuDbNvidiaRows', chip_facts.NVIDIA),
                               (0x1002, 'kGpuDbAmdRows', chip_facts.AMD),
                               (0x5333, 'kGpuDbS3Rows', chip_facts.S3),
                               (0x8086, 'kGpuDbIntelRows', chip_facts.INTEL)):
        rows, unmatched = build_table(vendor, vendors[vendor][1], facts)
        for kind, key in unmatched:
            print('warning: %04x fact by %s %r matched no graphics device' % (vendor, kind,
                  '%04x' % key if kind == 'id' else key), file=sys.stderr)
        tables.append((var, rows))
    tables.append(('kGpuDbOtherRows', other_table(vendors)))

    out = ['// Generated by tools/gpudb/make_gpudb.py from pci.ids version %s and' % version,
           '// tools/gpudb/chip_facts.py. Do not edit: change the facts and rerun the script.',
           '#include "%s"' % args.header,
           '']
    for var, rows in tables:
        emit(out, var, rows)
    out.append('const GpuDb %s = {' % args.symbol)
    for var, rows in tables:
        out.append('    {%s, %d},' % (var, len(rows) + 1))
    out.append('};')
    with open(args.out, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(out) + '\n')
    for var, rows in tables:
        print('%s: %d rows with the end row' % (var, len(rows) + 1))


if __name__ == '__main__':
    main()
