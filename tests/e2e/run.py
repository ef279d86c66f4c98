"""Runs one end-to-end test file for CTest: exit 0 when every test passed,
1 on any failure, and 77 (CTest's SKIP_RETURN_CODE) when nothing failed but
some test skipped, so that a skipped peer or root-only path shows as skipped
in CTest's summary instead of passing quietly."""

import importlib.util
import os
import sys
import unittest

SKIPPED = 77


def main(path):
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    spec = importlib.util.spec_from_file_location("e2e_under_test", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped:
        print("\n%d test(s) skipped:" % len(result.skipped))
        for test, reason in result.skipped:
            print("  %s: %s" % (test.id(), reason))
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
