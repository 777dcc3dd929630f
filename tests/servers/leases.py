"""Leases on the shared loopback servers: one empty file per user process.

A lease is named "PID-START" (START: the kernel's start time of that process), so a lease
of a process that has ended, or of a pid since reused, counts as dead."""

import os


def process_start_time(pid):
    """The kernel's start time of a process (clock ticks since boot), or None if it is gone.

    A zombie counts as gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    if fields[0] in ("Z", "X"):
        return None
    try:
        return int(fields[19])
    except (IndexError, ValueError):
        return None


def _alive(name):
    try:
        pid, start = (int(x) for x in name.split("-"))
    except ValueError:
        return False
    return process_start_time(pid) == start


def live(directory):
    """The names of the leases whose processes still run."""
    try:
        names = os.listdir(directory)
    except FileNotFoundError:
        return []
    return [n for n in names if _alive(n)]


def prune(directory):
    """Removes the leases of processes that have ended."""
    for name in os.listdir(directory):
        if not _alive(name):
            try:
                os.remove(os.path.join(directory, name))
            except FileNotFoundError:
                pass


def take(directory, pid):
    os.makedirs(directory, exist_ok=True)
    name = "%d-%d" % (pid, process_start_time(pid))
    open(os.path.join(directory, name), "w").close()
    return name


def release(directory, name):
    try:
        os.remove(os.path.join(directory, name))
    except FileNotFoundError:
        pass
