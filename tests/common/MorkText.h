// Summary files as Thunderbird writes them, for the agent's tests: the dictionaries, the folder-info row with
// its unread count (hex), and the groups it appends when the count changes.
#pragma once

#include <cstdio>
#include <string>

namespace mork_text {

// mailbox: the folder it says it belongs to, as Thunderbird's own files do (empty: none said).
inline std::string SummaryFile(int unread, const std::string& mailbox = "") {
    char count[16];
    std::snprintf(count, sizeof count, "%X", static_cast<unsigned>(unread));
    return std::string("// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
                       "< <(a=c)> // (f=iso-8859-1)\n"
                       "  (80=ns:msg:db:row:scope:msgs:all)(81=subject)(82=message-id)\n"
                       "  (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A0=ns:msg:db:table:kind:dbfolderinfo)\n"
                       "  (A1=numMsgs)(A2=numNewMsgs)(A7=mailboxName)>\n"
                       "\n{1:^9F {(k^A0:c)(s=9)} 1:^9F}\n"
                       "[1:^9F(^A1=9)(^A2=") +
           count + ")" + (mailbox.empty() ? "" : "(^A7=" + mailbox + ")") + "]\n";
}

// A group that sets the count; without its end it is a group still being written.
inline std::string Group(int id, int unread, bool closed = true) {
    char text[128];
    std::snprintf(text, sizeof text, "@$${%X{@\n[1:^9F(^A2=%X)]\n", static_cast<unsigned>(id),
                  static_cast<unsigned>(unread));
    std::string group = text;
    if (closed) {
        std::snprintf(text, sizeof text, "@$$}%X}@\n", static_cast<unsigned>(id));
        group += text;
    }
    return group;
}

}  // namespace mork_text
