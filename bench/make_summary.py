#!/usr/bin/env python3
"""Writes a large summary file shaped like the ones Thunderbird writes: the column dictionary, an atom
dictionary with each message's texts, the message table with one row per message, the folder-info table, and a
few appended groups. Usage: make_summary.py OUT [messages] (default 100,000, about 50 MB)."""
import sys

out = sys.argv[1]
messages = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
columns = ("(80=ns:msg:db:row:scope:msgs:all)(81=subject)(82=sender)(83=message-id)(84=references)"
           "(85=recipients)(86=date)(87=size)(88=flags)(89=priority)(8A=label)(8B=numLines)(8C=ccList)"
           "(8E=msgThreadId)(8F=threadId)(96=ns:msg:db:table:kind:msgs)(9B=threadRoot)(9C=msgOffset)"
           "(9F=ns:msg:db:row:scope:dbfolderinfo:all)(A0=ns:msg:db:table:kind:dbfolderinfo)(A1=numMsgs)"
           "(A2=numNewMsgs)(BD=gloda-id)")
with open(out, "w", newline="\n") as f:
    f.write('// <!-- <mdb:mork:z v="1.4"/> -->\n< <(a=c)> // (f=iso-8859-1)\n  ' + columns + ">\n")
    # Atoms: a subject, a sender, a message id and a date (hex, as Thunderbird shares them) per message.
    f.write("<")
    for i in range(messages):
        a = 0x100 + 4 * i
        f.write("(%X=Subject of message %d about something long enough to be a real one, with a tail \\\n  and continued)"
                "(%X=Sender %d <sender%d@example.org>)(%X=%d.M%dP4242.host@example.org)(%X=%x)\n"
                % (a, i, a + 1, i, i, a + 2, i, i, a + 3, 1797485379 + i))
    f.write(">\n{1:^80 {(k^96:c)(s=9)}\n")
    for i in range(messages):
        a = 0x100 + 4 * i
        f.write("  [%X(^88=%X)(^81^%X)(^82^%X)(^83^%X)(^85=me@example.org)(^86^%X)(^87=%x)(^8B=%x)(^8E=%X)\n"
                "    (^8F=%X)(^9B=%X)(^9C=%x)(^BD=%x)(^89=1)(^84=<%d.M1P1.host@example.org> \\\n"
                "    <%d.M2P2.host@example.org>)(^8A=)(^8C=Colleague %d <colleague%d@example.org>)]\n"
                % (i + 1, 0x81 if i % 7 else 0x80, a, a + 1, a + 2, a + 3, 2000 + i % 9000,
                   40 + i % 300, i + 1, i + 1, i + 1, i * 4096, 20 + i, i, i, i, i))
    f.write("}\n<(82=INBOX)>\n{1:^9F {(k^A0:c)(s=9)}\n  [1(^A1=%x)(^A2=%x)]}\n" % (messages, messages // 7))
    for g in range(1, 4):
        f.write("@$${%X{@\n[%X:^80(^88=81)]\n[1:^9F(^A2=%x)]\n@$$}%X}@\n" % (g, g, max(messages // 7 - g, 0), g))
