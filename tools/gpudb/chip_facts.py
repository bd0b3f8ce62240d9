"""Chip facts for tools/gpudb/make_gpudb.py.

Numbers: (DirectX level x 10, unified shaders, vertex shaders, pixel shaders,
texture units, ROPs, board power in W). Unified chips have 0 vertex and pixel
shaders; chips before unified shaders have 0 unified shaders. -1 is unknown,
board power 0 is unknown. Intel's unified count is the number of execution
units.

Per vendor:
  lead     complete rows (id, codename, short name, full name, numbers...)
           that open the table in this order; an id may repeat, the first
           row wins a lookup
  by_name  numbers for every device whose pci.ids model name (the text in
           brackets) is exactly this
  by_id    numbers for one device id, optionally preceded by its own short
           and full name (for ids whose pci.ids name lists several boards)
"""

UNKNOWN = 0xFFFFFFFF

NVIDIA = {
    'lead': [
        (0x0090, 'G70', '7800 GTX', 'NVIDIA GeForce 7800 GTX', 90, 0, 8, 24, 24, 16, 81),
        (0x0091, 'G70', '7800 GTX', 'NVIDIA GeForce 7800 GTX', 90, 0, 8, 24, 24, 16, 81),
        (0x0092, 'G70', '7800 GT', 'NVIDIA GeForce 7800 GT', 90, 0, 7, 20, 20, 16, 65),
        (0x0290, 'G71', '7900 GTX', 'NVIDIA GeForce 7900 GTX', 90, 0, 8, 24, 24, 16, 84),
        # One id, two boards: the GTO row answers the lookup.
        (0x0291, 'G71', '7900 GTO', 'NVIDIA GeForce 7900 GTO', 90, 0, 8, 24, 24, 16, 84),
        (0x0291, 'G71', '7900 GT', 'NVIDIA GeForce 7900 GT', 90, 0, 8, 24, 24, 16, 48),
        (0x0288, 'NV28', 'Quadro4 980 XGL', 'NVIDIA Quadro4 980 XGL', -1, -1, -1, -1, -1, -1, 0),
        (0x11A2, 'GK104', 'GTX 675MX', 'NVIDIA GeForce GT 675MX', 110, 960, 0, 0, 80, 32, 100),
    ],
    'by_name': {
        'GeForce 6800 Ultra': (90, 0, 6, 16, 16, 16, 81),
        'GeForce 6800 GT': (90, 0, 6, 16, 16, 16, 67),
        'GeForce 6800': (90, 0, 5, 12, 12, 8, 0),
        'GeForce 6600 GT': (90, 0, 3, 8, 8, 4, 47),
        'GeForce 6600': (90, 0, 3, 8, 8, 4, 26),
        'GeForce 7600 GT': (90, 0, 5, 12, 12, 8, 36),
        'GeForce 7600 GS': (90, 0, 5, 12, 12, 8, 32),
        'GeForce 7950 GT': (90, 0, 8, 24, 24, 16, 65),
        'GeForce 7300 GT': (90, 0, 4, 8, 8, 8, 0),
        'GeForce 8800 GTX': (100, 128, 0, 0, 32, 24, 155),
        'GeForce 8800 Ultra': (100, 128, 0, 0, 32, 24, 171),
        'GeForce 8800 GTS': (100, 96, 0, 0, 24, 20, 147),
        'GeForce 8800 GT': (100, 112, 0, 0, 56, 16, 105),
        'GeForce 8800 GTS 512': (100, 128, 0, 0, 64, 16, 135),
        'GeForce 8600 GTS': (100, 32, 0, 0, 16, 8, 71),
        'GeForce 8600 GT': (100, 32, 0, 0, 16, 8, 47),
        'GeForce 8500 GT': (100, 16, 0, 0, 8, 4, 30),
        'GeForce 8400 GS': (100, 16, 0, 0, 8, 4, 38),
        'GeForce 9800 GTX / 9800 GTX+': (100, 128, 0, 0, 64, 16, 140),
        'GeForce 9800 GX2': (100, 256, 0, 0, 128, 32, 197),
        'GeForce 9600 GT': (100, 64, 0, 0, 32, 16, 95),
        'GeForce 9500 GT': (100, 32, 0, 0, 16, 8, 50),
        'GeForce GTX 280': (100, 240, 0, 0, 80, 32, 236),
        'GeForce GTX 260': (100, 192, 0, 0, 64, 28, 182),
        'GeForce GTX 285': (100, 240, 0, 0, 80, 32, 204),
        'GeForce GTX 275': (100, 240, 0, 0, 80, 28, 219),
        'GeForce GTX 295': (100, 480, 0, 0, 160, 56, 289),
        'GeForce GTS 250': (100, 128, 0, 0, 64, 16, 150),
        'GeForce GT 240': (101, 96, 0, 0, 32, 8, 69),
        'GeForce GT 220': (101, 48, 0, 0, 16, 8, 58),
        'GeForce GTX 480': (110, 480, 0, 0, 60, 48, 250),
        'GeForce GTX 470': (110, 448, 0, 0, 56, 40, 215),
        'GeForce GTX 465': (110, 352, 0, 0, 44, 32, 200),
        'GeForce GTX 460': (110, 336, 0, 0, 56, 32, 160),
        'GeForce GTS 450': (110, 192, 0, 0, 32, 16, 106),
        'GeForce GT 430': (110, 96, 0, 0, 16, 4, 49),
        'GeForce GTX 590': (110, 1024, 0, 0, 128, 96, 365),
        'GeForce GTX 580': (110, 512, 0, 0, 64, 48, 244),
        'GeForce GTX 570': (110, 480, 0, 0, 60, 40, 219),
        'GeForce GTX 560 Ti': (110, 384, 0, 0, 64, 32, 170),
        'GeForce GTX 560': (110, 336, 0, 0, 56, 32, 150),
        'GeForce GTX 550 Ti': (110, 192, 0, 0, 32, 24, 116),
        'GeForce GTX 690': (110, 3072, 0, 0, 256, 64, 300),
        'GeForce GTX 680': (110, 1536, 0, 0, 128, 32, 195),
        'GeForce GTX 670': (110, 1344, 0, 0, 112, 32, 170),
        'GeForce GTX 660 Ti': (110, 1344, 0, 0, 112, 24, 150),
        'GeForce GTX 660': (110, 960, 0, 0, 80, 24, 140),
        'GeForce GTX 650 Ti': (110, 768, 0, 0, 64, 16, 110),
        'GeForce GTX 650': (110, 384, 0, 0, 32, 16, 64),
        'GeForce GTX TITAN': (110, 2688, 0, 0, 224, 48, 250),
        'GeForce GTX 780': (110, 2304, 0, 0, 192, 48, 250),
        'GeForce GTX 780 Ti': (110, 2880, 0, 0, 240, 48, 250),
        'GeForce GTX 770': (110, 1536, 0, 0, 128, 32, 230),
        'GeForce GTX 760': (110, 1152, 0, 0, 96, 32, 170),
        'GeForce GTX 750 Ti': (110, 640, 0, 0, 40, 16, 60),
        'GeForce GTX 750': (110, 512, 0, 0, 32, 16, 55),
        'GeForce GTX 980': (120, 2048, 0, 0, 128, 64, 165),
        'GeForce GTX 970': (120, 1664, 0, 0, 104, 56, 145),
        'GeForce GTX 960': (120, 1024, 0, 0, 64, 32, 120),
        'GeForce GTX 980 Ti': (120, 2816, 0, 0, 176, 96, 250),
        'GeForce GTX TITAN X': (120, 3072, 0, 0, 192, 96, 250),
        'GeForce GTX 1080': (120, 2560, 0, 0, 160, 64, 180),
        'GeForce GTX 1070': (120, 1920, 0, 0, 120, 64, 150),
        'GeForce GTX 1080 Ti': (120, 3584, 0, 0, 224, 88, 250),
        'GeForce GTX 1050 Ti': (120, 768, 0, 0, 48, 32, 75),
        'GeForce RTX 2080': (120, 2944, 0, 0, 184, 64, 215),
        'GeForce RTX 2070': (120, 2304, 0, 0, 144, 64, 175),
        'GeForce RTX 2060': (120, 1920, 0, 0, 120, 48, 160),
        'GeForce RTX 2080 Ti': (120, 4352, 0, 0, 272, 88, 250),
    },
    'by_id': {},
}

AMD = {
    'lead': [
        (UNKNOWN, 'R200', '7500', 'RADEON 7500', 80, 0, 0, 2, -1, -1, 0),
    ],
    'by_name': {
        'Radeon HD 2600 XT': (100, 120, 0, 0, 8, 4, 45),
        'Radeon HD 3870': (101, 320, 0, 0, 16, 16, 106),
        'Radeon HD 4870': (101, 800, 0, 0, 40, 16, 150),
        'Radeon HD 4850': (101, 800, 0, 0, 40, 16, 110),
        'Radeon HD 4890': (101, 800, 0, 0, 40, 16, 190),
        'Radeon HD 5870': (110, 1600, 0, 0, 80, 32, 188),
        'Radeon HD 5850': (110, 1440, 0, 0, 72, 32, 151),
        'Radeon HD 5770': (110, 800, 0, 0, 40, 16, 108),
        'Radeon HD 5750': (110, 720, 0, 0, 36, 16, 86),
        'Radeon HD 5970': (110, 3200, 0, 0, 160, 64, 294),
        'Radeon HD 6970': (110, 1536, 0, 0, 96, 32, 250),
        'Radeon HD 6950': (110, 1408, 0, 0, 88, 32, 200),
        'Radeon HD 6870': (110, 1120, 0, 0, 56, 32, 151),
        'Radeon HD 6850': (110, 960, 0, 0, 48, 32, 127),
        'Radeon HD 6990': (110, 3072, 0, 0, 192, 64, 375),
        'Radeon HD 7870 GHz Edition': (110, 1280, 0, 0, 80, 32, 175),
    },
    'by_id': {
        0x9400: ('HD 2900 XT', 'ATI Radeon HD 2900 XT', 100, 320, 0, 0, 16, 16, 215),
        0x9505: ('HD 3850', 'ATI Radeon HD 3850', 101, 320, 0, 0, 16, 16, 75),
        0x6798: ('HD 7970', 'AMD Radeon HD 7970', 110, 2048, 0, 0, 128, 32, 250),
        0x679A: ('HD 7950', 'AMD Radeon HD 7950', 110, 1792, 0, 0, 112, 32, 200),
        0x6819: ('HD 7850', 'AMD Radeon HD 7850', 110, 1024, 0, 0, 64, 32, 130),
        0x683D: ('HD 7770', 'AMD Radeon HD 7770', 110, 640, 0, 0, 40, 16, 80),
        0x683F: ('HD 7750', 'AMD Radeon HD 7750', 110, 512, 0, 0, 32, 16, 55),
        0x67B0: ('R9 290X', 'AMD Radeon R9 290X', 110, 2816, 0, 0, 176, 64, 250),
        0x67B1: ('R9 290', 'AMD Radeon R9 290', 110, 2560, 0, 0, 160, 64, 250),
        0x679B: ('HD 7990', 'AMD Radeon HD 7990', 110, 4096, 0, 0, 256, 64, 375),
        0x731F: ('RX 5700 XT', 'AMD Radeon RX 5700 XT', 120, 2560, 0, 0, 160, 64, 225),
    },
}

S3 = {'lead': [], 'by_name': {}, 'by_id': {}}

INTEL = {
    'lead': [
        (0x041A, 'Haswell', '', 'Intel HD Graphics P4600/P4700 (D)', 110, 20, 0, 0, 1, -1, 84),
    ],
    'by_name': {},
    'by_id': {
        0x0042: ('', 'Intel HD Graphics (Clarkdale)', 101, 12, 0, 0, -1, -1, 0),
        0x0046: ('', 'Intel HD Graphics (Arrandale)', 101, 12, 0, 0, -1, -1, 0),
        0x0102: ('', 'Intel HD Graphics 2000', 101, 6, 0, 0, -1, -1, 0),
        0x0112: ('', 'Intel HD Graphics 3000', 101, 12, 0, 0, -1, -1, 0),
        0x0122: ('', 'Intel HD Graphics 3000', 101, 12, 0, 0, -1, -1, 0),
        0x0106: ('', 'Intel HD Graphics 2000 (Mobile)', 101, 6, 0, 0, -1, -1, 0),
        0x0116: ('', 'Intel HD Graphics 3000 (Mobile)', 101, 12, 0, 0, -1, -1, 0),
        0x0126: ('', 'Intel HD Graphics 3000 (Mobile)', 101, 12, 0, 0, -1, -1, 0),
        0x010A: ('', 'Intel HD Graphics P3000', 101, 12, 0, 0, -1, -1, 0),
        0x0152: ('', 'Intel HD Graphics 2500', 110, 6, 0, 0, -1, -1, 0),
        0x0156: ('', 'Intel HD Graphics 2500 (Mobile)', 110, 6, 0, 0, -1, -1, 0),
        0x0162: ('', 'Intel HD Graphics 4000', 110, 16, 0, 0, -1, -1, 0),
        0x0166: ('', 'Intel HD Graphics 4000 (Mobile)', 110, 16, 0, 0, -1, -1, 0),
        0x016A: ('', 'Intel HD Graphics P4000', 110, 16, 0, 0, -1, -1, 0),
        0x0402: ('', 'Intel HD Graphics (Haswell GT1)', 110, 10, 0, 0, -1, -1, 0),
        0x0412: ('', 'Intel HD Graphics 4600', 110, 20, 0, 0, -1, -1, 0),
        0x0416: ('', 'Intel HD Graphics 4600 (Mobile)', 110, 20, 0, 0, -1, -1, 0),
        0x0A16: ('', 'Intel HD Graphics 4400', 110, 20, 0, 0, -1, -1, 15),
        0x0A26: ('', 'Intel HD Graphics 5000', 110, 40, 0, 0, -1, -1, 15),
        0x0A2E: ('', 'Intel Iris Graphics 5100', 110, 40, 0, 0, -1, -1, 28),
        0x0D26: ('', 'Intel Iris Pro Graphics 5200', 110, 40, 0, 0, -1, -1, 47),
        0x1616: ('', 'Intel HD Graphics 5500', 110, 24, 0, 0, -1, -1, 15),
        0x1626: ('', 'Intel HD Graphics 6000', 110, 48, 0, 0, -1, -1, 15),
        0x162B: ('', 'Intel Iris Graphics 6100', 110, 48, 0, 0, -1, -1, 28),
        0x1912: ('', 'Intel HD Graphics 530', 120, 24, 0, 0, -1, -1, 0),
        0x1916: ('', 'Intel HD Graphics 520', 120, 24, 0, 0, -1, -1, 15),
        0x5912: ('', 'Intel HD Graphics 630', 120, 24, 0, 0, -1, -1, 0),
        0x5916: ('', 'Intel HD Graphics 620', 120, 24, 0, 0, -1, -1, 15),
        0x3E92: ('', 'Intel UHD Graphics 630', 120, 24, 0, 0, -1, -1, 0),
    },
}

# Device-id ranges of Intel's graphics generations, for pci.ids entries that
# carry no codename of their own.
INTEL_FAMILIES = [
    (0x0040, 0x004F, 'Ironlake'),
    (0x0100, 0x012F, 'Sandy Bridge'),
    (0x0150, 0x017F, 'Ivy Bridge'),
    (0x0400, 0x04FF, 'Haswell'),
    (0x0A00, 0x0AFF, 'Haswell'),
    (0x0C00, 0x0CFF, 'Haswell'),
    (0x0D00, 0x0DFF, 'Haswell'),
    (0x0F30, 0x0F3F, 'Bay Trail'),
    (0x1600, 0x16FF, 'Broadwell'),
    (0x1900, 0x19FF, 'Skylake'),
    (0x22B0, 0x22BF, 'Cherry Trail'),
    (0x3E90, 0x3EFF, 'Coffee Lake'),
    (0x5900, 0x59FF, 'Kaby Lake'),
    (0x8A50, 0x8A5F, 'Ice Lake'),
    (0x9A40, 0x9A7F, 'Tiger Lake'),
]

# GT level by device id with its low four bits cleared, where the id tells it.
INTEL_GT_LEVELS = {
    0x0100: 1, 0x0110: 2, 0x0120: 2,
    0x0150: 1, 0x0160: 2, 0x0170: 1,
    0x0400: 1, 0x0410: 2, 0x0420: 3,
    0x0A00: 1, 0x0A10: 2, 0x0A20: 3,
    0x0D00: 1, 0x0D10: 2, 0x0D20: 3,
}

# Makers without a table of their own: names only, every id unknown.
# (vendor id, maker prefix, pattern over the pci.ids name)
OTHER_MAKERS = [
    (0x121A, '3dfx', r'Voodoo|Velocity|Banshee'),
    (0x1039, 'SiS', r'^(6326|300|315|330|340|65x|661|662|671|741|760|761|770|771)\b.*(VGA|Graphics|Display|\[)'),
    (0x1106, 'VIA', r'Chrome|UniChrome|CLE266|Castle Rock|Graphics'),
    (0x102B, 'Matrox', r'\[?(Millennium|Mystique|Parhelia|G200|G400|G450|G550)'),
    (0x18CA, 'XGI', r'Volari|XP10|XG'),
]
OTHER_MAKERS_ROWS = 32
