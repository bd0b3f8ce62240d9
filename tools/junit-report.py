#!/usr/bin/env python3
"""Reads ctest's JUnit files for tools/run-ctest.sh.

  junit-report.py failed FIRST.xml
      the names of the failed cases, one per line
  junit-report.py summary FIRST.xml [SECOND.xml]
      the cases that passed only on their second try (with the last lines of
      their first failure), the cases that failed twice, and a closing line
      "passed=N failed=N retried=N skipped=N"
"""
import os
import sys
import xml.etree.ElementTree as ET

TAIL_LINES = 15


def read_cases(path):
    """name -> (outcome, output); outcome is 'passed', 'failed' or 'skipped'."""
    cases = {}
    if not path or not os.path.exists(path) or os.path.getsize(path) == 0:
        return cases
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name", "")
        if case.find("failure") is not None or case.find("error") is not None:
            outcome = "failed"
        elif case.find("skipped") is not None or case.get("status") == "notrun":
            outcome = "skipped"
        else:
            outcome = "passed"
        out = case.findtext("system-out") or ""
        cases[name] = (outcome, out)
    return cases


def tail(text, n=TAIL_LINES):
    lines = [l for l in text.rstrip().splitlines()]
    return lines[-n:]


def main(argv):
    if len(argv) >= 3 and argv[1] == "failed":
        for name, (outcome, _) in read_cases(argv[2]).items():
            if outcome == "failed":
                print(name)
        return 0
    if len(argv) >= 3 and argv[1] == "summary":
        first = read_cases(argv[2])
        second = read_cases(argv[3] if len(argv) > 3 else None)
        passed = failed = skipped = 0
        retried, hard = [], []
        for name, (outcome, out) in first.items():
            if outcome == "passed":
                passed += 1
            elif outcome == "skipped":
                skipped += 1
            elif second.get(name, ("failed", ""))[0] == "passed":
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
        print(f"passed={passed} failed={failed} retried={len(retried)} skipped={skipped}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
