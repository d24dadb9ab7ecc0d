#!/usr/bin/env python3
"""Makes the fixtures of tests/fixtures/thunderbird/names/ with the real Thunderbird and Dovecot: folders whose
names are not ASCII, hold "&" or are long (how Thunderbird names their files), a real folder "INBOX-2019" beside
the Inbox, and the hidden account that the Unified Folders view adds.

    python3 tests/realclient/make_name_fixtures.py RUN_DIR [OUT_DIR] [THUNDERBIRD]
"""
import os
import re
import shutil
import subprocess
import sys

from bed import Dovecot, Thunderbird, fresh_dir, log, run_guarded, wait_for

FOLDERS = {  # the name on the server (UTF-8 as the user sees it) -> unread messages put there
    "Счета": 2,
    "Tom & Jerry": 1,
    "Projects of the year with a name that is much longer than fifty-five characters": 3,
    "INBOX-2019": 4,
    "Archive": 0,
    "Archive-2024": 5,
}


def save(dovecot, user, mailbox, subject):
    body = (f"From: Sender <sender@example.org>\r\nTo: {user}@example.org\r\nSubject: {subject}\r\n"
            f"Message-ID: <{abs(hash((mailbox, subject)))}@example.org>\r\n\r\nBody.\r\n")
    subprocess.run(["doveadm", "-c", dovecot.conf, "save", "-u", user, "-m", mailbox], input=body, text=True,
                   check=True, timeout=60)


def main(cleanups):
    run = fresh_dir(os.path.abspath(sys.argv[1]))
    out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                          os.path.join(os.path.dirname(__file__), "..", "fixtures", "thunderbird", "names"))
    os.makedirs(out, exist_ok=True)
    dovecot = Dovecot(run)
    cleanups.append(dovecot.stop)
    dovecot.start()
    for name, unread in FOLDERS.items():
        dovecot.doveadm("mailbox", "create", "-s", "-u", "alice", name)
        for i in range(unread):
            save(dovecot, "alice", name, f"{name} {i + 1}")
    save(dovecot, "alice", "INBOX", "Inbox 1")
    tb = Thunderbird(run, dovecot, ["alice"], binary=sys.argv[3] if len(sys.argv) > 3 else "thunderbird")
    cleanups.append(tb.stop)
    tb.start()
    names = list(FOLDERS)

    def all_counted():
        tb.get_mail(1)
        return tb.run("""
const root = server(1).rootFolder;
const want = arguments[0];
let ok = true;
for (const f of root.descendants) {
  if (want.includes(f.name)) f.updateFolder(null);
}
for (const name of want) {
  const f = root.descendants.find(x => x.name == name);
  if (!f || f.getNumUnread(false) != arguments[1][name]) ok = false;
}
return ok || root.descendants.map(f => f.name + "=" + f.getNumUnread(false)).join(",");
""", names, FOLDERS)
    def counted():
        state = all_counted()
        if state is not True:
            log(f"not yet: {state}")
        return state is True
    wait_for("every folder counted", counted, 120, 2.0)
    tb.settled(expect=1)
    # The Unified Folders view: what the folder pane does when the user switches it on.
    smart = tb.run("""
let mod = null, keys = [];
for (const url of ["resource:///modules/SmartMailboxUtils.sys.mjs", "resource:///modules/SmartServerUtils.sys.mjs"]) {
  try { mod = ChromeUtils.importESModule(url); break; } catch (e) { keys.push(url + ": " + e); }
}
if (!mod) return { keys };
const utils = mod.SmartMailboxUtils || mod.SmartServerUtils;
keys = keys.concat(Object.keys(utils), Object.getOwnPropertyNames(Object.getPrototypeOf(utils) || {}));
let s = null;
if (utils.getSmartMailbox) {
  const box = utils.getSmartMailbox();
  keys = keys.concat(Object.getOwnPropertyNames(Object.getPrototypeOf(box) || {}));
  s = box.server;
  if (box.getSmartFolder) for (const t of ["inbox", "drafts", "sent", "trash", "templates", "archives", "junk", "outbox"]) { try { box.getSmartFolder(t); } catch (e) {} }
} else {
  s = utils.getSmartServer();
  if (utils.getSmartFolder) for (const t of ["Inbox", "Drafts", "Sent", "Trash"]) { try { utils.getSmartFolder(t); } catch (e) {} }
}
Services.prefs.savePrefFile(null);
return { keys, name: s.prettyName, dir: s.localPath.path,
         folders: [...s.rootFolder.subFolders].map(f => f.name + ":" + f.getNumUnread(false)) };
""")
    log(f"smart server: {smart}")
    listing = tb.run("""
return server(1).rootFolder.descendants.map(f => [f.name, f.filePath.leafName, f.getNumUnread(false)]);
""")
    log(f"folders: {listing}")
    tb.quit()
    tb.stop()
    account = tb.account_dirs()[0]
    for entry in sorted(os.listdir(account)):
        if entry.endswith(".msf") and entry not in ("Junk.msf", "Trash.msf", "Work.msf"):
            shutil.copyfile(os.path.join(account, entry), os.path.join(out, entry))
            log(f"copied {entry} ({os.path.getsize(os.path.join(account, entry))} bytes)")
    smart_dir = os.path.join(tb.profile, "Mail", "smart mailboxes")
    if os.path.isdir(smart_dir):
        os.makedirs(os.path.join(out, "smart mailboxes"), exist_ok=True)
        for entry in sorted(os.listdir(smart_dir)):
            if entry.endswith(".msf"):
                shutil.copyfile(os.path.join(smart_dir, entry), os.path.join(out, "smart mailboxes", entry))
    for extra in ("folderCache.json", "virtualFolders.dat"):
        if os.path.exists(os.path.join(tb.profile, extra)):
            shutil.copyfile(os.path.join(tb.profile, extra), os.path.join(out, extra))
    keep = re.compile(r'user_pref\("mail\.(accountmanager\.|account\.|server\.server\d+\.'
                      r'(type|hostname|name|hidden|directory-rel|userName)")')
    with open(os.path.join(tb.profile, "prefs.js")) as f:
        lines = [line for line in f if keep.match(line)]
    with open(os.path.join(out, "prefs-accounts.js"), "w") as f:
        f.writelines(lines)
    print("stage: smart", smart)
    print("stage: folders", listing)
    return 0


if __name__ == "__main__":
    sys.exit(run_guarded(main))
