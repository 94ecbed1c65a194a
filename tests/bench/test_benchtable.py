#!/usr/bin/env python3
"""scripts/bench-table: how each goal is judged, and when the table fails."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
path = os.path.join(here, "..", "..", "scripts", "bench-table")
loader = importlib.machinery.SourceFileLoader("bench_table", path)
module_spec = importlib.util.spec_from_loader("bench_table", loader)
bench_table = importlib.util.module_from_spec(module_spec)
loader.exec_module(bench_table)


class Judge(unittest.TestCase):
    # (name, now, floor, goal, met)
    CASES = [
        ("ratio within", "12", "10", "ratio<=1.2", True),
        ("ratio over", "12.1", "10", "ratio<=1.2", False),
        ("ratio without a floor", "12", "-", "ratio<=1.2", False),
        ("absolute within", "16", "-", "now<=16", True),
        ("absolute over", "17", "-", "now<=16", False),
        ("floor plus within", "38", "30", "now<=floor+8", True),
        ("floor plus over", "38.5", "30", "now<=floor+8", False),
        ("scaled floor plus within", "292", "35", "now<=1.2*floor+250", True),
        ("scaled floor plus over", "293", "35", "now<=1.2*floor+250", False),
        ("scaled floor without a floor", "100", "-", "now<=1.2*floor+250", False),
        ("a failed run", "fail", "35", "now<=1.2*floor+250", False),
        ("a scale on a ratio is no goal", "10", "9", "ratio<=2*floor+1", False),
        ("a scale without the floor is no goal", "10", "9", "now<=2*5", False),
        ("an unknown goal", "10", "9", "faster", False),
    ]

    def test_goals(self):
        for name, now, floor, goal, met in self.CASES:
            with self.subTest(name):
                self.assertEqual(bench_table.judge(now, floor, goal)[1], met)


class Table(unittest.TestCase):
    def status(self, lines):
        with contextlib.redirect_stdout(io.StringIO()) as out:
            status = bench_table.table(lines)
        return status, out.getvalue()

    def test_missed_goal_is_no_failure(self):
        status, out = self.status(["ROW\tslow\t20\t10\tms\tratio<=1.2\n"])
        self.assertEqual(status, 0)
        self.assertIn("| no ", out)

    def test_failed_figure_or_benchmark_fails(self):
        for name, lines in [
            ("fail figure", ["ROW\tbroken\tfail\t10\tms\tratio<=1.2\n"]),
            ("benchmark failed", ["ROW\tfine\t1\t10\tms\tratio<=1.2\n", "FAIL\tbench_store\texit status 1\n"]),
        ]:
            with self.subTest(name):
                self.assertEqual(self.status(lines)[0], 1)


if __name__ == "__main__":
    sys.exit(unittest.main())
