# Shared by the measuring scripts (bench.sh, bench-idle.sh, trace-tick.sh, bench/unread-memory.sh), the run
# command and the agent's screenshots; sourced, not run.

# Linux pid of a Windows program of Wine prefix $1 by the name Wine gives the process (at most 15 characters;
# a regular expression); waits up to 15 s for it to appear.
wine_pid() {
  local prefix=$1 name=$2 pid
  for _ in $(seq 150); do
    for pid in $(pgrep -x "$name" || true); do
      if { tr '\0' '\n' < "/proc/$pid/environ"; } 2> /dev/null | grep -qx "WINEPREFIX=$prefix"; then
        echo "$pid"
        return
      fi
    done
    sleep 0.1
  done
  echo "no process $name in $prefix" >&2
  return 1
}

# A profile in folder $1 that the agent counts: one account, "Work", its Inbox's summary file in the form
# Thunderbird writes, with $2 unread (hex; 7 when not given).
bench_profile() {
  local profile=$1 unread=${2:-7}
  mkdir -p "$profile/ImapMail/mail.example.org"
  printf '%s\n' 'user_pref("mail.accountmanager.accounts", "account1");' \
    'user_pref("mail.account.account1.server", "server1");' 'user_pref("mail.server.server1.type", "imap");' \
    'user_pref("mail.server.server1.hostname", "mail.example.org");' 'user_pref("mail.server.server1.name", "Work");' \
    'user_pref("mail.server.server1.directory-rel", "[ProfD]ImapMail/mail.example.org");' > "$profile/prefs.js"
  printf '%s\n' '// <!-- <mdb:mork:z v="1.4"/> -->' '< <(a=c)> // (f=iso-8859-1)' \
    '  (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A0=ns:msg:db:table:kind:dbfolderinfo)(A1=numMsgs)(A2=numNewMsgs)>' \
    '{1:^9F {(k^A0:c)(s=9)} 1:^9F}' "[1:^9F(^A1=200)(^A2=$unread)]" > "$profile/ImapMail/mail.example.org/INBOX.msf"
}
