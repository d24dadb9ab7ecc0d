#!/usr/bin/env python3
"""The agent against the real Thunderbird: Dovecot on loopback, Thunderbird with a fresh two-account profile,
and MPerch.exe under Wine with ProfilePath set to that profile through drive Z:. After each change the count in
the agent's tooltip must equal Thunderbird's own count within 2 s of Thunderbird settling.

    scenarios.py --agent build/win64/agent/MPerch.exe --traytip build/win64/tools/traytip.exe \
                 --poke build/win64/tools/poke.exe --run-dir build/win64/realclient [--wine-state DIR]

Without --wine-state it makes a Wine environment of its own under the run folder and ends it afterwards.
Ends with "N passed, N failed" over the scenarios.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from bed import Dovecot, Thunderbird, fresh_dir, log, run_guarded, wait_for

FOLLOW_LIMIT = 2.0  # seconds from Thunderbird settling to the agent's tooltip showing the same count
SCRIPTS = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
ACCOUNTS = ["alice", "bob"]


def z_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    """Runs Windows programs in the prefix of a Wine fixture (scripts/wine-fixture.sh)."""

    def __init__(self, state):
        self.state = os.path.abspath(state)
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.state, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=")
        with open(os.path.join(self.state, "display")) as f:
            self.env["DISPLAY"] = f.read().strip()
        self.wine = os.environ.get("WINE", "/usr/lib/wine/wine64")

    def spawn(self, *args, stdin=subprocess.DEVNULL, log_name):
        return subprocess.Popen([self.wine, *args], env=self.env, stdin=stdin,
                                stdout=open(log_name, "w"), stderr=subprocess.STDOUT, start_new_session=True)

    def run(self, *args, timeout=60):
        return subprocess.run([self.wine, *args], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout).returncode


class Tray:
    """The stand-in notification window (traytip.exe) and the tips it has received, with their times."""

    def __init__(self, wine, traytip, run_dir):
        self.path = os.path.join(run_dir, "tips.txt")
        self.proc = wine.spawn(traytip, z_path(self.path), stdin=subprocess.PIPE,
                               log_name=os.path.join(run_dir, "traytip.log"))
        wait_for("the stand-in notification window", lambda: any(e[1] == "ready" for e in self.events()), 60)

    def events(self):
        """(seconds since 1970, kind, text) for every complete line so far."""
        try:
            with open(self.path, encoding="utf-8") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        events = []
        for line in data.split("\n")[:-1]:
            stamp, _, rest = line.partition(" ")
            kind, _, text = rest.partition(" ")
            text = re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), text)
            events.append((int(stamp) / 1000.0, kind, text))
        return events

    def tips(self):
        return [(t, text) for t, kind, text in self.events() if kind == "tip"]

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)
        self.proc = None


def parse_tip(text):
    """(total, {line text}) of a tooltip: the first line is the program's name; a second line carries the count
    when it is above zero, then a line per account."""
    lines = text.split("\n")
    if len(lines) < 2:
        return 0, []
    found = re.search(r"\d+", lines[1])
    return (int(found.group()) if found else None), lines[2:]


def account_count(lines, account):
    """The count on the line that names the account (its server's name, or a user's address), 0 when no line
    names it."""
    label = account if "@" in account or " " in account else f"{account}@example.org"
    for line in lines:
        if label in line:
            numbers = re.findall(r"\d+", line.replace(label, ""))
            return int(numbers[-1]) if numbers else None
    return 0


class Agent:
    def __init__(self, wine, exe, poke, run_dir, profile):
        self.wine = wine
        self.poke = poke
        self.dir = fresh_dir(os.path.join(run_dir, "agent"))
        shutil.copy(exe, self.dir)
        lang = os.path.join(os.path.dirname(exe), "MPerch-lang")
        if os.path.isdir(lang):
            shutil.copytree(lang, os.path.join(self.dir, "MPerch-lang"))
        with open(os.path.join(self.dir, "MPerch.ini"), "w", newline="") as f:
            # Thunderbird runs outside Wine: the agent is not to start one, only to count.
            f.write("[M-Perch]\r\nOnStart=0\r\nHotkey=0\r\nCheckInterval=60000\r\nUnreadShow=1\r\n"
                    f"ProfilePath={z_path(profile)}\r\n")
        self.proc = wine.spawn(os.path.join(self.dir, os.path.basename(exe)),
                               log_name=os.path.join(run_dir, "agent.log"))

    def stop(self):
        if self.proc is None or self.proc.poll() is not None:
            return
        self.wine.run(self.poke, "MPerch", "MPerch", "0x10")  # WM_CLOSE, as the tests end it
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            log("the agent did not end on WM_CLOSE; killing it")
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)
        self.proc = None


def main(cleanups):
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent", required=True)
    ap.add_argument("--traytip", required=True)
    ap.add_argument("--poke", required=True)
    ap.add_argument("--run-dir", required=True)
    ap.add_argument("--wine-state")
    ap.add_argument("--thunderbird", default="thunderbird")
    args = ap.parse_args()

    run = fresh_dir(os.path.abspath(args.run_dir))
    state = args.wine_state
    if not state:
        state = os.path.join(run, "wine")
        fixture = os.path.join(SCRIPTS, "wine-fixture.sh")
        cleanups.append(lambda: subprocess.run([fixture, "stop", state], check=False))
        subprocess.run([fixture, "start", state], check=True, stdout=subprocess.DEVNULL)
    wine = Wine(state)

    dovecot = Dovecot(run)
    cleanups.append(dovecot.stop)
    dovecot.start()
    tb = Thunderbird(run, dovecot, ACCOUNTS, binary=args.thunderbird)
    cleanups.append(tb.stop)
    for i in range(3):
        dovecot.deliver("alice", f"Before the start {i + 1}")
    tb.start()
    for n in range(1, len(ACCOUNTS) + 1):
        tb.wait_folders(n, ["INBOX", "Work", "Trash"])
    tb.settled(1, expect=3)
    tb.settled(2, expect=0)

    tray = Tray(wine, args.traytip, run)
    cleanups.append(tray.stop)
    agent_started = time.time()
    agent = Agent(wine, args.agent, args.poke, run, tb.profile)
    cleanups.append(agent.stop)

    passed, failed = [], []

    expected = {"alice": 3, "bob": 0}

    def check(name, expect_alice, expect_bob, since=None, limit=FOLLOW_LIMIT, hold=False, others=None, file=None):
        """Waits for Thunderbird to settle at the expected counts (or takes `since` as that moment), then judges
        the tooltip from the tips' own times: the right counts must be shown from at most `limit` seconds after
        the changed account settled on. With hold, it also watches the tooltip until that limit has passed.
        others: {label: (account number, folder name, count)} of further accounts the tooltip must show.
        file: the summary file Thunderbird writes the change to, where it may write it only after it shows the
        count (a large Inbox): the limit then runs from its last write, when that came later."""
        others = others or {}
        if since is None:
            times = {"alice": tb.settled(1, expect=expect_alice, since=True),
                     "bob": tb.settled(2, expect=expect_bob, since=True)}
            for label, (n, folder_name, count) in others.items():
                times[label] = tb.settled(n, folder_name, expect=count, since=True)
            wanted = dict(alice=expect_alice, bob=expect_bob, **{k: v[2] for k, v in others.items()})
            changed = [times[a] for a, e in wanted.items() if expected.get(a, 0) != e]
            since = max(changed or times.values())
        expected.update(alice=expect_alice, bob=expect_bob, **{k: v[2] for k, v in others.items()})
        settled_at = since
        total = expect_alice + expect_bob + sum(v[2] for v in others.values())

        def shown(tip):
            got_total, lines = parse_tip(tip)
            # Thunderbird knows every count here: no account line may read unknown (Local Folders, which has
            # no Inbox, has no count to show).
            known = all(re.search(r"\d+\s*$", line) for line in lines)
            return got_total == total and (total == 0 or (known and account_count(lines, "alice") == expect_alice
                                                          and account_count(lines, "bob") == expect_bob
                                                          and all(account_count(lines, k) == v[2]
                                                                  for k, v in others.items())))

        # Wait until the deadline has passed (or the tip is right), then judge from the tips' own times.
        try:
            wait_for("the tooltip", lambda: (not hold and tray.tips() and shown(tray.tips()[-1][1])) or
                     time.time() > settled_at + limit + 1, limit + 30, 0.1)
        except TimeoutError:
            pass
        tips = tray.tips()
        last = tips[-1][1] if tips else "(no tip)"
        written_late = ""
        if file is not None and os.path.exists(file) and os.stat(file).st_mtime > settled_at:
            written_late = f" (Thunderbird wrote its file {os.stat(file).st_mtime - settled_at:.2f} s after showing it)"
            settled_at = os.stat(file).st_mtime
        # The first tip from which on the right count was shown without a change since.
        right_since = None
        for stamp, tip in tips:
            if shown(tip):
                right_since = right_since or stamp
            else:
                right_since = None
        lag = None if right_since is None else right_since - settled_at
        ok = right_since is not None and lag <= limit
        detail = (f"Thunderbird: alice {expect_alice}, bob {expect_bob}"
                  + "".join(f", {k} {v[2]}" for k, v in others.items()) + f"; tooltip {last!r}; "
                  + ("never shown" if lag is None else f"shown {lag:+.2f} s from Thunderbird settling")
                  + written_late)
        (passed if ok else failed).append(name)
        log(("PASS " if ok else "FAIL ") + name + ": " + detail)

    check("the agent starts with the profile's count", 3, 0, since=agent_started, limit=90)
    for i in range(2):
        dovecot.deliver("alice", f"New {i + 1}")
    check("new mail arrives", 5, 0)
    tb.read(1)
    check("a message is read in Thunderbird", 4, 0)
    if not tb.delete():
        raise RuntimeError("no unread message to delete")
    check("a message is deleted", 3, 0)
    if not tb.move("Work"):
        raise RuntimeError("no unread message to move")
    check("a message is moved to another folder", 2, 0)
    dovecot.mark_all_seen("alice")
    check("the rest are read on another device", 0, 0)
    for i in range(2):
        dovecot.deliver("bob", f"For Bob {i + 1}")
    check("a second account receives mail", 0, 2)
    dovecot.deliver("alice", "Again for Alice")
    check("both accounts have unread mail", 1, 2)

    # Local Folders had no Inbox: its first mail (a POP3 account's or a filter's) makes one while the agent runs.
    local = len(ACCOUNTS) + 1
    if not tb.copy_to_local_inbox():
        raise RuntimeError("no unread message to copy to Local Folders")
    with_local = {"Local Folders": (local, "Inbox", 1)}
    check("a Local Folders Inbox appears while the agent runs", 1, 2, others=with_local)

    # An account added while the agent runs: Thunderbird writes prefs.js, then the new account's files.
    carol = tb.add_account("carol")
    dovecot.deliver("carol", "Welcome, Carol")
    tb.wait_inbox(carol)
    tb.get_mail(carol)
    with_carol = dict(with_local, **{"carol@example.org": (carol, "INBOX", 1)})
    check("an account is added while the agent runs", 1, 2, others=with_carol)

    # A large Inbox: 2,000 new, all marked read, then 5 new.
    for i in range(2000):
        dovecot.deliver("bob", f"Bulk {i + 1}")
    tb.get_mail(2)
    # Thunderbird's own lag: a large Inbox's file gets new mail some seconds after Thunderbird shows it.
    bob_inbox = os.path.join(tb.account_dirs()[1], "INBOX.msf")
    check("an Inbox of 2,000 more messages", 1, 2002, others=with_carol, file=bob_inbox)
    tb.mark_all_read(2)
    check("all of them marked read", 1, 0, others=with_carol, file=bob_inbox)
    for i in range(5):
        dovecot.deliver("bob", f"After the bulk {i + 1}")
    check("then 5 new", 1, 5, others=with_carol, file=bob_inbox)

    # Deletes, then the folder compacted: its summary file is written anew, and the count stays right.
    dovecot.deliver("alice", "To be deleted")
    check("one more for the deletes", 2, 5, others=with_carol)
    if not tb.delete():
        raise RuntimeError("no unread message to delete")
    check("a delete before compaction", 1, 5, others=with_carol)
    tb.compact(1)
    check("the folder compacted after deletes", 1, 5, since=time.time(), hold=True, others=with_carol)

    # A delete in Local Folders: after an IMAP delete in the same session Thunderbird may write it to the
    # summary file only when the folder is compacted (or it quits); so the count follows the file from there.
    local_inbox = os.path.join(tb.profile, "Mail", "Local Folders", "Inbox.msf")
    before = os.stat(local_inbox).st_mtime
    if not tb.delete(local, "Inbox"):
        raise RuntimeError("no unread message to delete in Local Folders")
    tb.settled(local, "Inbox", expect=0)
    log("a delete in Local Folders " + ("reached its summary file at once" if os.stat(local_inbox).st_mtime > before
                                        else "has not reached its summary file yet"))
    tb.compact(local, "Inbox")
    with_carol["Local Folders"] = (local, "Inbox", 0)
    check("a delete in Local Folders, then its compaction", 1, 5, others=with_carol, file=local_inbox)

    # Thunderbird writes its files once more as it quits; the counts stay what they were.
    tb.quit()
    check("Thunderbird quits and the counts stay", 1, 5, since=time.time(), hold=True, others=with_carol)
    # Mail that arrives while it is closed changes no file; once it is started again it fetches the mail.
    for i in range(2):
        dovecot.deliver("alice", f"While closed {i + 1}")
    check("mail arrives while Thunderbird is closed", 1, 5, since=time.time(), hold=True, others=with_carol)
    tb.start()
    tb.get_mail(1)
    check("Thunderbird is started again and fetches it", 3, 5, others=with_carol)

    print(f"{len(passed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(run_guarded(main))
