#!/usr/bin/env python3
"""Reads ctest's JUnit files for tools/run-ctest.sh.

  junit-report.py failed FIRST.xml
      the names of the failed cases, one per line
  junit-report.py summary FIRST.xml [SECOND.xml]
      the cases that passed only on their second try (with the last lines of
      their first failure), the cases that failed twice, the cases that did
      not run, the ten slowest cases of the first run, and a closing line
      "passed=N failed=N retried=N skipped=N notrun=N"
  junit-report.py slowest N FILE.xml...
      the N slowest cases of the files, slowest first

A case that ctest reports "Not Run" (its program or a required file is
missing) counts as failed: only a case that skips itself (SKIP_RETURN_CODE,
SKIP_REGULAR_EXPRESSION, as GoogleTest's skips are registered) or one that
is disabled counts as skipped.
"""
import os
import sys
import xml.etree.ElementTree as ET

TAIL_LINES = 15


def outcome_of(case):
    """'passed', 'failed', 'skipped' or 'notrun' for one <testcase>."""
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if case.get("status") == "disabled":
        return "skipped"
    skipped = case.find("skipped")
    if case.get("status") == "notrun" or skipped is not None:
        # ctest writes "SKIP_RETURN_CODE=N" or "SKIP_REGULAR_EXPRESSION_MATCHED"
        # for a case that skipped itself; anything else ("Unable to find
        # executable", "Required Files Missing", ...) kept it from running.
        message = skipped.get("message", "") if skipped is not None else ""
        return "skipped" if message.startswith("SKIP_") else "notrun"
    return "passed"


def read_cases(path):
    """name -> (outcome, output, seconds)."""
    cases = {}
    if not path or not os.path.exists(path) or os.path.getsize(path) == 0:
        return cases
    for case in ET.parse(path).getroot().iter("testcase"):
        try:
            seconds = float(case.get("time", "0"))
        except ValueError:
            seconds = 0.0
        out = case.findtext("system-out") or ""
        cases[case.get("name", "")] = (outcome_of(case), out, seconds)
    return cases


def slowest(cases, n):
    """Lines "  SECONDS s  NAME" of the n slowest of (name, seconds) pairs."""
    ranked = sorted(cases, key=lambda item: item[1], reverse=True)[:n]
    return [f"  {seconds:7.1f} s  {name}" for name, seconds in ranked]


def tail(text, n=TAIL_LINES):
    lines = [l for l in text.rstrip().splitlines()]
    return lines[-n:]


def main(argv):
    if len(argv) >= 3 and argv[1] == "failed":
        for name, (outcome, _, _) in read_cases(argv[2]).items():
            if outcome == "failed":
                print(name)
        return 0
    if len(argv) >= 3 and argv[1] == "summary":
        first = read_cases(argv[2])
        second = read_cases(argv[3] if len(argv) > 3 else None)
        passed = failed = skipped = 0
        retried, hard, notrun = [], [], []
        for name, (outcome, out, _) in first.items():
            if outcome == "passed":
                passed += 1
            elif outcome == "skipped":
                skipped += 1
            elif outcome == "notrun":
                failed += 1
                notrun.append((name, out))
            elif second.get(name, ("failed",))[0] == "passed":
                passed += 1
                retried.append((name, out))
            else:
                failed += 1
                hard.append(name)
        if retried:
            print(f"[ctest] {len(retried)} case(s) passed only on their second try:")
            for name, out in retried:
                print(f"  {name} -- first failure ended with:")
                for line in tail(out) or ["(no output)"]:
                    print(f"    | {line}")
        if hard:
            print(f"[ctest] {len(hard)} case(s) failed twice:")
            for name in hard:
                print(f"  {name}")
        if notrun:
            print(f"[ctest] {len(notrun)} case(s) did not run (Not Run), which fails the run:")
            for name, out in notrun:
                print(f"  {name} -- {(tail(out, 1) or ['(no reason given)'])[0]}")
        if first:
            print("[ctest] the ten slowest cases:")
            for line in slowest([(name, case[2]) for name, case in first.items()], 10):
                print(line)
        print(f"passed={passed} failed={failed} retried={len(retried)} skipped={skipped} "
              f"notrun={len(notrun)}")
        return 0
    if len(argv) >= 4 and argv[1] == "slowest":
        cases = []
        for path in argv[3:]:
            cases += [(name, case[2]) for name, case in read_cases(path).items()]
        for line in slowest(cases, int(argv[2])):
            print(line)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
