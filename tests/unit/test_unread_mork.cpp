// The summary-file reader: files the real Thunderbird wrote, every cut of its appended groups, rewrites, and
// the grammar's corners on small hand-made files.
#include <fstream>
#include <sstream>

#include "Fixture.h"
#include "uMork.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(MPERCH_FIXTURE_DIR) + "/thunderbird/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

constexpr const char* kPath = "C:\\Profile\\ImapMail\\host\\INBOX.msf";

// The header, a column dictionary naming the two columns, and the folder-info table with a count of 3.
const std::string kBase =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n  (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A1=numMsgs)(A2\n    =numNewMsgs)>\n"
    "{1:^9F {(k^A0:c)(s=9)} \n  [1(^A1=9)(^A2=3)]}\n";

class MorkTest : public FakeTest {
protected:
    TMorkCount reader;
    int ReadCount(const std::string& bytes) {
        fake::world().AddFile(kPath, bytes);
        reader.Read(kPath);
        return reader.Count();
    }
};

TEST_F(MorkTest, FilesTheRealThunderbirdWrote) {
    const struct {
        const char* file;
        int count;
    } cases[] = {{"INBOX-1-3.msf", 3}, {"INBOX-2-5.msf", 5}, {"INBOX-3-4.msf", 4}, {"INBOX-4-0.msf", 0},
                 {"INBOX-empty-0.msf", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        TMorkCount fresh;
        fake::world().AddFile(kPath, bytes);
        fresh.Read(kPath);
        EXPECT_EQ(fresh.State(), TMorkCount::Status::Counted);
        EXPECT_EQ(fresh.Count(), c.count);
        EXPECT_EQ(TMorkCount::CountOf(bytes), c.count);
    }
}

// Thunderbird appends groups to a file it keeps: the file cut at every byte of them counts what the complete
// groups say, and reading on after the rest arrives takes only the new bytes and lands on the final count.
TEST_F(MorkTest, EveryCutOfTheAppendedGroups) {
    const struct {
        const char* before;
        const char* after;
        int oldCount, newCount;
    } steps[] = {{"INBOX-2-5.msf", "INBOX-3-4.msf", 5, 4}, {"INBOX-3-4.msf", "INBOX-4-0.msf", 4, 0}};
    for (const auto& step : steps) {
        const std::string before = Fixture(step.before), after = Fixture(step.after);
        ASSERT_EQ(after.compare(0, before.size(), before), 0) << step.after << " grows " << step.before;
        // Where the group that changes the count ends: the commit after its folder-info row edit.
        const std::size_t edit = after.find("[1:^9F(^A2=", before.size());
        ASSERT_NE(edit, std::string::npos);
        const std::size_t commitEnd = after.find("}@", edit) + 2;
        for (std::size_t cut = before.size(); cut <= after.size(); ++cut) {
            SCOPED_TRACE(std::string(step.after) + " cut at " + std::to_string(cut));
            fake::Reset();
            TMorkCount r;
            fake::world().AddFile(kPath, after.substr(0, cut));
            r.Read(kPath);
            ASSERT_EQ(r.Count(), cut >= commitEnd ? step.newCount : step.oldCount);
            const std::uint64_t committed = r.Committed();
            fake::world().AppendFile(kPath, after.substr(cut));
            r.Read(kPath);
            ASSERT_EQ(r.Count(), step.newCount);
            // The new bytes from the last complete point, and two short windows that tell a rewrite.
            EXPECT_LE(r.LastBytesRead(), after.size() - committed + 128);
        }
    }
}

TEST_F(MorkTest, NothingNewReadsAlmostNothing) {
    const std::string bytes = Fixture("INBOX-4-0.msf");
    EXPECT_EQ(ReadCount(bytes), 0);
    EXPECT_GE(reader.LastBytesRead(), bytes.size());
    EXPECT_FALSE(reader.Read(kPath));
    EXPECT_LE(reader.LastBytesRead(), 128u);
}

// New mail made Thunderbird write the file anew in place, longer than before: the earlier bytes differ.
TEST_F(MorkTest, RewrittenShrunkOrReplacedFileIsReadAnew) {
    EXPECT_EQ(ReadCount(Fixture("INBOX-1-3.msf")), 3);
    fake::world().AddFile(kPath, Fixture("INBOX-2-5.msf"));  // same file, rewritten
    EXPECT_TRUE(reader.Read(kPath));
    EXPECT_EQ(reader.Count(), 5);

    fake::world().AddFile(kPath, kBase);  // shrunk
    EXPECT_TRUE(reader.Read(kPath));
    EXPECT_EQ(reader.Count(), 3);

    // Written anew in place, the same size: only a byte before the old end differs.
    std::string other = kBase;
    other.replace(other.find("(^A2=3)"), 7, "(^A2=7)");
    fake::world().AddFile(kPath, other);
    EXPECT_TRUE(reader.Read(kPath));
    EXPECT_EQ(reader.Count(), 7);

    // Another file under the name (its identity differs), the same bytes but its count.
    other.replace(other.find("(^A2=7)"), 7, "(^A2=6)");
    fake::world().ReplaceFile(kPath, other);
    EXPECT_TRUE(reader.Read(kPath));
    EXPECT_EQ(reader.Count(), 6);

    fake::world().files.clear();
    EXPECT_TRUE(reader.Read(kPath));
    EXPECT_EQ(reader.State(), TMorkCount::Status::NoFile);
    EXPECT_EQ(reader.Count(), -1);
}

TEST_F(MorkTest, GrammarCases) {
    const struct {
        const char* name;
        std::string appended;
        int count;
    } cases[] = {
        {"committed group", "@$${1{@[1:^9F(^A2=5)]@$$}1}@\n", 5},
        {"open group counts for nothing", "@$${1{@[1:^9F(^A2=5)]\n", 3},
        {"aborted group", "@$${1{@[1:^9F(^A2=5)]@$$}~abort~1}@\n", 3},
        {"a new start drops an open group", "@$${1{@[1:^9F(^A2=5)]@$${2{@[1:^9F(^A2=6)]@$$}2}@", 6},
        {"later edit wins", "@$${1{@[1:^9F(^A2=5)][1:^9F(^A2=a)]@$$}1}@", 10},
        {"edit outside a group", "[1:^9F(^A2=4)]", 4},
        {"edit by scope name", "[1:ns:msg:db:row:scope:dbfolderinfo:all(numNewMsgs=2)]", 2},
        {"other scope", "[1:^80(^A2=5)][1:m(^A2=6)]", 3},
        {"atom reference", "<(90=c)>[1:^9F(^A2^90)]", 12},
        {"unknown atom", "[1:^9F(^A2^91)]", -1},
        {"cut row: no count cell is 0", "[-1:^9F(^A1=0)]", 0},
        {"cut row, new cells", "[-1:^9F(^A2=1)]", 1},
        {"cut cell: 0", "[1:^9F-(^A2=3)]", 0},
        {"column renamed", "< <(a=c)> (A2=other)(B9=numNewMsgs)>[1:^9F(^A2=5)(^B9=8)]", 8},
        {"escaped paren in a value", "[1:^9F(^AE=a\\)(^A2=9\\))(^A2=2)]", 2},
        {"escaped hex and continuation", "[1:^9F(^A2=1\\\n$30)]", 16},
        {"comment", "// [1:^9F(^A2=9)]\n", 3},
        {"stray bytes", "}]>)@$$x @@ \x01\xff", 3},
        {"negative count", "[1:^9F(^A2=ffffffff)]", -1},
        {"not hex", "[1:^9F(^A2=12z)]", -1},
        {"value too long", "[1:^9F(^A2=" + std::string(300, '0') + "1)]", -1},
        {"unterminated value", "[1:^9F(^A2=" + std::string(100000, '7'), 3},
        {"unterminated table", "{1:^9F [1(^A2=5)]", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMorkCount r;
        fake::world().AddFile(kPath, kBase + c.appended);
        r.Read(kPath);
        EXPECT_EQ(r.Count(), c.count);
        EXPECT_EQ(TMorkCount::CountOf(kBase + c.appended), c.count);
    }
}

TEST_F(MorkTest, UnusableFiles) {
    const struct {
        const char* name;
        std::string bytes;
        bool locked;
        TMorkCount::Status status;
    } cases[] = {
        {"missing", "", false, TMorkCount::Status::NoFile},
        {"locked", kBase, true, TMorkCount::Status::Unreadable},
        {"not Mork", "<html>" + kBase, false, TMorkCount::Status::NotMork},
        {"no folder info", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n<(80=1)>", false, TMorkCount::Status::NoFolderInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        if (!c.bytes.empty()) fake::world().AddFile(kPath, c.bytes);
        if (c.locked) fake::world().locked.push_back("c:\\profile\\imapmail\\host\\inbox.msf");
        TMorkCount r;
        r.Read(kPath);
        EXPECT_EQ(r.State(), c.status);
        EXPECT_EQ(r.Count(), -1);
    }
}

// Cells of message rows are read past a buffer at a time: an escaped ")" stays escaped where the reader's
// 256 KiB buffers meet, and a value that looks like Mork stays a value.
TEST_F(MorkTest, EscapesAcrossTheReadersBuffers) {
    constexpr std::size_t kBuffer = 256 * 1024;
    for (std::size_t shift = 0; shift < 6; ++shift) {
        SCOPED_TRACE(shift);
        std::string bytes = kBase + "{2:^80 [2(^81=";
        bytes += std::string(kBuffer - 3 + shift - bytes.size(), 'x');
        bytes += "\\)][1:^9F(^A2=9)]$29\\\\)(^82=b)]}\n";
        EXPECT_EQ(ReadCount(bytes), 3);
        EXPECT_EQ(reader.State(), TMorkCount::Status::Counted);
        reader.Reset();
    }
}

// The short hex atoms kept are capped: one dictionary past the cap keeps its first ones, a later one that
// would pass it replaces the older ones, so atoms defined after still count.
TEST_F(MorkTest, AtomsBeyondTheCapKeepTheNewest) {
    std::string bytes = kBase + "<";
    char atom[32];
    for (int i = 0; i < 300000; ++i) {
        std::snprintf(atom, sizeof atom, "(%X=%d)", 0x1000000 + i, i % 9);
        bytes += atom;
    }
    bytes += ">\n";
    EXPECT_EQ(ReadCount(bytes + "[1:^9F(^A2^1000007)]"), 7);  // defined before the cap was reached, then kept
    reader.Reset();
    fake::world().AddFile(kPath, bytes);
    reader.Read(kPath);
    fake::world().AppendFile(kPath, "<(90=c)>[1:^9F(^A2^90)]");
    reader.Read(kPath);
    EXPECT_EQ(reader.Count(), 12);
}

// What stays between reads does not grow with the file: only the newest atoms are kept, and a later group
// that counts by an older one has the file read again from its start, so the count is still right.
TEST_F(MorkTest, AtomsKeptBetweenReadsAreBounded) {
    std::string bytes = kBase + "<";
    char atom[32];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(atom, sizeof atom, "(%X=%x)", 0x1000 + i, i);
        bytes += atom;
    }
    bytes += ">\n";
    EXPECT_EQ(ReadCount(bytes), 3);
    EXPECT_LE(reader.AtomsKept(), 512u);
    const std::size_t size = bytes.size();
    fake::world().AppendFile(kPath, "@$${1{@[1:^9F(^A2^1000)]@$$}1}@\n");  // the first atom: 0
    reader.Read(kPath);
    EXPECT_EQ(reader.Count(), 0);
    EXPECT_GT(reader.LastBytesRead(), size);  // read again whole
    fake::world().AppendFile(kPath, "@$${2{@[1:^9F(^A2^19600)]@$$}2}@\n");  // a kept one: 0x18600
    reader.Read(kPath);
    EXPECT_EQ(reader.Count(), 0x18600);
    EXPECT_LT(reader.LastBytesRead(), 1000u);  // read on
    EXPECT_LE(reader.AtomsKept(), 512u);
}

// Thunderbird writes a file anew in place: caught before its folder-info row is back, the count read before
// stays (no blink to unknown); once the row is there, its count.
TEST_F(MorkTest, AFileCaughtHalfRewrittenKeepsTheLastCount) {
    EXPECT_EQ(ReadCount(Fixture("INBOX-1-3.msf")), 3);
    const std::string next = Fixture("INBOX-2-5.msf");
    const std::size_t folderInfo = next.find("[1(^AB");
    ASSERT_NE(folderInfo, std::string::npos);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, next.size() / 3, folderInfo}) {
        SCOPED_TRACE(cut);
        fake::world().AddFile(kPath, next.substr(0, cut));
        reader.Read(kPath);
        EXPECT_EQ(reader.Count(), 3);
    }
    fake::world().AppendFile(kPath, next.substr(folderInfo));
    reader.Read(kPath);
    EXPECT_EQ(reader.Count(), 5);
    // A file that never had its row is unknown, as before.
    TMorkCount fresh;
    fake::world().AddFile(kPath, next.substr(0, folderInfo));
    fresh.Read(kPath);
    EXPECT_EQ(fresh.Count(), -1);
}

// The folder-info row names the mailbox the file belongs to (by an atom written just before it).
TEST_F(MorkTest, TheFileNamesItsMailbox) {
    EXPECT_EQ(ReadCount(Fixture("INBOX-4-0.msf")), 0);
    EXPECT_EQ(reader.Mailbox(), "INBOX");
    EXPECT_EQ(ReadCount(kBase), 3);
    EXPECT_EQ(reader.Mailbox(), "");
    EXPECT_EQ(ReadCount(kBase + "< <(a=c)> (A7=mailboxName)><(90=Archive-2024)>[1:^9F(^A7^90)]"), 3);
    EXPECT_EQ(reader.Mailbox(), "Archive-2024");
}

// A file that only ever grows with garbage is read on from where it stopped, never buffered whole.
TEST_F(MorkTest, GarbageAppendedIsNotReadTwice) {
    EXPECT_EQ(ReadCount(kBase), 3);
    for (int i = 0; i < 20; ++i) {
        fake::world().AppendFile(kPath, std::string(1000, 'x'));
        reader.Read(kPath);
        EXPECT_EQ(reader.Count(), 3);
        EXPECT_LE(reader.LastBytesRead(), 1000u + 128u);
    }
}

}  // namespace
