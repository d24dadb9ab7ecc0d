// The shared reads on real files: a file another program holds open for writing is read, the writer may
// still append, rename and delete it, and the stamp tells an append from a file put in its place.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Plat.h"
#include "StandIn.h"
#include "uMork.h"

namespace {

struct Closer {
    HANDLE h;
    ~Closer() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

bool Append(HANDLE h, const std::string& bytes) {
    DWORD n = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

const std::string kSummary =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A2=numNewMsgs)>\n"
    "{1:^9F [1(^A2=3)]}\n";

TEST(WinUnread, ReadsWhatAWriterHoldsOpenAndNeverHindersIt) {
    const std::string folder = wintest::HereFolder() + "wintest-unread\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "INBOX.msf", moved = folder + "INBOX-1.msf";
    DeleteFileA(path.c_str());
    DeleteFileA(moved.c_str());
    {
        // The writer shares reading only, as a program that keeps its file to itself would.
        Closer writer{CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
        ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(Append(writer.h, kSummary));
        std::string bytes;
        ASSERT_TRUE(plat::ReadFileAt(path, 3, 5, bytes));
        EXPECT_EQ(bytes, "<!-- ");
        ASSERT_TRUE(plat::ReadFileAt(path, kSummary.size() - 2, 100, bytes));  // fewer at the end
        EXPECT_EQ(bytes, "}\n");
        ASSERT_TRUE(plat::ReadFileAt(path, kSummary.size() + 10, 100, bytes));
        EXPECT_EQ(bytes, "");

        TMorkCount reader;
        reader.Read(path);
        EXPECT_EQ(reader.Count(), 3);
        const plat::FileStamp before = plat::StampFile(path);
        EXPECT_TRUE(before.exists);
        EXPECT_FALSE(before.directory);
        EXPECT_EQ(before.size, kSummary.size());
        ASSERT_TRUE(Append(writer.h, "@$${1{@[1:^9F(^A2=5)]@$$}1}@\n"));
        EXPECT_TRUE(reader.Read(path));
        EXPECT_EQ(reader.Count(), 5);
        const plat::FileStamp after = plat::StampFile(path);
        EXPECT_EQ(after.fileId, before.fileId);
        EXPECT_GT(after.size, before.size);
    }
    // Between reads the file is renamed and another one takes its name: the identity tells.
    const plat::FileStamp first = plat::StampFile(path);
    ASSERT_TRUE(MoveFileA(path.c_str(), moved.c_str()));
    wintest::WriteFile(path, kSummary);
    EXPECT_NE(plat::StampFile(path).fileId, first.fileId);
    EXPECT_EQ(plat::StampFile(moved).fileId, first.fileId);
    EXPECT_TRUE(plat::StampFile(folder).directory);
    EXPECT_FALSE(plat::StampFile(folder + "none.msf").exists);
    std::string bytes;
    EXPECT_FALSE(plat::ReadFileAt(folder + "none.msf", 0, 10, bytes));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_TRUE(DeleteFileA(moved.c_str()));
}

TEST(WinUnread, ApplicationDataAndNetworkPaths) {
    EXPECT_FALSE(plat::RoamingAppData().empty());
    const std::string local = plat::LocalAppData();
    EXPECT_FALSE(local.empty());
    EXPECT_NE(local, plat::RoamingAppData());
    EXPECT_TRUE(plat::StampFile(local).directory);
    EXPECT_TRUE(plat::IsNetworkPath("\\\\server\\share\\profile"));
    EXPECT_FALSE(plat::IsNetworkPath("C:\\Users\\me"));
    EXPECT_FALSE(plat::IsNetworkPath("relative\\path"));
}

}  // namespace
