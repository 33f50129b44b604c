"""What the probe's script tests share: a check that says ok or FAIL with
what it got, and the list of those that failed."""

FAILED = []


def check(what, actual, expected):
    if actual != expected:
        FAILED.append(what)
        print(f"FAIL {what}: got {actual!r}, expected {expected!r}")
    else:
        print(f"ok   {what}")
