// A reader of Thunderbird's summary files (Mork text) that keeps one number: numNewMsgs of the folder-info
// row. It reads a file from where it stopped, through the platform layer, in chunks: message rows are skipped,
// only the column names it needs and short hex atoms are kept, and every token is capped, so memory stays
// bounded whatever the bytes: at most 4 MiB of atoms while a file is read, 8 KiB of them kept between reads
// (a later group that counts by an older atom has the file read again from its start), a 256 KiB buffer. Changes count only at a complete point: after a whole item outside a
// transaction group, or at a group's commit; a group still open at the end of the file counts for nothing
// until its commit is there, an aborted group never.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TMorkCount {
public:
    TMorkCount();
    ~TMorkCount();
    TMorkCount(const TMorkCount&) = delete;
    TMorkCount& operator=(const TMorkCount&) = delete;

    enum class Status : std::uint8_t { Counted, NoFile, Unreadable, NotMork, NoFolderInfo, BadCount };

    // Reads the file from the last complete point; a different file (its identity), one that shrank, or one
    // whose first 64 bytes or 64 bytes before that point changed (written anew) is read from its start.
    // Returns whether the count or the state changed.
    bool Read(const std::string& path);
    // -1 unless Status() is Counted; while a file that was counted is being written anew and its folder-info row
    // is not there yet (NoFolderInfo), the count read before.
    int Count() const;
    // The folder-info row's mailboxName: the folder the file says it belongs to; empty when it names none (or
    // the name is not among the last atoms written before the row).
    const std::string& Mailbox() const;
    // Its folderName: the name the user sees (UTF-8); empty as above.
    const std::string& FolderName() const;
    Status State() const;
    // Bytes taken from the file by the last Read, for the tests and the bench.
    std::uint64_t LastBytesRead() const;
    // Where the last complete point is.
    std::uint64_t Committed() const;
    // Atoms kept between reads, for the tests: at most 512 whatever the file.
    std::size_t AtomsKept() const;
    void Reset();

    // Parsing of bytes in memory, for the fuzz target: the whole text, then the count (-1 unknown).
    static int CountOf(const std::string& bytes);

    struct State_;  // defined beside the grammar

private:
    std::unique_ptr<State_> s_;
};
