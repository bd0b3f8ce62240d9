#!/usr/bin/env python3
"""The reliability checks behind tools/reliability.sh (see there for use).

Runs inside one tools/with-wine session. Every Windows program is started
through reliability_probe.exe (tools/reliability/probe.cpp), which reports
how it ended: by itself (exit code), by a crash (unhandled exception) or not
within its bound (hang). Work files go under build/reliability/ (or --work).

Checks, each printed as one line of figures and PASS or FAIL:
  cycles  GUI-less benchmark runs of VexaEmberon and Vexa_Emberon and LED
          controller start/quit cycles: each exits with its code in bounded
          time; the score files parse and hold one row per run.
  soak    a long VexaEmberon stability run and a long Vexa_Emberon scene,
          private bytes and handles sampled each minute (growth limits after
          the first five minutes); the temperature log and CSV parse.
  fuzz    damaged inputs, made by tools/reliability/mutate.py from real files:
          none may crash or hang, each ends with a log line or error.
"""
import argparse
import concurrent.futures
import csv
import fcntl
import io
import os
import random
import re
import shutil
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import mutate  # noqa: E402

BUILT = os.path.join(ROOT, "build", "x86_64", "bin")
# The copy of the build a run uses (see take_snapshot).
BIN = BUILT
TOOLS_BIN = PROBE = None
WINE_RUN = os.path.join(ROOT, "tools", "wine-run")
PROFILES = os.path.join(ROOT, "platform", "gpu_sensors", "profiles")
MIXED_PROFILE = os.path.join(PROFILES, "mixed.profile")

LEGACY_FILES = ["VexaEmberon.exe", "emdata.dll", "Graphics", "Audio"]
HOST_FILES = ["Vexa_Emberon.exe", "qel_x64.dll", "qel_3d_x64.dll", "emberon_data_x64.dll", "plugins", "data",
              "media"]
LED_FILES = ["vexa-gtx-led-controller.exe"]
TOOL_FILES = ["reliability"]

# Exit codes a program ends with by design: VexaEmberon 0 ok, 1 start-up
# failed, 2 run not started; Vexa_Emberon 0, 2 start failed; the LED
# controller always 1.
LEGACY_CODES = {0, 1, 2}
HOST_CODES = {0, 2}
LED_CODES = {1}

MB = 1024 * 1024
print_lock = threading.Lock()


def say(text):
    with print_lock:
        print(text, flush=True)


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def stage(folder, files):
    """A fresh program folder holding copies of `files` from the build."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name in files:
        src = os.path.join(BIN, name)
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(folder, name))
        else:
            shutil.copy2(src, os.path.join(folder, name))


def take_snapshot(work):
    """Copies the programs and tools of the run from the build, once, at its
    start, and points BIN, TOOLS_BIN and PROBE at the copy. Staging from the
    build itself would let a build made while the run goes on (an edit, a
    test run) hand a half-linked program to a case, or programs of two
    builds to one run."""
    global BIN, TOOLS_BIN, PROBE
    copy = os.path.join(work, "bin")
    if os.path.isdir(copy):
        shutil.rmtree(copy)
    os.makedirs(copy)
    for name in dict.fromkeys(LEGACY_FILES + HOST_FILES + LED_FILES + TOOL_FILES):
        src = os.path.join(BUILT, name)
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(copy, name))
        else:
            shutil.copy2(src, os.path.join(copy, name))
    BIN = copy
    TOOLS_BIN = os.path.join(copy, "reliability")
    PROBE = os.path.join(TOOLS_BIN, "reliability_probe.exe")


def lock_work(work):
    """Holds the work folder for this run: two runs in one folder would
    clear each other's case folders and stage over each other's programs."""
    os.makedirs(work, exist_ok=True)
    holder = open(os.path.join(work, ".lock"), "w")
    try:
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        raise SystemExit("reliability: another run uses %s (give this one its own --work)" % work)
    return holder


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


class Result:
    def __init__(self, line, output, status=None):
        self.line = line.strip()
        self.output = output
        self.status = status  # wine-run's exit status; negative: the signal that ended it
        fields = dict(re.findall(r"(\w+)=(\S+)", self.line))
        self.outcome = fields.get("result", "noresult")
        self.code = int(fields.get("code", "0xFFFFFFFF"), 16)
        self.ms = int(fields.get("ms", "0"))
        self.closed = int(fields.get("closed", "0"))
        self.quit_ms = int(fields["quit_ms"]) if "quit_ms" in fields else None

    def describe(self):
        if self.line:
            return self.line
        if self.status is None:
            return "no result from the probe (it did not end)"
        return "no result from the probe (wine-run exit status %d)" % self.status


def run_program(command_line, cwd, log_dir, name, bound_ms, close_after_ms=None, from_window=False,
                sample=None, env=None):
    """Runs one Windows command line through the probe; returns a Result.

    command_line: the whole Windows command line, program path first.
    sample: (period_ms, file) to sample private bytes and handles.
    """
    os.makedirs(log_dir, exist_ok=True)
    command_file = os.path.join(log_dir, name + ".cmd")
    result_file = os.path.join(log_dir, name + ".result")
    with open(command_file, "w", encoding="utf-8") as f:
        f.write(command_line)
    if os.path.exists(result_file):
        os.remove(result_file)
    args = [WINE_RUN, PROBE, "--dir", winpath(cwd), "--bound", str(bound_ms), "--result", winpath(result_file)]
    if close_after_ms is not None:
        args += ["--close-after", str(close_after_ms)]
        if from_window:
            args.append("--from-window")
    if sample is not None:
        args += ["--sample", str(sample[0]), winpath(sample[1])]
    args += ["--command-file", winpath(command_file)]
    full_env = dict(os.environ)
    # Fewer rasteriser threads per program: several programs run side by side.
    full_env.setdefault("LP_NUM_THREADS", "2")
    full_env.update(env or {})
    status = None
    try:
        done = subprocess.run(args, cwd=cwd, env=full_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=bound_ms / 1000 + 180)
        output = done.stdout.decode("utf-8", "replace")
        status = done.returncode
    except subprocess.TimeoutExpired as e:
        output = (e.stdout or b"").decode("utf-8", "replace") + "\n(the probe itself did not end)"
    with open(os.path.join(log_dir, name + ".out"), "w", encoding="utf-8") as f:
        f.write(output)
    return Result(read_text(result_file), output, status)


def quoted(path):
    return '"%s"' % winpath(path)


def pool_map(jobs, function, items):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(function, items))


# --------------------------------------------------------------------------
# Cycles


LEGACY_CYCLE_KINDS = [
    # (label, test id, CSV test name, extra switches, series side by side)
    ("fur GL2", 2003, "Furry Vexa GL2", "/max_time=500", 1),
    ("fur D3D9", 2006, "Furry Vexa D3D9", "/max_time=500", 1),
    # A 3D test's benchmark always lasts 60 s (its own rule), and a run
    # closed before its end writes no row: it runs to its end. Its runs are
    # shared out over three folders, each a series in a row, so that the
    # full count takes well under an hour.
    ("wavy plane", 2002, "Wavy Plane (GL2)", "", 3),
]
HOST_CYCLE_TESTS = [("1000", "GPU core burner (Varaz Udidi)"), ("1020", "Tessellation burner"),
                    ("1202", "PhysX 3 Rigid Bodies (CPU)")]


def csv_rows(path, columns):
    """(header, rows) of a score file, or raises ValueError."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if not rows:
        raise ValueError("empty")
    header, body = rows[0], [r for r in rows[1:] if r]
    if len(header) != columns:
        raise ValueError("header has %d columns" % len(header))
    for r in body:
        if len(r) != columns:
            raise ValueError("a row has %d columns: %r" % (len(r), r))
    return header, body


class Series:
    """One program folder, runs in a row; figures for its line."""

    def __init__(self, label, folder, runs):
        self.label, self.folder, self.runs = label, folder, runs
        self.results = []
        self.problems = []


def cycle_legacy(work, kind, count, bound_ms, part=None):
    label, test_id, csv_name, extra, _ = kind
    name = "legacy-%d" % test_id
    if part is not None:
        name += "-%d" % part[0]
        label += " %d/%d" % part
    folder = os.path.join(work, "cycles", name)
    stage(folder, LEGACY_FILES)
    s = Series("VexaEmberon %s" % label, folder, count)
    cmd = "%s /display_gui=0 /test3d=%d /run_mode=1 /width=64 /height=64 %s /log_score /noscore" % (
        quoted(os.path.join(folder, "VexaEmberon.exe")), test_id, extra)
    for i in range(count):
        r = run_program(cmd, folder, os.path.join(folder, "runs"), "run%03d" % i, bound_ms,
                        env={"VEXA_GPU_PROFILE": winpath(MIXED_PROFILE)})
        s.results.append(r)
        if r.outcome != "exit" or r.code != 0:
            s.problems.append("run %d: %s" % (i, r.describe()))
            shutil.copy2(os.path.join(folder, "emberon_log.txt"), os.path.join(folder, "runs", "run%03d.log" % i)) \
                if os.path.exists(os.path.join(folder, "emberon_log.txt")) else None
    try:
        _, rows = csv_rows(os.path.join(folder, "Emberon_Scores.csv"), 18)
        s.rows = len(rows)
        if len(rows) != count:
            s.problems.append("%d rows for %d runs" % (len(rows), count))
        wrong = [r[0] for r in rows if r[0] != csv_name]
        if wrong:
            s.problems.append("rows of another test: %r" % wrong[:3])
    except (OSError, ValueError) as e:
        s.rows = 0
        s.problems.append("Emberon_Scores.csv: %s" % e)
    return s


def cycle_host(work, count, bound_ms):
    folder = os.path.join(work, "cycles", "host")
    stage(folder, HOST_FILES)
    s = Series("Vexa_Emberon rows", folder, count)
    exe = quoted(os.path.join(folder, "Vexa_Emberon.exe"))
    for i in range(count):
        code, _ = HOST_CYCLE_TESTS[i % len(HOST_CYCLE_TESTS)]
        cmd = "%s /nogui /test3d_name=%s /benchmark_duration_ms=1000 /benchmark_log_score /width=96 /height=64" % (
            exe, code)
        r = run_program(cmd, folder, os.path.join(folder, "runs"), "run%03d" % i, bound_ms,
                        env={"VEXA_GPU_PROFILE": winpath(MIXED_PROFILE)})
        s.results.append(r)
        if r.outcome != "exit" or r.code != 0:
            s.problems.append("run %d (%s): %s" % (i, code, r.describe()))
    try:
        _, rows = csv_rows(os.path.join(folder, "_vexa_emberon_scores.csv"), 13)
        s.rows = len(rows)
        if len(rows) != count:
            s.problems.append("%d rows for %d runs" % (len(rows), count))
        expected = [HOST_CYCLE_TESTS[i % len(HOST_CYCLE_TESTS)][1] for i in range(count)]
        if [r[0] for r in rows] != expected[:len(rows)]:
            s.problems.append("rows not in the order of the runs")
    except (OSError, ValueError) as e:
        s.rows = 0
        s.problems.append("_vexa_emberon_scores.csv: %s" % e)
    return s


def cycle_led(work, count, bound_ms):
    folder = os.path.join(work, "cycles", "led")
    stage(folder, LED_FILES)
    s = Series("LED controller start/quit", folder, count)
    s.rows = None
    cmd = quoted(os.path.join(folder, "vexa-gtx-led-controller.exe"))
    # Its dialog stays until closed (no unattended close): the probe quits
    # it a second after it shows, as a user would.
    env = {"VEXA_GPU_PROFILE": winpath(MIXED_PROFILE), "VEXA_EMBERON_UNATTENDED": "3600000"}
    for i in range(count):
        r = run_program(cmd, folder, os.path.join(folder, "runs"), "run%03d" % i, bound_ms, close_after_ms=1000,
                        from_window=True, env=env)
        s.results.append(r)
        if r.outcome != "exit" or r.code not in LED_CODES or r.closed == 0:
            s.problems.append("run %d: %s" % (i, r.describe()))
    return s


def run_cycles(cfg):
    counts = cfg.cycle_counts
    bound = 300000
    tasks = []
    legacy_total = counts["legacy"]
    for k, kind in enumerate(LEGACY_CYCLE_KINDS):
        n = legacy_total // len(LEGACY_CYCLE_KINDS) + (1 if k < legacy_total % len(LEGACY_CYCLE_KINDS) else 0)
        series = min(kind[4], n)
        for p in range(series):
            m = n // series + (1 if p < n % series else 0)
            part = (p + 1, series) if series > 1 else None
            task = lambda kind=kind, m=m, part=part: cycle_legacy(cfg.work, kind, m, bound, part)  # noqa: E731
            # The series that run to a benchmark's own end are the longest:
            # they start first.
            tasks.insert(0 if series > 1 else len(tasks), task)
    if counts["host"]:
        tasks.append(lambda: cycle_host(cfg.work, counts["host"], bound))
    if counts["led"]:
        tasks.append(lambda: cycle_led(cfg.work, counts["led"], 120000))
    started = time.time()
    series = pool_map(cfg.jobs, lambda t: t(), tasks)
    ok = True
    for s in series:
        times = [r.ms / 1000 for r in s.results]
        good = sum(1 for r in s.results if r.outcome == "exit")
        line = "cycles %-28s %3d runs, %3d ended by themselves" % (s.label + ":", s.runs, good)
        codes = sorted({r.code for r in s.results})
        line += ", exit codes %s" % ",".join(str(c) for c in codes)
        if s.rows is not None:
            line += ", %d/%d rows" % (s.rows, s.runs)
        quits = [r.quit_ms for r in s.results if r.quit_ms is not None]
        if quits and s.rows is None:
            line += ", quit in %.1f s at most" % (max(quits) / 1000)
        if times:
            line += ", %.1f s mean, %.1f s slowest" % (sum(times) / len(times), max(times))
        line += "  %s" % ("PASS" if not s.problems else "FAIL")
        say(line)
        for p in s.problems[:10]:
            say("  - %s" % p)
        ok = ok and not s.problems
    say("cycles took %.0f s" % (time.time() - started))
    return ok


# --------------------------------------------------------------------------
# Soak


def read_samples(path):
    samples = []
    for line in read_text(path).splitlines():
        parts = line.split()
        if len(parts) == 5:
            samples.append(tuple(int(p) for p in parts))
    return samples


def growth_figures(samples, settle_s):
    """(private at settle, private growth, handles at settle, handle growth, anon growth) after `settle_s`."""
    after = [s for s in samples if s[0] >= settle_s]
    if not after:
        return None
    first = after[0]
    return (first[1], max(s[1] for s in after) - first[1], first[3], max(s[3] for s in after) - first[3],
            max(s[2] for s in after) - first[2])


def soak_one(cfg, which):
    minutes = cfg.soak_minutes
    period = cfg.sample_ms
    duration_ms = int(minutes * 60000)
    folder = os.path.join(cfg.work, "soak", which)
    samples_file = os.path.join(folder, "samples.txt")
    env = {"VEXA_GPU_PROFILE": winpath(MIXED_PROFILE)}
    if which == "legacy":
        stage(folder, LEGACY_FILES)
        cmd = "%s /display_gui=0 /test3d=2003 /run_mode=2 /width=160 /height=120 /log_temperature" % quoted(
            os.path.join(folder, "VexaEmberon.exe"))
        # A stability run lasts until it is closed.
        r = run_program(cmd, folder, folder, "run", duration_ms + 600000, close_after_ms=duration_ms,
                        sample=(period, samples_file), env=env)
    else:
        stage(folder, HOST_FILES)
        cmd = ("%s /nogui /test3d_name=1000 /benchmark_duration_ms=%d /benchmark_log_score /width=160 /height=120"
               % (quoted(os.path.join(folder, "Vexa_Emberon.exe")), duration_ms))
        r = run_program(cmd, folder, folder, "run", duration_ms + 600000, sample=(period, samples_file), env=env)
    problems = []
    if r.outcome != "exit" or r.code != 0:
        problems.append(r.describe())
    samples = read_samples(samples_file)
    settle = cfg.settle_s
    figures = growth_figures(samples, settle)
    if which == "legacy":
        try:
            root = ET.parse(os.path.join(folder, "gpu-temperature.xml")).getroot()
            elements = len(root.findall("temperature"))
            ending = "temperature log parses (%d elements)" % elements
            if elements == 0:
                problems.append("temperature log has no temperature element")
        except (OSError, ET.ParseError) as e:
            ending = "temperature log does not parse"
            problems.append("gpu-temperature.xml: %s" % e)
    else:
        try:
            _, rows = csv_rows(os.path.join(folder, "_vexa_emberon_scores.csv"), 13)
            ending = "CSV parses (%d row)" % len(rows)
            if len(rows) != 1 or rows[0][7] != str(duration_ms):
                problems.append("expected one row of %d ms: %r" % (duration_ms, rows))
        except (OSError, ValueError) as e:
            ending = "CSV does not parse"
            problems.append("_vexa_emberon_scores.csv: %s" % e)
    name = "VexaEmberon fur GL2 stability run" if which == "legacy" else "Vexa_Emberon GPU core burner"
    line = "soak   %-36s %.0f min, %d samples" % (name + ":", r.ms / 60000, len(samples))
    if figures:
        private, private_growth, handles, handle_growth, anon_growth = figures
        line += (", after %d min: private bytes %.1f MB %+.2f MB, handles %d %+d, resident anon %+.1f MB"
                 % (settle // 60, private / MB, private_growth / MB, handles, handle_growth, anon_growth / MB))
        if cfg.growth_limits:
            if private_growth >= MB:
                problems.append("private bytes grew by %.2f MB" % (private_growth / MB))
            if handle_growth > 0:
                problems.append("handles grew by %d" % handle_growth)
    elif cfg.growth_limits:
        problems.append("no samples after %d s" % settle)
    line += ", %s  %s" % (ending, "PASS" if not problems else "FAIL")
    return line, problems


def run_soak(cfg):
    results = pool_map(2, lambda w: soak_one(cfg, w), ["legacy", "host"])
    ok = True
    for line, problems in results:
        say(line)
        for p in problems:
            say("  - %s" % p)
        ok = ok and not problems
    return ok


# --------------------------------------------------------------------------
# Damaged inputs


LEGACY_SWITCHES = [
    "/version", "/display_gui=%d", "/nomenubar", "/noscore", "/fullscreen", "/fullscreen=%d", "/width=%s",
    "/height=%s", "/msaa=%s", "/run_mode=%s", "/contest_mode=%s", "/max_time=%s", "/max_frames=%s",
    "/xtreme_burn_in", "/log_temperature", "/log_score", "/disable_catalyst_warning", "/render_post_fx=%d",
    "/render_vexa_logo=%d", "/render_e_logo=%d", "/render_gpu_monitor=%d", "/render_temp_graph=%d",
    "/render_general_indicators=%d", "/enable_vt_osd_fix=%d", "/no_visual_indicators", "/dmsize=%s",
    "/test3d=%s", "/api3d=%s", "/gl3_core_profile", "/furry_vexa", "/furry_hd6970", "/furry_torus", "/display_dm",
    "/log_gl_errors", "/no_music", "/process_priority=%s", "/process_affinity=%s",
]
HOST_SWITCHES = [
    "/nogui", "/demofile=\"%s\"", "/width=%s", "/height=%s", "/verbose", "/fullscreen", "/antialiasing=%s",
    "/threaded_rendering", "/glinfo", "/tess_level_outer=%s", "/tess_level_inner=%s", "/vbo_usage=%s",
    "/ibo_usage=%s", "/benchmark_duration_ms=%s", "/benchmark_log_score", "/benchmark_display_score_box",
    "/disable_opengl_support_check", "/benchmark_preset_p", "/benchmark_preset_x_fhd", "/benchmark_preset_x_wqhd",
    "/connect_to_tachyra_engine", "/test3d_name=%s", "/tl=%s", "/log_temperature",
    "/polling_interval_micro_sec=%s", "/update_gpu_data=%s", "/x_offset=%s", "/y_offset=%s",
    "/print_num_frames_console", "/glmajor=%s", "/glminor=%s", "/boxes_transparency=%s", "/x_display_name=%s",
    "/noload_plugin_physx",
]
VALUES = ["0", "1", "2", "3", "4", "8", "64", "2003", "2006", "2002", "2101", "2205", "1000", "1020", "1202",
          "1201", "1100", "-1", "-5", "65", "300", "100000", "2147483647", "-2147483648", "99999999999", "1e9",
          "abc", "", "%s%s%s%n", "GL_STATIC_DRAW", "GL_STREAM_READ", "BENCHMARK", "\xe9t\xe9", "x" * 300,
          "..\\..\\x.xml", "C:\\nowhere\\scene.xml", "scene.xml", "\"", "%%", "0x10"]


def random_command_line(rng, switches):
    parts = []
    for _ in range(rng.randrange(1, 9)):
        sw = rng.choice(switches)
        if "%d" in sw:
            sw = sw.replace("%d", rng.choice(["0", "1", "2", "-1", "7", "x"]))
        if "%s" in sw:
            sw = sw.replace("%s", rng.choice(VALUES))
        parts.append(sw)
    line = rng.choice([" ", "  ", "\t"]).join(parts)
    if rng.randrange(6) == 0:
        line = line.replace(" ", "")  # switches run together: found by substring search all the same
    return line


# Kinds of damaged input, in a fixed pattern of 50 (case number modulo 50):
# the proportions of the run.
PATTERN = (["options"] * 9 + ["conf"] * 7 + ["scene"] * 8 + ["reply"] * 7 + ["music"] * 5 + ["profile"] * 6 +
           ["cmd_legacy"] * 4 + ["cmd_host"] * 4)


class Case:
    def __init__(self, number, kind):
        self.number, self.kind = number, kind
        self.notes = []
        self.input_name = None  # file written into the folder
        self.data = None
        self.program = None     # "legacy", "host", "scene" (host without scenes), "led", "reader"
        self.arguments = ""
        self.env = {}
        self.close_after = 60000
        self.from_window = False


def seed_files(cfg):
    """Real files to damage: what the programs wrote themselves, and the
    project's own scenes, profiles, music and recorded replies."""
    seeds = os.path.join(cfg.work, "fuzz", "seeds")
    os.makedirs(seeds, exist_ok=True)
    found = {}
    # startup_options.xml as the launcher leaves it when closed.
    options = os.path.join(seeds, "startup_options.xml")
    if not os.path.exists(options):
        folder = os.path.join(cfg.work, "fuzz", "seed-legacy")
        stage(folder, LEGACY_FILES)
        r = run_program(quoted(os.path.join(folder, "VexaEmberon.exe")), folder, folder, "seed", 180000,
                        close_after_ms=3000, from_window=True)
        if not os.path.exists(os.path.join(folder, "startup_options.xml")):
            raise SystemExit("could not make startup_options.xml (%s)" % r.describe())
        shutil.copy2(os.path.join(folder, "startup_options.xml"), options)
    found["options"] = [options]
    # conf.xml as the host leaves it.
    conf = os.path.join(seeds, "conf.xml")
    if not os.path.exists(conf):
        folder = os.path.join(cfg.work, "fuzz", "seed-host")
        stage(folder, HOST_FILES)
        r = run_program(quoted(os.path.join(folder, "Vexa_Emberon.exe")) + " /help /width=640 /height=360",
                        folder, folder, "seed", 180000)
        if not os.path.exists(os.path.join(folder, "conf.xml")):
            raise SystemExit("could not make conf.xml (%s)" % r.describe())
        shutil.copy2(os.path.join(folder, "conf.xml"), conf)
    found["conf"] = [conf]
    scenes_dir = os.path.join(ROOT, "datalib", "emberon_data_x64", "scenes")
    found["scene"] = [os.path.join(ROOT, "host64", "scenes", "minimal_scene.xml")] * 4 + sorted(
        os.path.join(scenes_dir, n) for n in os.listdir(scenes_dir) if n.endswith(".xml"))
    found["profile"] = sorted(os.path.join(PROFILES, n) for n in os.listdir(PROFILES) if n.endswith(".profile"))
    found["profile"].append(os.path.join(ROOT, "legacy", "shell", "tests", "data", "two_gpus.profile"))
    found["music"] = [os.path.join(BIN, "Audio", "zik.ogg")]
    replies = os.path.join(HERE, "replies")
    found["reply"] = sorted(os.path.join(replies, n) for n in os.listdir(replies))
    return found


def make_case(cfg, number, seeds):
    kind = PATTERN[number % len(PATTERN)]
    case = Case(number, kind)
    pick = random.Random("%d:%d:pick" % (cfg.seed, number))
    damage_rng = mutate.case_rng(cfg.seed, number)

    def damaged(source, style):
        with open(source, "rb") as f:
            data = f.read()
        case.notes.append(os.path.relpath(source, ROOT))
        out, notes = mutate.mutate(data, damage_rng, style)
        case.notes.extend(notes)
        return out

    profile = {"VEXA_GPU_PROFILE": "%PROFILE%"}
    if kind == "options":
        case.program, case.input_name = "legacy", "startup_options.xml"
        case.data = damaged(pick.choice(seeds["options"]), "xml")
        case.env = profile
        # The command line keeps the run short and without the launcher; the
        # file's other values are used as they come (a small window for the
        # runs: the file's own size makes each run slow).
        case.arguments = pick.choice([
            "/display_gui=0 /test3d=0",
            "/display_gui=0 /test3d=2003 /run_mode=1 /max_time=300 /max_frames=0 /noscore /width=96 /height=64",
            "/display_gui=0 /test3d=2006 /run_mode=1 /max_time=300 /max_frames=0 /noscore /width=96 /height=64",
        ])
    elif kind == "conf":
        case.program, case.input_name = "scene", "conf.xml"
        case.data = damaged(pick.choice(seeds["conf"]), "xml")
        case.arguments = pick.choice(["/help", "/nogui /benchmark_duration_ms=300 /demofile=\"minimal.xml\"",
                                      "/benchmark_duration_ms=300"])
    elif kind == "scene":
        case.program, case.input_name = "scene", "damaged_scene.xml"
        case.data = damaged(pick.choice(seeds["scene"]), "xml")
        case.arguments = "/nogui /benchmark_duration_ms=500 /width=96 /height=64 /demofile=\"damaged_scene.xml\""
    elif kind == "reply":
        case.program, case.input_name = "reader", "reply.bin"
        case.data = damaged(pick.choice(seeds["reply"]), "text")
        case.arguments = "reply reply.bin"
    elif kind == "music":
        case.program, case.input_name = "reader", "music.ogg"
        case.data = damaged(seeds["music"][0], "binary")
        case.arguments = "music music.ogg"
    elif kind == "profile":
        case.input_name = "damaged.profile"
        case.data = damaged(pick.choice(seeds["profile"]), "text")
        case.env = {"VEXA_GPU_PROFILE": "%INPUT%"}
        case.program = pick.choice(["legacy", "legacy", "legacy", "led"])
        if case.program == "legacy":
            case.arguments = pick.choice([
                "/display_gui=0 /test3d=0",
                "/display_gui=0 /test3d=2003 /run_mode=1 /max_time=300 /width=96 /height=64 /noscore "
                "/render_gpu_monitor=1 /render_temp_graph=1 /log_temperature",
            ])
        else:
            case.close_after, case.from_window = 2000, True
            case.env["VEXA_EMBERON_UNATTENDED"] = "3600000"
    elif kind == "cmd_legacy":
        case.program = "legacy"
        case.env = profile
        case.arguments = random_command_line(pick, LEGACY_SWITCHES)
        case.notes.append("command line")
        if "/display_gui=0" not in case.arguments.replace(" ", ""):
            case.close_after, case.from_window = 3000, True  # the launcher, closed as a user would
    else:
        case.program = "host"
        case.arguments = random_command_line(pick, HOST_SWITCHES)
        case.notes.append("command line")
    return case


def program_folder(cfg, slot, program):
    folder = os.path.join(cfg.work, "fuzz", "slot%d" % slot, program)
    if not os.path.isdir(folder):
        if program == "legacy":
            stage(folder, LEGACY_FILES)
        elif program == "scene":
            stage(folder, HOST_FILES)
            os.replace(os.path.join(folder, "emberon_data_x64.dll"),
                       os.path.join(folder, "emberon_data_x64_full.dll"))
            shutil.copy2(os.path.join(TOOLS_BIN, "sceneless", "emberon_data_x64.dll"), folder)
            shutil.copy2(os.path.join(ROOT, "host64", "scenes", "minimal_scene.xml"),
                         os.path.join(folder, "minimal.xml"))
        elif program == "host":
            stage(folder, HOST_FILES)
        elif program == "led":
            stage(folder, LED_FILES)
        else:
            os.makedirs(folder)
            for name in ("reliability_reader.exe", "OpenAL32.dll"):
                shutil.copy2(os.path.join(TOOLS_BIN, name), folder)
        with open(os.path.join(folder, ".pristine"), "w") as f:
            f.write("\n".join(sorted(os.listdir(folder))))
    # Whatever the last case left there goes.
    keep = set(read_text(os.path.join(folder, ".pristine")).split("\n")) | {".pristine"}
    for name in os.listdir(folder):
        if name not in keep:
            path = os.path.join(folder, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return folder


EXE = {"legacy": "VexaEmberon.exe", "scene": "Vexa_Emberon.exe", "host": "Vexa_Emberon.exe", "led": "vexa-gtx-led-controller.exe",
       "reader": "reliability_reader.exe"}


def evidence(case, folder, result):
    """What the case must show besides ending by itself: '' when all is well."""
    code = result.code
    if case.program == "legacy":
        log = read_text(os.path.join(folder, "emberon_log.txt"))
        if code not in LEGACY_CODES:
            return "exit code %d" % code
        if not any(t in log for t in ("Exit from Vexa Emberon.", "Bye!", "FATAL ERROR", "Vexa Emberon v2.5.6")):
            return "the log has no closing line"
        written = os.path.join(folder, "startup_options.xml")
        if case.input_name != "startup_options.xml" and os.path.exists(written):
            try:
                ET.parse(written)
            except ET.ParseError as e:
                return "the startup_options.xml it wrote does not parse: %s" % e
    elif case.program in ("scene", "host"):
        log = read_text(os.path.join(folder, "_vexa_emberon_log.txt"))
        if code not in HOST_CODES:
            return "exit code %d" % code
        if "Exit from Vexa Emberon." not in log:
            return "the log has no closing line"
        try:
            root = ET.parse(os.path.join(folder, "conf.xml")).getroot()
            if root.tag != "emberon" or root.find("config") is None:
                return "the conf.xml it wrote lacks emberon/config"
        except (OSError, ET.ParseError) as e:
            return "the conf.xml it wrote does not parse: %s" % e
    elif case.program == "led":
        if code not in LED_CODES:
            return "exit code %d" % code
    else:
        if code != 0 or not re.search(r"^(reply|music): ", result.output, re.M):
            return "no result line (exit code %d)" % code
    return ""


def run_case(cfg, case, slot):
    folder = program_folder(cfg, slot, case.program)
    if case.input_name:
        with open(os.path.join(folder, case.input_name), "wb") as f:
            f.write(case.data)
    env = {}
    for k, v in case.env.items():
        env[k] = v.replace("%PROFILE%", winpath(MIXED_PROFILE)).replace(
            "%INPUT%", winpath(os.path.join(folder, case.input_name or "")))
    cmd = quoted(os.path.join(folder, EXE[case.program])) + " " + case.arguments
    logs = os.path.join(cfg.work, "fuzz", "slot%d" % slot)
    r = run_program(cmd, folder, logs, "case", cfg.case_bound_ms, close_after_ms=case.close_after,
                    from_window=case.from_window, env=env)
    if r.outcome == "crash":
        problem = "crash: " + r.describe()
    elif r.outcome == "hang":
        problem = "hang: " + r.describe()
    elif r.outcome != "exit":
        problem = r.describe()
    else:
        problem = evidence(case, folder, r)
    if problem:
        kept = os.path.join(cfg.work, "fuzz", "failed", "case%05d" % case.number)
        if os.path.isdir(kept):
            shutil.rmtree(kept)
        shutil.copytree(folder, kept)
        for name in ("case.cmd", "case.out", "case.result"):
            if os.path.exists(os.path.join(logs, name)):
                shutil.copy2(os.path.join(logs, name), kept)
        say("FAIL case %d (%s, seed %d): %s\n  input: %s\n  kept in %s\n  again: tools/reliability.sh --only "
            "fuzz --seed %d --case %d" % (case.number, case.kind, cfg.seed, problem, "; ".join(case.notes),
                                          os.path.relpath(kept, ROOT), cfg.seed, case.number))
    return case, r, problem


def run_fuzz(cfg):
    # Case folders of an earlier run hold the programs of its build.
    for slot in range(cfg.jobs):
        shutil.rmtree(os.path.join(cfg.work, "fuzz", "slot%d" % slot), ignore_errors=True)
    seeds = seed_files(cfg)
    numbers = cfg.only_cases if cfg.only_cases else range(cfg.cases)
    cases = [make_case(cfg, n, seeds) for n in numbers]
    slots = list(range(cfg.jobs))
    free = list(slots)
    lock = threading.Lock()

    # A line every tenth of a long run (the full run takes half an hour).
    done = [0, 0]
    step = max(100, len(cases) // 10)

    def work(case):
        with lock:
            slot = free.pop()
        result = None
        try:
            result = run_case(cfg, case, slot)
            return result
        finally:
            with lock:
                free.append(slot)
                done[0] += 1
                done[1] += 0 if result and not result[2] else 1
                if done[0] % step == 0 and done[0] < len(cases):
                    say("fuzz   %d of %d damaged inputs run, %d failed so far (%.0f s)" % (
                        done[0], len(cases), done[1], time.time() - started))

    started = time.time()
    results = pool_map(cfg.jobs, work, cases)
    crashes = sum(1 for _, r, _ in results if r.outcome == "crash")
    hangs = sum(1 for _, r, _ in results if r.outcome == "hang")
    other = sum(1 for _, r, p in results if p and r.outcome not in ("crash", "hang"))
    by_kind = {}
    for c, r, _ in results:
        by_kind.setdefault(c.kind, []).append(r.ms / 1000)
    slowest = max((r.ms for _, r, _ in results), default=0) / 1000
    kinds = ", ".join("%d %s %.0f/%.0f s" % (len(by_kind[k]), k, sum(by_kind[k]) / len(by_kind[k]), max(by_kind[k]))
                      for k in sorted(by_kind))
    ok = crashes == hangs == other == 0
    say("fuzz   %d damaged inputs (kind, count, mean/slowest: %s), seed %d: %d crashes, %d hangs, %d without their log line or exit code; "
        "slowest %.1f s, %.0f s in all  %s" % (len(results), kinds, cfg.seed, crashes, hangs, other, slowest,
                                               time.time() - started, "PASS" if ok else "FAIL"))
    return ok


# --------------------------------------------------------------------------


def build(no_build):
    if no_build:
        return
    for step in (["cmake", "--preset", "x86_64"], ["cmake", "--build", "--preset", "x86_64"]):
        done = subprocess.run(step, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            sys.stdout.write(done.stdout.decode("utf-8", "replace")[-4000:])
            raise SystemExit("reliability: the x86_64 build failed")


def main():
    parser = argparse.ArgumentParser(prog="tools/reliability.sh", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--short", action="store_true",
                        help="the test command's form: 10 cycles, a 2-minute soak without growth limits, "
                             "100 damaged inputs")
    parser.add_argument("--only", default="cycles,soak,fuzz", help="checks to run, comma-separated")
    parser.add_argument("--jobs", type=int, default=3, help="programs run side by side (cycles, fuzz)")
    parser.add_argument("--seed", type=int, default=None, help="seed of the damaged inputs (default: the date)")
    parser.add_argument("--cases", type=int, default=None, help="number of damaged inputs")
    parser.add_argument("--case", type=int, action="append", help="run only this damaged input (repeatable)")
    parser.add_argument("--soak-minutes", type=float, default=None)
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "reliability"))
    parser.add_argument("--no-build", action="store_true", help="use the x86_64 tree as it is")
    args = parser.parse_args()

    cfg = argparse.Namespace()
    cfg.work = os.path.abspath(args.work)
    cfg.jobs = max(1, args.jobs)
    cfg.seed = args.seed if args.seed is not None else int(time.strftime("%Y%m%d"))
    cfg.only_cases = args.case
    cfg.case_bound_ms = 300000
    if args.short:
        cfg.cycle_counts = {"legacy": 4, "host": 3, "led": 3}
        cfg.cases = 100
        cfg.soak_minutes, cfg.sample_ms, cfg.settle_s, cfg.growth_limits = 2, 10000, 60, False
    else:
        cfg.cycle_counts = {"legacy": 200, "host": 100, "led": 50}
        cfg.cases = 1000
        cfg.soak_minutes, cfg.sample_ms, cfg.settle_s, cfg.growth_limits = 60, 60000, 300, True
    if args.cases is not None:
        cfg.cases = args.cases
    if args.soak_minutes is not None:
        cfg.soak_minutes = args.soak_minutes
        if cfg.soak_minutes * 60 <= cfg.settle_s + cfg.sample_ms / 1000:
            cfg.growth_limits = False
    checks = [c.strip() for c in args.only.split(",") if c.strip()]
    unknown = set(checks) - {"cycles", "soak", "fuzz"}
    if unknown:
        parser.error("unknown check(s): %s" % ", ".join(sorted(unknown)))

    held = lock_work(cfg.work)  # noqa: F841 (held until the run ends)
    build(args.no_build)
    take_snapshot(cfg.work)
    started = time.time()
    say("reliability: %s form, checks %s, %d jobs, work files in %s" % (
        "short" if args.short else "full", ",".join(checks), cfg.jobs, os.path.relpath(cfg.work, ROOT)))
    outcome = {}
    # The soak measures memory and handles, which the load does not change:
    # it runs beside the other checks.
    soak_thread = None
    if "soak" in checks:
        soak_thread = threading.Thread(target=lambda: outcome.__setitem__("soak", run_soak(cfg)))
        soak_thread.start()
    if "cycles" in checks:
        outcome["cycles"] = run_cycles(cfg)
    if "fuzz" in checks:
        outcome["fuzz"] = run_fuzz(cfg)
    if soak_thread:
        soak_thread.join()
    ok = all(outcome.get(c, False) for c in checks)
    say("reliability: %s in %.0f s" % ("PASS" if ok else "FAIL", time.time() - started))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
