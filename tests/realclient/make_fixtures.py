#!/usr/bin/env python3
"""Makes the summary-file fixtures of tests/fixtures/thunderbird/ with the real Thunderbird and Dovecot.

    python3 tests/realclient/make_fixtures.py RUN_DIR [OUT_DIR] [THUNDERBIRD]

Prints Thunderbird's own count at each stage; the fixtures' README records them.
"""
import os
import re
import shutil
import sys

from bed import Dovecot, Thunderbird, fresh_dir, log, run_guarded


def copy(src, out, name):
    shutil.copyfile(src, os.path.join(out, name))
    log(f"copied {src} -> {name} ({os.path.getsize(src)} bytes)")


def account_prefs(profile):
    """The account lines of prefs.js, without what is personal to the machine."""
    keep = re.compile(r'user_pref\("mail\.(accountmanager\.|account\.|server\.server\d+\.'
                      r'(type|hostname|port|userName|name|directory|directory-rel|socketType|authMethod)")')
    with open(os.path.join(profile, "prefs.js")) as f:
        return [line for line in f if keep.match(line)]


def main(cleanups):
    run = fresh_dir(os.path.abspath(sys.argv[1]))
    out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                          os.path.join(os.path.dirname(__file__), "..", "fixtures", "thunderbird"))
    os.makedirs(out, exist_ok=True)
    dovecot = Dovecot(run)
    cleanups.append(dovecot.stop)
    dovecot.start()
    tb = Thunderbird(run, dovecot, ["alice", "bob"], binary=sys.argv[3] if len(sys.argv) > 3 else "thunderbird")
    cleanups.append(tb.stop)
    for i in range(3):
        dovecot.deliver("alice", f"First {i + 1}")
    tb.start()
    for n in (1, 2):
        tb.wait_folders(n, ["INBOX", "Work", "Trash"])
    inbox_msf = os.path.join(tb.account_dirs()[0], "INBOX.msf")
    stages = []
    previous = [b""]

    def stage(number, what, expect):
        count = tb.settled(expect=expect)
        with open(inbox_msf, "rb") as f:
            data = f.read()
        how = "appended" if data.startswith(previous[0]) else "rewritten"
        previous[0] = data
        name = f"INBOX-{number}-{expect}.msf"
        copy(inbox_msf, out, name)
        stages.append(f"{name}: {what}: Thunderbird counts {count}; {len(data)} bytes, {how}")
        log(stages[-1])

    stage(1, "initial sync of 3 new messages", 3)
    # bob's Inbox is empty so far: the file of a folder that never had mail.
    tb.settled(n=2, expect=0)
    copy(os.path.join(tb.account_dirs()[1], "INBOX.msf"), out, "INBOX-empty-0.msf")
    for i in range(2):
        dovecot.deliver("bob", f"For Bob {i + 1}")
    for i in range(2):
        dovecot.deliver("alice", f"Second {i + 1}")
    stage(2, "2 more arrive", 5)
    tb.read(1)
    stage(3, "1 read in Thunderbird", 4)
    dovecot.mark_all_seen("alice")
    stage(4, "the rest read on another device", 0)
    stages.append(f"bob: Thunderbird counts {tb.settled(n=2, expect=2)}")
    tb.quit()
    tb.stop()
    copy(os.path.join(tb.profile, "folderCache.json"), out, "folderCache.json")
    with open(os.path.join(out, "prefs-accounts.js"), "w") as f:
        f.writelines(account_prefs(tb.profile))

    # Further runs of the same profile: one of them may leave a second summary file for the Inbox.
    for attempt in range(1, 4):
        dovecot.deliver("alice", f"Run {attempt}")
        tb.start()
        tb.wait_folders(1, ["INBOX"])
        count = tb.settled(expect=attempt)
        files = sorted(os.listdir(tb.account_dirs()[0]))
        stages.append(f"run {attempt + 1}: Thunderbird counts {count}; files {files}")
        log(stages[-1])
        tb.quit()
        tb.stop()
        if "INBOX-1.msf" in files:
            shutil.copytree(tb.account_dirs()[0], os.path.join(out, "two-inbox-files"), dirs_exist_ok=True)
            copy(os.path.join(tb.profile, "folderCache.json"), out, "two-inbox-files-folderCache.json")
            break
    for line in stages:
        print("stage:", line)
    return 0


if __name__ == "__main__":
    sys.exit(run_guarded(main))
