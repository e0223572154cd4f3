#!/usr/bin/python3
"""heard.py LOG FROM PATTERN: whether Orca spoke, after line FROM of its
debug log, an utterance matching PATTERN (a regular expression). If so,
prints the utterance and how long after the key it came: the key is the
first utterance after FROM, Orca's echo of it."""
import re
import sys
from datetime import datetime

log, start, pattern = sys.argv[1], int(sys.argv[2]), re.compile(sys.argv[3])
utterance = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*)' ?\{")
first = None
with open(log, errors="replace") as f:
    for number, line in enumerate(f, 1):
        if number <= start:
            continue
        m = utterance.match(line)
        if not m:
            continue
        at = datetime.strptime(m.group(1), "%H:%M:%S.%f")
        first = first or at
        if pattern.search(m.group(2)):
            print(f"{(at - first).total_seconds():.2f} s\t{m.group(2)}")
            sys.exit(0)
sys.exit(1)
