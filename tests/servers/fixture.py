"""Starts and stops the loopback servers for a test run (the CTest fixture "loopback").

    fixture.py start --state DIR     start servers.py in the background, wait for servers.json
                                     (--only-http: the plain HTTP server alone)
    fixture.py stop --state DIR      stop it by the pid in servers.json, leave nothing running

Test runs that overlap in one build tree share one server process: each run holds a lease
(named after the process that runs the fixture, CTest itself) and the last run to stop
ends the server. The server ends by itself, too, once no leaseholder is alive.
"""

import argparse
import contextlib
import fcntl
import json
import os
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import leases  # noqa: E402
from servers import source_digest  # noqa: E402

START_TIMEOUT = 30
TERM_TIMEOUT = 10
KILL_TIMEOUT = 5
LOCK_TIMEOUT = 90


class Paths:
    def __init__(self, state):
        self.state = os.path.abspath(state)
        self.json = os.path.join(self.state, "servers.json")
        self.log = os.path.join(self.state, "servers.log")
        self.leases = os.path.join(self.state, "leases")
        self.lock = os.path.join(self.state, "lock")


@contextlib.contextmanager
def locked(paths):
    """Serialises starters and stoppers of one state directory (bounded wait)."""
    with open(paths.lock, "w") as f:
        deadline = time.monotonic() + LOCK_TIMEOUT
        while True:
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise SystemExit("fixture: %s stayed locked for %d s" % (paths.lock, LOCK_TIMEOUT))
                time.sleep(0.1)
        try:
            yield
        finally:
            fcntl.flock(f, fcntl.LOCK_UN)


def read_info(paths):
    try:
        with open(paths.json) as f:
            return json.load(f)
    except (FileNotFoundError, ValueError):
        return None


def is_our_server(pid, start_time, paths):
    """True while pid is the servers.py of this state directory that started at start_time."""
    if leases.process_start_time(pid) != start_time:
        return False
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            argv = f.read().decode("utf-8", "replace").split("\0")
    except OSError:
        return False
    return any(a.endswith("servers.py") for a in argv) and paths.state in argv


def show_log(paths, lines=60):
    try:
        with open(paths.log, errors="replace") as f:
            tail = f.readlines()[-lines:]
    except FileNotFoundError:
        tail = ["(no log)\n"]
    print("---- %s (last %d lines) ----" % (paths.log, lines))
    sys.stdout.write("".join(tail))
    print("----")


def wait_gone(pid, start_time, paths, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not is_our_server(pid, start_time, paths):
            return True
        time.sleep(0.05)
    return not is_our_server(pid, start_time, paths)


def session_members(sid):
    """Pids of live processes in session sid (the server runs in a session of its own)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] not in ("Z", "X") and int(fields[3]) == sid:
            found.append(int(name))
    return found


def terminate(info, paths):
    """SIGTERM, a bounded wait, then SIGKILL. True if the server ended on SIGTERM alone."""
    pid, start_time = info["pid"], info["start_time"]
    clean = True
    if is_our_server(pid, start_time, paths):
        os.kill(pid, signal.SIGTERM)
        if not wait_gone(pid, start_time, paths, TERM_TIMEOUT):
            print("fixture: server %d ignored SIGTERM for %d s; killing it" % (pid, TERM_TIMEOUT))
            clean = False
            os.kill(pid, signal.SIGKILL)
            wait_gone(pid, start_time, paths, KILL_TIMEOUT)
    # Anything the server started lives in its session; nothing of it may outlive the run.
    # What is still on its way out (the server's last threads, nginx) gets a bounded wait.
    deadline = time.monotonic() + TERM_TIMEOUT
    while session_members(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    for member in session_members(pid):
        print("fixture: killing leftover process %d of the server's session" % member)
        clean = False
        with contextlib.suppress(ProcessLookupError):
            os.kill(member, signal.SIGKILL)
    with contextlib.suppress(FileNotFoundError):
        os.remove(paths.json)
    return clean


def ports_answer(info):
    for name in ("http", "https", "ftp", "smtp"):
        if name not in info:
            continue
        try:
            socket.create_connection((info["host"], info[name]["port"]), timeout=2).close()
        except OSError as e:
            print("fixture: %s port %d does not answer: %s" % (name, info[name]["port"], e))
            return False
    return True


def start(paths, only_http=False):
    os.makedirs(paths.state, exist_ok=True)
    with locked(paths):
        os.makedirs(paths.leases, exist_ok=True)
        leases.prune(paths.leases)
        own = leases.take(paths.leases, os.getppid())
        others = [n for n in leases.live(paths.leases) if n != own]
        info = read_info(paths)
        if info and is_our_server(info["pid"], info["start_time"], paths):
            if info.get("source") == source_digest() or others:
                if info.get("source") != source_digest():
                    print("fixture: the running server is of older code, but other runs use it")
                print("fixture: sharing the running servers (pid %d) with %s" % (info["pid"], ", ".join(others) or "no one"))
                return 0
            print("fixture: replacing the servers of older code (pid %d)" % info["pid"])
            terminate(info, paths)
        elif info:
            os.remove(paths.json)

        with open(paths.log, "wb") as log:
            proc = subprocess.Popen([sys.executable, os.path.join(HERE, "servers.py"), "--state", paths.state,
                                     "--leases", paths.leases] + (["--only-http"] if only_http else []),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                    cwd=paths.state, start_new_session=True)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and proc.poll() is None:
            info = read_info(paths)
            if info and info.get("pid") == proc.pid:
                if ports_answer(info):
                    print("fixture: servers ready (pid %d): %s" % (proc.pid, paths.json))
                    proc.returncode = 0        # not ours to wait for any more: it serves on
                    return 0
                break
            time.sleep(0.05)

        if proc.poll() is None:
            print("fixture: servers not ready after %d s" % START_TIMEOUT)
            proc.kill()
            proc.wait(KILL_TIMEOUT)
        else:
            print("fixture: servers.py exited with %d before it was ready" % proc.returncode)
        for member in session_members(proc.pid):
            with contextlib.suppress(ProcessLookupError):
                os.kill(member, signal.SIGKILL)
        leases.release(paths.leases, own)
        show_log(paths)
        return 1


def stop(paths):
    if not os.path.isdir(paths.state):
        print("fixture: no state directory %s; nothing to stop" % paths.state)
        return 0
    with locked(paths):
        if os.path.isdir(paths.leases):
            leases.release(paths.leases, "%d-%s" % (os.getppid(), leases.process_start_time(os.getppid())))
            leases.prune(paths.leases)
            others = leases.live(paths.leases)
        else:
            others = []
        info = read_info(paths)
        if info is None:
            print("fixture: no servers running")
            return 0
        if others:
            print("fixture: servers (pid %d) stay for the runs holding %s" % (info["pid"], ", ".join(others)))
            return 0
        if not is_our_server(info["pid"], info["start_time"], paths):
            print("fixture: server %d had ended before it was stopped" % info["pid"])
            terminate(info, paths)
            show_log(paths)
            return 1
        clean = terminate(info, paths)
        print("fixture: servers (pid %d) stopped" % info["pid"])
        if not clean:
            show_log(paths)
        return 0 if clean else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("--state", required=True)
    parser.add_argument("--only-http", action="store_true")
    args = parser.parse_args()
    paths = Paths(args.state)
    return start(paths, args.only_http) if args.action == "start" else stop(paths)


if __name__ == "__main__":
    sys.exit(main())
