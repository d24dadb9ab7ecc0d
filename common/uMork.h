// A reader of Thunderbird's summary files (Mork text) that keeps one number: numNewMsgs of the folder-info
// row. It reads a file from where it stopped, through the platform layer, in chunks: message rows are skipped,
// only the column names it needs and short hex atoms are kept, and every token is capped, so memory stays
// bounded whatever the bytes. Changes count only at a complete point: after a whole item outside a
// transaction group, or at a group's commit; a group still open at the end of the file counts for nothing
// until its commit is there, an aborted group never.
#pragma once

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
    // -1 unless Status() is Counted.
    int Count() const;
    Status State() const;
    // Bytes taken from the file by the last Read, for the tests and the bench.
    std::uint64_t LastBytesRead() const;
    // Where the last complete point is.
    std::uint64_t Committed() const;
    void Reset();

    // Parsing of bytes in memory, for the fuzz target: the whole text, then the count (-1 unknown).
    static int CountOf(const std::string& bytes);

    struct State_;  // defined beside the grammar

private:
    std::unique_ptr<State_> s_;
};
