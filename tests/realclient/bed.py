"""The real-client bed: Dovecot on loopback with folders of its own, and a real Thunderbird with a fresh profile,
driven through its remote-control port. Everything waits for conditions with time limits; every process started
here is ended by stop(), which the users of this module call from `finally` (and on SIGTERM, see run_guarded)."""
import email.utils
import hashlib
import os
import re
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time

from marionette import Marionette

MAIL_USER = "mperch-mail"
PASSWORD = "bed-secret"


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, flush=True)


def wait_for(what, condition, timeout, interval=0.1):
    """Calls condition until it returns something true and returns that; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def short_dir(run_dir, what):
    """A folder of its own under /tmp for what holds Unix sockets: a socket's path may not pass 108 bytes, and the
    run folder lies in the build folder of a clone at any path. Named after the run folder, so a later run of the
    same folder finds (and clears) what a killed one left, and two clones never share one."""
    digest = hashlib.sha1(os.path.abspath(run_dir).encode()).hexdigest()[:12]
    path = f"/tmp/mperch-{what}-{digest}"
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    os.chmod(path, 0o755)
    return path


def ensure_mail_user():
    """Dovecot refuses to deliver as root; the mail belongs to a system user of its own."""
    try:
        entry = pwd.getpwnam(MAIL_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", MAIL_USER],
                       check=True)
        entry = pwd.getpwnam(MAIL_USER)
    return entry.pw_uid, entry.pw_gid


def _end(proc, name, grace=15):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        log(f"{name} did not end on SIGTERM; killing it")
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(10)


class Dovecot:
    """An IMAP server on 127.0.0.1 with one Maildir per user under run_dir/mail."""

    def __init__(self, run_dir):
        self.dir = os.path.join(run_dir, "dovecot")
        self.run_dir = run_dir
        # Its sockets (base_dir) and its state, in a short folder of their own.
        self.sockets = None
        self.mail = os.path.join(run_dir, "mail")
        self.conf = os.path.join(self.dir, "dovecot.conf")
        self.port = None
        self.proc = None
        self.counter = 0

    def start(self):
        uid, gid = ensure_mail_user()
        self.uid, self.gid = uid, gid
        for d in (self.dir, self.mail):
            os.makedirs(d, exist_ok=True)
            os.chmod(d, 0o755)
        os.chown(self.mail, uid, gid)
        self.sockets = short_dir(self.run_dir, "dovecot")
        self.port = free_port()
        with open(self.conf, "w") as f:
            f.write(f"""protocols = imap
listen = 127.0.0.1
base_dir = {self.sockets}/base
state_dir = {self.sockets}/state
log_path = {self.dir}/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
first_valid_uid = {uid}
mail_uid = {uid}
mail_gid = {gid}
mail_location = maildir:{self.mail}/%u/Maildir
passdb {{
  driver = static
  args = password={PASSWORD}
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={self.mail}/%u
}}
namespace inbox {{
  inbox = yes
  separator = /
  mailbox Trash {{
    auto = subscribe
    special_use = \\Trash
  }}
  mailbox Work {{
    auto = subscribe
  }}
}}
service imap-login {{
  inet_listener imap {{
    address = 127.0.0.1
    port = {self.port}
  }}
  inet_listener imaps {{
    port = 0
  }}
}}
service anvil {{
  chroot =
}}
service imap-login {{
  chroot =
}}
""")
        self.proc = subprocess.Popen(["dovecot", "-F", "-c", self.conf], stdin=subprocess.DEVNULL,
                                     stdout=open(os.path.join(self.dir, "stdout.log"), "w"),
                                     stderr=subprocess.STDOUT, start_new_session=True)
        remember(os.path.dirname(self.dir), self.proc)

        def listening():
            if self.proc.poll() is not None:
                raise RuntimeError("Dovecot ended at start: " + self.log_tail())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=2) as s:
                    return s.recv(100).startswith(b"* OK")
            except OSError:
                return False

        wait_for("Dovecot's IMAP greeting", listening, 60, 0.1)
        log(f"Dovecot listening on 127.0.0.1:{self.port}")

    def log_tail(self):
        try:
            with open(os.path.join(self.dir, "dovecot.log")) as f:
                return f.read()[-2000:]
        except OSError:
            return "(no log)"

    def maildir(self, user, folder="INBOX"):
        base = os.path.join(self.mail, user, "Maildir")
        return base if folder == "INBOX" else os.path.join(base, "." + folder)

    def deliver(self, user, subject):
        """Drops one message into the user's Maildir/new, as a delivery agent would."""
        base = self.maildir(user)
        for sub in ("tmp", "new", "cur"):
            path = os.path.join(base, sub)
            if not os.path.isdir(path):
                os.makedirs(path)
        for root in (os.path.join(self.mail, user), base, *(os.path.join(base, s) for s in ("tmp", "new", "cur"))):
            os.chown(root, self.uid, self.gid)
        self.counter += 1
        name = f"{int(time.time())}.M{self.counter}P{os.getpid()}.mperch-bed"
        body = (f"From: Sender {self.counter} <sender{self.counter}@example.org>\r\n"
                f"To: {user}@example.org\r\n"
                f"Subject: {subject}\r\n"
                f"Date: {email.utils.formatdate(localtime=False)}\r\n"
                f"Message-ID: <{name}@example.org>\r\n"
                f"\r\n"
                f"Message {self.counter}.\r\n")
        tmp = os.path.join(base, "tmp", name)
        with open(tmp, "w") as f:
            f.write(body)
        os.chown(tmp, self.uid, self.gid)
        os.rename(tmp, os.path.join(base, "new", name))

    def doveadm(self, *args):
        return subprocess.run(["doveadm", "-c", self.conf, *args], check=True, capture_output=True, text=True,
                              timeout=60).stdout

    def mark_all_seen(self, user, mailbox="INBOX"):
        """Read on another device: the server's flags change, Thunderbird learns of it over IMAP."""
        self.doveadm("flags", "add", "-u", user, "\\Seen", "mailbox", mailbox, "unseen")

    def stop(self):
        _end(self.proc, "Dovecot")
        self.proc = None
        if self.sockets:
            shutil.rmtree(self.sockets, ignore_errors=True)


# Runs in Thunderbird's chrome context; `arguments` hold the script's arguments.
_PRELUDE = """
const { MailServices } = ChromeUtils.importESModule("resource:///modules/MailServices.sys.mjs");
function server(n) {
  return MailServices.accounts.getAccount("account" + n).incomingServer;
}
function inbox(n) {
  return server(n).rootFolder.getFolderWithFlags(Ci.nsMsgFolderFlags.Inbox);
}
function folder(n, name) {
  if (name == "INBOX") return inbox(n);
  const root = server(n).rootFolder;
  return root.containsChildNamed(name) ? root.getChildNamed(name) : null;
}
function headers(f) {
  return [...f.msgDatabase.enumerateMessages()];
}
"""


class Thunderbird:
    """A real Thunderbird with a fresh profile of IMAP accounts on the given Dovecot, one per user name."""

    def __init__(self, run_dir, dovecot, users, binary="thunderbird"):
        self.profile = os.path.join(run_dir, "profile")
        self.dovecot = dovecot
        self.users = users
        self.binary = binary
        self.proc = None
        self.client = None

    def account_dirs(self):
        return [os.path.join(self.profile, "ImapMail", self.dir_name(n)) for n in range(1, len(self.users) + 1)]

    @staticmethod
    def dir_name(n):
        return "127.0.0.1" if n == 1 else f"127.0.0.1-{n - 1}"

    def write_profile(self):
        os.makedirs(self.profile)
        self.marionette_port = free_port()
        # Local Folders last, as Thunderbird adds it (140 does on its own; most profiles have it).
        local = len(self.users) + 1
        accounts = ",".join(f"account{n}" for n in range(1, local + 1))
        lines = [
            f'user_pref("marionette.port", {self.marionette_port});',
            'user_pref("mail.accountmanager.accounts", "%s");' % accounts,
            'user_pref("mail.accountmanager.defaultaccount", "account1");',
            # A fresh profile otherwise opens the account wizard, offers to be the default client and so on.
            'user_pref("mail.provider.suppress_dialog_on_startup", true);',
            'user_pref("mail.shell.checkDefaultClient", false);',
            'user_pref("mailnews.start_page.enabled", false);',
            'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
            'user_pref("app.update.disabledForTesting", true);',
            'user_pref("mail.rights.version", 1);',
            'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);',
            'user_pref("mail.spotlight.firstRunDone", true);',
            'user_pref("mail.winsearch.firstRunDone", true);',
        ]
        for n, user in enumerate(self.users, 1):
            s = f"mail.server.server{n}"
            lines += [
                f'user_pref("mail.account.account{n}.server", "server{n}");',
                f'user_pref("mail.account.account{n}.identities", "id{n}");',
                f'user_pref("mail.identity.id{n}.useremail", "{user}@example.org");',
                f'user_pref("mail.identity.id{n}.fullName", "{user.capitalize()}");',
                f'user_pref("mail.identity.id{n}.valid", true);',
                f'user_pref("{s}.type", "imap");',
                f'user_pref("{s}.hostname", "127.0.0.1");',
                f'user_pref("{s}.port", {self.dovecot.port});',
                f'user_pref("{s}.userName", "{user}");',
                f'user_pref("{s}.name", "{user}@example.org");',
                f'user_pref("{s}.socketType", 0);',
                f'user_pref("{s}.authMethod", 3);',
                f'user_pref("{s}.directory-rel", "[ProfD]ImapMail/{self.dir_name(n)}");',
                f'user_pref("{s}.login_at_startup", false);',
                f'user_pref("{s}.check_new_mail", true);',
                f'user_pref("{s}.check_time", 1);',
            ]
        s = f"mail.server.server{local}"
        lines += [
            f'user_pref("mail.account.account{local}.server", "server{local}");',
            f'user_pref("mail.accountmanager.localfoldersserver", "server{local}");',
            f'user_pref("{s}.type", "none");',
            f'user_pref("{s}.hostname", "Local Folders");',
            f'user_pref("{s}.name", "Local Folders");',
            f'user_pref("{s}.userName", "nobody");',
            f'user_pref("{s}.directory-rel", "[ProfD]Mail/Local Folders");',
        ]
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def start(self):
        if not os.path.isdir(self.profile):
            self.write_profile()
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["MOZ_HEADLESS"] = "1"
        self.proc = subprocess.Popen(
            [self.binary, "--profile", self.profile, "--no-remote", "--headless", "--marionette",
             "-remote-allow-system-access"],
            stdin=subprocess.DEVNULL, stdout=open(os.path.join(os.path.dirname(self.profile), "thunderbird.log"), "a"),
            stderr=subprocess.STDOUT, env=env, start_new_session=True)
        remember(os.path.dirname(self.profile), self.proc)
        self.client = Marionette(self._port(), timeout=180)
        self.run("""
const logins = [];
for (const name of arguments[0]) {
  const info = Cc["@mozilla.org/login-manager/loginInfo;1"].createInstance(Ci.nsILoginInfo);
  info.init("imap://127.0.0.1", null, "imap://127.0.0.1", name, arguments[1], "", "");
  const existing = await Services.logins.searchLoginsAsync({ origin: "imap://127.0.0.1" });
  if (!existing.some(l => l.username == name)) logins.push(Services.logins.addLoginAsync(info));
}
await Promise.all(logins);
return true;
""", self.users, PASSWORD)
        log(f"Thunderbird up, profile {self.profile}")

    def _port(self):
        with open(os.path.join(self.profile, "user.js")) as f:
            for line in f:
                if '"marionette.port"' in line:
                    return int(line.split(",")[1].split(")")[0])
        raise RuntimeError("no marionette.port in user.js")

    def run(self, body, *args):
        if self.proc.poll() is not None:
            raise RuntimeError(f"Thunderbird ended with {self.proc.returncode}")
        return self.client.script("return (async () => {" + _PRELUDE + body + "})();", *args)

    # The actions. n is the account's number, 1 for the first user.

    def get_mail(self, n=1):
        """Asks the server for new mail and the folder list, as the Get Messages button does."""
        self.run("""
const s = server(arguments[0]);
s.performExpand(null);
inbox(arguments[0]).getNewMessages(null, null);
return true;
""", n)

    def wait_folders(self, n, names, timeout=120):
        def present():
            self.get_mail(n)
            return self.run("return arguments[1].every(x => folder(arguments[0], x));", n, names)
        wait_for(f"folders {names} of account {n}", present, timeout, 1.0)

    def unread(self, n=1, name="INBOX"):
        return self.run("""
const f = folder(arguments[0], arguments[1]);
return f ? f.getNumUnread(false) : -1;
""", n, name)

    def total(self, n=1, name="INBOX"):
        return self.run("""
const f = folder(arguments[0], arguments[1]);
return f ? f.getTotalMessages(false) : -1;
""", n, name)

    def settled(self, n=1, name="INBOX", expect=None, quiet=2.0, timeout=120, since=False):
        """Thunderbird's own unread count once it has stopped changing for `quiet` seconds (and equals expect,
        when given: the count reads high for a moment while new mail is pending). With since, returns instead
        the moment (seconds since 1970) the count was first seen at that value."""
        deadline = time.monotonic() + timeout
        last, changed, changed_wall = None, time.monotonic(), time.time()
        while True:
            value = self.unread(n, name)
            now = time.monotonic()
            if value != last:
                last, changed, changed_wall = value, now, time.time()
            elif now - changed >= quiet and (expect is None or value == expect):
                return changed_wall if since else value
            if now > deadline:
                raise TimeoutError(f"Thunderbird's count of {name} (account {n}) did not settle"
                                   f"{'' if expect is None else f' at {expect}'}: last {value}")
            time.sleep(0.2)

    def read(self, count, n=1, name="INBOX"):
        """Reads `count` unread messages in Thunderbird (the oldest first)."""
        return self.run("""
const f = folder(arguments[0], arguments[1]);
const unread = headers(f).filter(h => !h.isRead).slice(0, arguments[2]);
f.markMessagesRead(unread, true);
return unread.length;
""", n, name, count)

    def delete(self, n=1, name="INBOX", unread=True):
        """Deletes one message (an unread one by default) as the Delete key does: to the Trash."""
        return self.run("""
const f = folder(arguments[0], arguments[1]);
const h = headers(f).find(h => h.isRead != arguments[2]);
if (!h) return false;
f.deleteMessages([h], null, false, false, null, true);
return true;
""", n, name, unread)

    def move(self, target, n=1, name="INBOX", unread=True):
        """Moves one message (an unread one by default) to another folder of the same account."""
        return self.run("""
const f = folder(arguments[0], arguments[1]);
const to = folder(arguments[0], arguments[3]);
const h = headers(f).find(h => h.isRead != arguments[2]);
if (!h || !to) return false;
MailServices.copy.copyMessages(f, [h], to, true, null, null, false);
return true;
""", n, name, unread, target)

    def copy_to_local_inbox(self, n=1, name="INBOX"):
        """Copies one unread message to Local Folders' Inbox, making that Inbox first when there is none."""
        return self.run("""
const local = MailServices.accounts.localFoldersServer.rootFolder;
let to = local.getFolderWithFlags(Ci.nsMsgFolderFlags.Inbox);
if (!to) {
  if (!local.containsChildNamed("Inbox")) local.createSubfolder("Inbox", null);
  to = local.getChildNamed("Inbox");
}
const f = folder(arguments[0], arguments[1]);
const h = headers(f).find(h => !h.isRead);
if (!h || !to) return false;
MailServices.copy.copyMessages(f, [h], to, false, null, null, false);
return true;
""", n, name)

    def add_account(self, user):
        """Adds an IMAP account for the user as the account wizard would, and returns its number."""
        self.users.append(user)
        n = self.run("""
const s = MailServices.accounts.createIncomingServer(arguments[0], "127.0.0.1", "imap");
s.port = arguments[1];
s.socketType = 0;
s.authMethod = 3;
s.prettyName = arguments[0] + "@example.org";
s.loginAtStartUp = false;
const info = Cc["@mozilla.org/login-manager/loginInfo;1"].createInstance(Ci.nsILoginInfo);
info.init("imap://127.0.0.1", null, "imap://127.0.0.1", arguments[0], arguments[2], "", "");
await Services.logins.addLoginAsync(info);
const a = MailServices.accounts.createAccount();
a.incomingServer = s;
const id = MailServices.accounts.createIdentity();
id.email = arguments[0] + "@example.org";
a.addIdentity(id);
Services.prefs.savePrefFile(null);
return Number(a.key.replace("account", ""));
""", user, self.dovecot.port, PASSWORD)
        # user.js names the accounts at each start and would drop this one at the next: it names it too.
        path = os.path.join(self.profile, "user.js")
        with open(path) as f:
            lines = f.read().split("\n")
        lines = [re.sub(r'"(account[\d,account]*)"\);$', lambda m: f'"{m.group(1)},account{n}");', line)
                 if '"mail.accountmanager.accounts"' in line else line for line in lines]
        with open(path, "w") as f:
            f.write("\n".join(lines))
        log(f"account {n} added for {user}")
        return n

    def wait_inbox(self, n, timeout=120):
        """Until a newly added account has found its Inbox on the server."""
        def found():
            return self.run("""
if (inbox(arguments[0])) return true;
server(arguments[0]).performExpand(null);
return false;
""", n)
        wait_for(f"the Inbox of account {n}", found, timeout, 1.0)

    def compact(self, n=1, name="INBOX"):
        """Compacts the folder as File > Compact does, and waits until it is done."""
        return self.run("""
const { setTimeout } = ChromeUtils.importESModule("resource://gre/modules/Timer.sys.mjs");
const f = folder(arguments[0], arguments[1]);
// A folder with nothing to compact may not call back: 20 s at most.
const done = await Promise.race([
  new Promise(resolve => f.compact({ OnStartRunningUrl() {}, OnStopRunningUrl() { resolve(true); } }, null)),
  new Promise(resolve => setTimeout(() => resolve(false), 20000)),
]);
return done;
""", n, name)

    def mark_all_read(self, n=1, name="INBOX"):
        self.run("""
folder(arguments[0], arguments[1]).markAllMessagesRead(null);
return true;
""", n, name)

    def quit(self):
        if self.proc is None or self.proc.poll() is not None:
            return
        try:
            self.client.command("Marionette:Quit", {"flags": ["eAttemptQuit"]})
        except Exception as e:  # noqa: BLE001 - any failure here falls through to the signal below
            log(f"quit over the remote-control port failed: {e}")
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            log("Thunderbird did not quit; ending it")

    def stop(self):
        if self.client:
            self.client.close()
            self.client = None
        _end(self.proc, "Thunderbird")
        self.proc = None


def run_guarded(main):
    """Runs main(cleanups) and then every cleanup it registered, in reverse, also on failure and on SIGTERM/SIGINT."""
    cleanups = []

    def on_signal(signum, _frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    code = 1
    try:
        code = main(cleanups) or 0
    finally:
        for cleanup in reversed(cleanups):
            try:
                cleanup()
            except Exception as e:  # noqa: BLE001 - every cleanup runs
                print(f"cleanup failed: {e}", file=sys.stderr)
    return code


def remember(run_dir, proc):
    """Notes a started process, so a later run can end it if this one was killed before its cleanups ran."""
    with open(os.path.join(run_dir, "pids"), "a") as f:
        f.write(f"{proc.pid}\n")


def end_leftovers(run_dir):
    """Ends the process groups a killed earlier run of this folder left, by their noted ids: only those whose
    command line still names this folder, so a reused id is never touched."""
    try:
        with open(os.path.join(run_dir, "pids")) as f:
            pids = [int(line) for line in f if line.strip().isdigit()]
    except OSError:
        return
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if os.path.abspath(run_dir).encode() not in f.read():
                    continue
            os.killpg(pid, signal.SIGKILL)
            log(f"ended process group {pid} left by an earlier run")
        except (OSError, ProcessLookupError):
            pass


def fresh_dir(path):
    end_leftovers(path)
    if os.path.exists(path):
        shutil.rmtree(path)
    os.makedirs(path)
    os.chmod(path, 0o755)
    return path
