#include "uMork.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Plat.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kMaxValue = 256;      // longer values are read past, not kept
constexpr std::size_t kMaxAtoms = 1u << 18;  // short hex atoms held while a file is read (4 MiB of table at most)
constexpr std::size_t kKeptAtoms = 512;      // the newest of them kept between reads (8 KiB of table)
constexpr std::size_t kNames = 64;           // recent short values, for the folder-info row's mailbox name
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kWindow = 64;          // bytes compared to tell a rewritten file
constexpr const char* kMagic = "// <!-- <mdb:mork";
constexpr const char* kCountColumn = "numNewMsgs";
constexpr const char* kFolderInfoScope = "ns:msg:db:row:scope:dbfolderinfo:all";
constexpr const char* kMailboxColumn = "mailboxName";
constexpr const char* kFolderNameColumn = "folderName";
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The bytes come from a file through the platform layer in chunks, or from memory (the fuzz target).
class Stream {
public:
    Stream(const std::string* path, const std::string* memory, std::uint64_t from, std::uint64_t limit)
        : path_(path), memory_(memory), pos_(from), limit_(limit) {}

    // Inlined by hand where the compiler would not: it runs for most bytes outside cells.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    int Peek() {
        const std::uint64_t at = pos_ - bufStart_;  // wraps when pos_ lies before the buffer
        if (at < avail_) return static_cast<unsigned char>(buf_[static_cast<std::size_t>(at)]);
        return PeekFilling();
    }
    int Get() {
        const int c = Peek();
        if (c >= 0) ++pos_;
        return c;
    }
    // Past the next ")" that no backslash escapes; false at the end. The cells of rows we do not need are read
    // past this way, a buffer at a time.
    bool SkipCell() {
        for (;;) {
            if (Peek() < 0) return false;
            const char* begin = buf_.data() + (pos_ - bufStart_);
            const char* end = buf_.data() + std::min<std::uint64_t>(buf_.size(), limit_ - bufStart_);
            for (const char* p = begin; p < end; ++p) {
                if (*p == ')') {
                    pos_ += static_cast<std::uint64_t>(p - begin) + 1;
                    return true;
                }
                if (*p == '\\' && ++p == end) {  // the escaped byte is in the next buffer
                    pos_ += static_cast<std::uint64_t>(p - begin);
                    if (Get() < 0) return false;
                    begin = nullptr;
                    break;
                }
            }
            if (begin) pos_ += static_cast<std::uint64_t>(end - begin);
        }
    }
    // The bytes buffered from the current position on (the buffer filled when used up); false at the end.
    bool Span(const char*& begin, const char*& end) {
        if (Peek() < 0) return false;
        begin = buf_.data() + (pos_ - bufStart_);
        end = buf_.data() + std::min<std::uint64_t>(buf_.size(), limit_ - bufStart_);
        return true;
    }
    void Skip(std::size_t n) { pos_ += n; }
    std::uint64_t Pos() const { return pos_; }
    std::uint64_t BytesTaken() const { return taken_; }
    bool Failed() const { return failed_; }

private:
    int PeekFilling() {
        if (pos_ >= limit_ || !Fill()) return -1;
        return static_cast<unsigned char>(buf_[0]);
    }
    bool Fill() {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit_ - pos_));
        bufStart_ = pos_;
        if (memory_) {
            buf_ = memory_->substr(static_cast<std::size_t>(pos_), want);
        } else if (!plat::ReadFileAt(*path_, pos_, want, buf_)) {
            failed_ = true;
            buf_.clear();
        }
        taken_ += buf_.size();
        if (buf_.empty()) limit_ = pos_;  // the file ended sooner than its stamp said
        avail_ = buf_.size();
        return !buf_.empty();
    }

    const std::string* path_;
    const std::string* memory_;
    std::uint64_t pos_, limit_;
    std::uint64_t bufStart_ = 0;
    std::size_t avail_ = 0;  // bytes of buf_ from bufStart_, none past limit_
    std::string buf_;
    std::uint64_t taken_ = 0;
    bool failed_ = false;
};

bool IsSpace(int c) { return c >= 0 && c <= ' '; }
int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseHex(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        const int d = HexDigit(static_cast<unsigned char>(c));
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Atom ids and their hex values, in one flat table of 8 bytes a slot (open addressing): a file of a million
// messages has about as many short hex atoms, and a node-based map took five times the room.
class AtomTable {
public:
    static constexpr std::uint32_t kNotHex = 0xFFFFFFFFu;  // defined, but not as a count could be

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        std::vector<std::uint64_t>().swap(slots_);
        size_ = 0;
    }
    const std::uint32_t* Find(std::uint32_t id) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t key = static_cast<std::uint64_t>(id) + 1;
        for (std::size_t i = Home(id);; i = (i + 1) & (slots_.size() - 1)) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) return nullptr;
            if (slot >> 32 == key) return reinterpret_cast<const std::uint32_t*>(&slots_[i]);
        }
    }
    void Put(std::uint32_t id, std::uint32_t value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        const std::uint64_t key = static_cast<std::uint64_t>(id) + 1;
        for (std::size_t i = Home(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == 0) ++size_;
            else if (slots_[i] >> 32 != key) continue;
            slots_[i] = key << 32 | value;
            return;
        }
    }
    // Keeps the `keep` highest ids (Thunderbird numbers atoms as it makes them: the newest); whether any went.
    bool KeepNewest(std::size_t keep) {
        if (size_ <= keep) return false;
        std::vector<std::uint64_t> all;
        all.reserve(size_);
        for (std::uint64_t slot : slots_)
            if (slot) all.push_back(slot);
        std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(),
                         [](std::uint64_t a, std::uint64_t b) { return a > b; });
        all.resize(keep);
        Clear();
        for (std::uint64_t slot : all) Put(static_cast<std::uint32_t>((slot >> 32) - 1), static_cast<std::uint32_t>(slot));
        return true;
    }
    template <class F>
    void ForEach(F f) const {
        for (std::uint64_t slot : slots_)
            if (slot) f(static_cast<std::uint32_t>((slot >> 32) - 1), static_cast<std::uint32_t>(slot));
    }

private:
    std::size_t Home(std::uint32_t id) const { return (id * 0x9E3779B1u) & (slots_.size() - 1); }
    void Grow() {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        size_ = 0;
        for (std::uint64_t slot : old)
            if (slot) Put(static_cast<std::uint32_t>((slot >> 32) - 1), static_cast<std::uint32_t>(slot));
    }

    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
};

// The last few short values of the dictionaries, whatever they hold: Thunderbird writes the atoms of a row just
// before it, so the folder-info row's mailbox name is among them. Fixed room, no allocation per atom.
class RecentNames {
public:
    void Put(std::uint32_t id, std::string_view value) {
        Entry& e = ring_[next_++ % kNames];
        e.id = id;
        e.size = static_cast<std::uint8_t>(value.size());
        std::copy(value.begin(), value.end(), e.text);
        e.used = true;
    }
    std::optional<std::string> Find(std::uint32_t id) const {
        for (std::size_t k = 0; k < kNames; ++k) {
            const Entry& e = ring_[(next_ + kNames - 1 - k) % kNames];
            if (e.used && e.id == id) return std::string(e.text, e.size);
        }
        return std::nullopt;
    }
    void Clear() { *this = RecentNames{}; }

private:
    struct Entry {
        std::uint32_t id = 0;
        std::uint8_t size = 0;
        bool used = false;
        char text[kMaxName] = {};
    };
    Entry ring_[kNames];
    std::size_t next_ = 0;
};

// What the reader knows; one copy holds the state at the last complete point, one the state being read.
struct Model {
    std::uint32_t countColumn = kNone;
    std::uint32_t scopeColumn = kNone;
    std::uint32_t mailboxColumn = kNone;
    std::uint32_t folderNameColumn = kNone;
    bool rowSeen = false;
    std::string mailbox;     // the folder-info row's mailboxName: the folder the file belongs to (the server's name)
    std::string folderName;  // its folderName: the name the user sees
    enum : std::uint8_t { Absent, Value, Bad } cell = Absent;
    std::uint32_t value = 0;
    bool operator==(const Model& o) const {
        return countColumn == o.countColumn && scopeColumn == o.scopeColumn && mailboxColumn == o.mailboxColumn &&
               folderNameColumn == o.folderNameColumn && rowSeen == o.rowSeen && cell == o.cell && value == o.value &&
               mailbox == o.mailbox && folderName == o.folderName;
    }
};

}  // namespace

struct TMorkCount::State_ {
    Model committed, pending;
    // Atoms outside a transaction group go straight to `atoms` (an item cut off at the end of the file only
    // defines complete entries, which it defines again when read on); a group's wait in `pendingAtoms` for its
    // commit. Between reads only the newest kKeptAtoms stay: a later group that refers to an older one for the
    // count makes the file be read again from its start (Thunderbird writes a group's counts inline).
    AtomTable atoms, pendingAtoms;
    std::unique_ptr<RecentNames> names;  // only while a read runs
    bool trimmed = false;     // atoms were dropped since the file was read from its start
    bool missedAtom = false;  // this read met a count by an atom that was dropped
    std::uint64_t offset = 0;  // the last complete point
    std::uint64_t fileId = 0;
    std::string head, tail;  // the first bytes, the bytes before offset
    bool magicChecked = false;
    bool notMork = false;
    Status status = Status::NoFile;
    std::uint64_t lastBytes = 0;
    // A file being written anew is caught before its folder-info row is there again: the count read before
    // is shown meanwhile, so the icon does not blink to "unknown".
    int held = -1;

    void Clear() {
        committed = pending = Model{};
        atoms.Clear();
        pendingAtoms.Clear();
        if (names) names->Clear();
        trimmed = missedAtom = false;
        offset = fileId = 0;
        head.clear();
        tail.clear();
        magicChecked = notMork = false;
    }

    void Commit() {
        committed = pending;
        if (pendingAtoms.Empty()) return;
        if (atoms.Size() + pendingAtoms.Size() > kMaxAtoms) {  // the newest atoms matter most
            atoms.Clear();
            trimmed = true;
        }
        pendingAtoms.ForEach([&](std::uint32_t id, std::uint32_t v) { atoms.Put(id, v); });
        pendingAtoms.Clear();
    }
    void Rollback() {
        pending = committed;
        pendingAtoms.Clear();
    }

    // The hex value of an atom; nullopt when it is not one (or not known).
    std::optional<std::uint32_t> Atom(std::uint32_t id) {
        const std::uint32_t* v = pendingAtoms.Find(id);
        if (!v) v = atoms.Find(id);
        if (!v) {
            if (trimmed) missedAtom = true;
            return std::nullopt;
        }
        if (*v == AtomTable::kNotHex) return std::nullopt;
        return *v;
    }
    void PutAtom(std::uint32_t id, std::optional<std::uint32_t> hex, bool inGroup) {
        AtomTable& table = inGroup ? pendingAtoms : atoms;
        if (!hex) {  // a value that is not a count hides an earlier one under the id
            if (pendingAtoms.Find(id) || atoms.Find(id)) table.Put(id, AtomTable::kNotHex);
            return;
        }
        if (table.Size() < kMaxAtoms) table.Put(id, *hex > 0x7FFFFFFFu ? AtomTable::kNotHex : *hex);
    }

    Status Judge() const {
        if (notMork) return Status::NotMork;
        if (!committed.rowSeen) return Status::NoFolderInfo;
        // Thunderbird writes no count cell until the folder first has mail: an absent cell is its 0.
        if (committed.cell == Model::Bad || committed.value > 0x7FFFFFFFu) return Status::BadCount;
        return Status::Counted;
    }
};

namespace {

// The grammar, read from a stream into a pending model. Each function returns false when the stream ended
// before the item did.
class Parser {
public:
    Parser(Stream& in, TMorkCount::State_& s) : in_(in), s_(s) {}

    // Reads to the end of the stream, moving the complete point along.
    void Run() {
        bool& inGroup = inGroup_;
        inGroup = false;
        for (;;) {
            if (!SkipSpace()) {
                // Blanks at the end are read past for good; a comment still open is not.
                if (!inGroup && !openComment_) Mark(in_.Pos());
                break;
            }
            const std::uint64_t itemStart = in_.Pos();
            const int c = in_.Peek();
            bool complete = true;
            if (c == '@') {
                int kind = 0;
                complete = GroupMark(kind);
                if (!complete) break;
                if (kind == 1) {  // a group starts: anything an earlier open group did is dropped
                    s_.Rollback();
                    if (inGroup) Mark(itemStart);
                    inGroup = true;
                    continue;
                }
                if (kind == 2 && inGroup) s_.Commit();
                if (kind == 3 || !inGroup) s_.Rollback();
                if (kind != 0) inGroup = false;
                if (!inGroup) Mark(in_.Pos());
                continue;
            }
            switch (c) {
                case '<': complete = Dict(); break;
                case '{': complete = Table(); break;
                case '[': complete = Row(kNone, false); break;
                default: in_.Get(); break;  // a stray byte
            }
            if (!complete) break;
            if (!inGroup) {
                s_.Commit();
                Mark(in_.Pos());
            }
        }
        s_.Rollback();
    }

    std::uint64_t mark = 0;

private:
    void Mark(std::uint64_t at) { mark = at; }

    // Blanks and comments; false at the end of the stream.
    bool SkipSpace() {
        for (;;) {
            const int c = in_.Peek();
            if (c < 0) return false;
            if (IsSpace(c)) {
                in_.Get();
            } else if (c == '/') {
                in_.Get();
                const int next = in_.Peek();
                if (next < 0) {  // a comment's first slash, maybe: undecided until more comes
                    openComment_ = true;
                    return false;
                }
                if (next != '/') continue;  // a lone slash: skipped as a stray byte
                openComment_ = true;
                for (int d = in_.Get(); d >= 0; d = in_.Get())
                    if (d == '\n' || d == '\r') {
                        openComment_ = false;
                        break;
                    }
            } else {
                return true;
            }
        }
    }

    // Blanks only (the writer breaks a long line between an id and its "="); false at the end of the stream.
    bool SkipBlank() {
        for (;;) {
            const int c = in_.Peek();
            if (c < 0) return false;
            if (!IsSpace(c)) return true;
            in_.Get();
        }
    }

    // "@$${N{@" (kind 1), "@$$}N}@" (2), "@$$}~abort~N}@" (3); anything else after "@" is skipped (kind 0).
    bool GroupMark(int& kind) {
        kind = 0;
        in_.Get();  // @
        for (const char* p = "$$"; *p; ++p) {
            const int c = in_.Peek();
            if (c < 0) return false;
            if (c != *p) return true;
            in_.Get();
        }
        const int open = in_.Get();
        if (open < 0) return false;
        if (open != '{' && open != '}') return true;
        bool abort = false;
        if (open == '}' && in_.Peek() == '~') {
            for (const char* p = "~abort~"; *p; ++p) {
                const int c = in_.Peek();
                if (c < 0) return false;
                if (c != *p) return true;
                in_.Get();
            }
            abort = true;
        }
        int digits = 0;
        while (HexDigit(in_.Peek()) >= 0 && digits < 16) {
            in_.Get();
            ++digits;
        }
        for (const char* p = open == '{' ? "{@" : "}@"; *p; ++p) {
            const int c = in_.Peek();
            if (c < 0) return false;
            if (c != *p) return true;
            in_.Get();
        }
        kind = open == '{' ? 1 : abort ? 3 : 2;
        return true;
    }

    // A value up to its closing ")" (left unread); escapes and line continuations undone, kept up to kMaxValue.
    bool Value(std::string& out, bool& cut) {
        out.clear();
        cut = false;
        for (;;) {
            int c = in_.Peek();
            if (c < 0) return false;
            if (c == ')') return true;
            in_.Get();
            if (c == '\\') {
                c = in_.Get();
                if (c < 0) return false;
                if (c == '\r' || c == '\n') {  // a line continuation
                    if (c == '\r' && in_.Peek() == '\n') in_.Get();
                    continue;
                }
            } else if (c == '$') {
                // "$" and two hex digits is a byte; anything else leaves the "$" as it is, and never takes a ")".
                const int h = in_.Peek();
                if (h < 0) return false;
                if (HexDigit(h) >= 0) {
                    in_.Get();
                    const int l = in_.Peek();
                    if (l < 0) return false;
                    if (HexDigit(l) >= 0) {
                        in_.Get();
                        c = HexDigit(h) * 16 + HexDigit(l);
                    } else {
                        if (out.size() < kMaxValue) out += '$';
                        else cut = true;
                        c = h;
                    }
                }
            }
            if (out.size() < kMaxValue) out += static_cast<char>(c);
            else cut = true;
        }
    }

    // A hex number of up to 16 digits (more digits are read past and make it invalid).
    bool Hex(std::uint64_t& v, bool& valid) {
        v = 0;
        valid = false;
        int digits = 0;
        for (;;) {
            const int c = in_.Peek();
            if (c < 0) return false;
            const int d = HexDigit(c);
            if (d < 0) break;
            in_.Get();
            if (digits < 17) ++digits;  // counted no further: a run of any length is too long
            if (digits <= 16) v = v << 4 | static_cast<std::uint64_t>(d);
        }
        valid = digits > 0 && digits <= 16;
        return true;
    }

    // A name up to one of the stop bytes (left unread), kept up to kMaxValue.
    bool Name(std::string& out, const char* stops) {
        out.clear();
        for (;;) {
            const int c = in_.Peek();
            if (c < 0) return false;
            if (IsSpace(c) || std::char_traits<char>::find(stops, std::char_traits<char>::length(stops),
                                                           static_cast<char>(c)))
                return true;
            in_.Get();
            if (out.size() < kMaxValue) out += static_cast<char>(c);
        }
    }

    // "(" key ("=" value | "^" atom) ")": the key and the value, or the atom id in atom.
    struct Cell {
        bool columnById = false;
        std::uint64_t column = 0;
        std::string columnName;
        bool byAtom = false;
        std::uint64_t atom = 0;
        bool valid = false;
        std::string value;
    };
    bool ReadCell(Cell& cell) {
        in_.Get();  // (
        cell = Cell{};
        bool ok = true;
        if (in_.Peek() == '^') {
            in_.Get();
            cell.columnById = true;
            if (!Hex(cell.column, ok)) return false;
        } else if (!Name(cell.columnName, "=^)")) {
            return false;
        }
        if (!SkipBlank()) return false;
        const int sep = in_.Peek();
        if (sep < 0) return false;
        bool cut = false;
        if (sep == '=') {
            in_.Get();
            if (!Value(cell.value, cut)) return false;
        } else if (sep == '^') {
            in_.Get();
            cell.byAtom = true;
            bool atomOk = true;
            if (!Hex(cell.atom, atomOk) || !SkipBlank()) return false;
            ok = ok && atomOk;
            std::string rest;
            if (!Value(rest, cut)) return false;  // anything up to ")" is not ours
        } else if (sep != ')') {
            std::string rest;
            if (!Value(rest, cut)) return false;
            ok = false;
        }
        in_.Get();  // )
        cell.valid = ok && !cut;
        return true;
    }

    // "<" [meta "<(a=c)>"] entries ">": column names we need, short hex atoms.
    bool Dict() {
        in_.Get();  // <
        bool columns = false;
        if (!inGroup_ && s_.atoms.Size() >= kMaxAtoms) {  // full: a later dictionary replaces the older atoms
            s_.atoms.Clear();
            s_.trimmed = true;
        }
        for (;;) {
            if (!SkipSpace()) return false;
            const int c = in_.Peek();
            if (c == '>') {
                in_.Get();
                return true;
            }
            if (c == '<') {  // the dictionary's meta: (a=c) makes it a column dictionary
                in_.Get();
                for (;;) {
                    if (!SkipSpace()) return false;
                    const int m = in_.Peek();
                    if (m == '>') {
                        in_.Get();
                        break;
                    }
                    if (m == '(') {
                        Cell cell;
                        if (!ReadCell(cell)) return false;
                        if (!cell.columnById && cell.columnName == "a") columns = cell.value == "c";
                    } else {
                        in_.Get();
                    }
                }
                continue;
            }
            if (c != '(') {
                in_.Get();
                continue;
            }
            if (FastEntry(columns)) continue;
            in_.Get();  // (
            std::uint64_t id = 0;
            bool ok = true;
            if (!Hex(id, ok) || !SkipBlank()) return false;
            std::string value;
            bool cut = false;
            if (in_.Peek() == '=') in_.Get();
            else ok = false;
            if (!Value(value, cut)) return false;
            in_.Get();  // )
            Entry(columns, ok && !cut, id, value);
        }
    }

    // One dictionary entry "(id=value)" read in the buffer, as most are: false when it does not end there (then
    // the byte-wise path reads it).
    bool FastEntry(bool columns) {
        const char *begin, *end;
        if (!in_.Span(begin, end)) return false;
        const char* p = begin + 1;
        std::uint64_t id = 0;
        int digits = 0;
        for (int d; p < end && (d = HexDigit(static_cast<unsigned char>(*p))) >= 0; ++p) {
            if (digits < 17) ++digits;
            if (digits <= 16) id = id << 4 | static_cast<std::uint64_t>(d);
        }
        while (p < end && IsSpace(static_cast<unsigned char>(*p))) ++p;
        if (p == end) return false;
        bool ok = digits > 0 && digits <= 16;
        if (*p == '=') ++p;
        else ok = false;
        const char* valueBegin = p;
        bool plain = true;
        for (; p < end && *p != ')'; ++p) {
            if (*p == '\\') {
                plain = false;
                if (++p == end) return false;
            } else if (*p == '$') {
                plain = false;
            }
        }
        if (p == end) return false;
        std::string_view value(valueBegin, static_cast<std::size_t>(p - valueBegin));
        bool cut = value.size() > kMaxValue;
        if (!plain) {
            cut = !Undo(value, decoded_);
            value = decoded_;
        }
        in_.Skip(static_cast<std::size_t>(p + 1 - begin));
        Entry(columns, ok && !cut, id, value);
        return true;
    }

    // A value's escapes and line continuations undone as Value does: its first kMaxName + 1 bytes are kept (no
    // name or number the reader needs is longer), the rest only counted; false when it is longer than kMaxValue.
    static bool Undo(std::string_view raw, std::string& out) {
        char kept[kMaxName + 1];
        std::size_t size = 0;
        auto put = [&](int c) {
            if (size <= kMaxName) kept[size] = static_cast<char>(c);
            ++size;
        };
        for (std::size_t i = 0; i < raw.size(); ++i) {
            int c = static_cast<unsigned char>(raw[i]);
            if (c == '\\') {
                c = static_cast<unsigned char>(raw[++i]);
                if (c == '\r' || c == '\n') {
                    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
                    continue;
                }
            } else if (c == '$' && i + 1 < raw.size() && HexDigit(static_cast<unsigned char>(raw[i + 1])) >= 0) {
                const int h = HexDigit(static_cast<unsigned char>(raw[i + 1]));
                if (i + 2 < raw.size() && HexDigit(static_cast<unsigned char>(raw[i + 2])) >= 0) {
                    c = h * 16 + HexDigit(static_cast<unsigned char>(raw[i + 2]));
                    i += 2;
                } else {
                    put('$');
                    c = static_cast<unsigned char>(raw[++i]);
                }
            }
            put(c);
        }
        out.assign(kept, std::min(size, kMaxName + 1));
        return size <= kMaxValue;
    }

    void Entry(bool columns, bool ok, std::uint64_t id, std::string_view value) {
        if (!ok || id > 0xFFFFFFFEu) return;
        const auto id32 = static_cast<std::uint32_t>(id);
        if (columns) {
            // An id given a new name no longer stands for the old one.
            Model& m = s_.pending;
            for (auto [name, column] : {std::pair{kCountColumn, &m.countColumn}, std::pair{kFolderInfoScope, &m.scopeColumn},
                                        std::pair{kMailboxColumn, &m.mailboxColumn},
                                        std::pair{kFolderNameColumn, &m.folderNameColumn}}) {
                if (value == name) *column = id32;
                else if (*column == id32) *column = kNone;
            }
            return;
        }
        s_.PutAtom(id32, ParseHex(value), inGroup_);
        if (value.size() <= kMaxName && s_.names) s_.names->Put(id32, value);
    }

    // An object id "hex[:scope]": whether its scope is the folder-info one (inherit when it names none).
    bool Oid(bool inherited, bool& folderInfo) {
        std::uint64_t id = 0;
        bool ok = true;
        if (!Hex(id, ok)) return false;
        folderInfo = inherited;
        if (in_.Peek() != ':') return in_.Peek() >= 0;
        in_.Get();
        if (in_.Peek() == '^') {
            in_.Get();
            std::uint64_t scope = 0;
            if (!Hex(scope, ok)) return false;
            folderInfo = ok && s_.pending.scopeColumn != kNone && scope == s_.pending.scopeColumn;
            return true;
        }
        std::string name;
        if (!Name(name, "([{]}")) return false;
        folderInfo = name == kFolderInfoScope;
        return true;
    }

    // "[" ["-"] oid cells "]"; rows of other scopes are read past.
    bool Row(std::uint32_t /*tableScope*/, bool tableIsFolderInfo) {
        in_.Get();  // [
        if (!SkipSpace()) return false;
        bool cutRow = false;
        if (in_.Peek() == '-') {
            in_.Get();
            cutRow = true;
        }
        bool folderInfo = false;
        if (!Oid(tableIsFolderInfo, folderInfo)) return false;
        Model& m = s_.pending;
        if (folderInfo) {
            m.rowSeen = true;
            if (cutRow) {  // the row is cut: its cells go, new ones may follow
                m.cell = Model::Absent;
                m.value = 0;
                m.mailbox.clear();
                m.folderName.clear();
            }
        }
        bool cutNext = false;
        for (;;) {
            if (!SkipSpace()) return false;
            const int c = in_.Peek();
            if (c == ']') {
                in_.Get();
                return true;
            }
            if (c == '-') {
                in_.Get();
                cutNext = true;
                continue;
            }
            if (c == '[') {  // the row's meta
                if (!SkipMeta('[', ']')) return false;
                continue;
            }
            if (c != '(') {
                in_.Get();
                continue;
            }
            if (!folderInfo) {
                if (!in_.SkipCell()) return false;
                continue;
            }
            Cell cell;
            if (!ReadCell(cell)) return false;
            const bool cutCell = std::exchange(cutNext, false);
            const bool isMailbox = cell.columnById ? m.mailboxColumn != kNone && cell.column == m.mailboxColumn
                                                   : cell.columnName == kMailboxColumn;
            const bool isFolderName = cell.columnById ? m.folderNameColumn != kNone && cell.column == m.folderNameColumn
                                                      : cell.columnName == kFolderNameColumn;
            if (isMailbox || isFolderName) {
                std::optional<std::string> name;
                if (cutCell || !cell.valid) name = std::string();
                else if (!cell.byAtom) name = cell.value;
                else if (cell.atom <= 0xFFFFFFFFu && s_.names) name = s_.names->Find(static_cast<std::uint32_t>(cell.atom));
                (isMailbox ? m.mailbox : m.folderName) = name.value_or(std::string());
                continue;
            }
            const bool isCount = cell.columnById ? m.countColumn != kNone && cell.column == m.countColumn
                                                 : cell.columnName == kCountColumn;
            if (!isCount) continue;
            if (cutCell) {
                m.cell = Model::Absent;
                m.value = 0;
                continue;
            }
            std::optional<std::uint32_t> v;
            if (cell.valid) v = cell.byAtom ? (cell.atom <= 0xFFFFFFFFu ? s_.Atom(static_cast<std::uint32_t>(cell.atom))
                                                                         : std::nullopt)
                                            : ParseHex(cell.value);
            m.cell = v ? Model::Value : Model::Bad;
            m.value = v.value_or(0);
        }
    }

    // A meta part "{...}" or "[...]": its cells are read past, so a bracket inside a value does not end it.
    bool SkipMeta(char open, char close) {
        in_.Get();
        (void)open;
        for (;;) {
            if (!SkipSpace()) return false;
            const int c = in_.Peek();
            if (c == close) {
                in_.Get();
                return true;
            }
            if (c == '(') {
                Cell cell;
                if (!ReadCell(cell)) return false;
            } else {
                in_.Get();
            }
        }
    }

    // "{" oid [meta] rows and row references "}".
    bool Table() {
        in_.Get();  // {
        if (!SkipSpace()) return false;
        if (in_.Peek() == '-') in_.Get();
        bool folderInfo = false;
        if (!Oid(false, folderInfo)) return false;
        for (;;) {
            if (!SkipSpace()) return false;
            const int c = in_.Peek();
            if (c == '}') {
                in_.Get();
                return true;
            }
            if (c == '{') {
                if (!SkipMeta('{', '}')) return false;
            } else if (c == '[') {
                if (!Row(kNone, folderInfo)) return false;
            } else if (c == '(') {
                Cell cell;
                if (!ReadCell(cell)) return false;
            } else {
                in_.Get();  // row references, cuts and strays
            }
        }
    }

    Stream& in_;
    TMorkCount::State_& s_;
    bool openComment_ = false;
    bool inGroup_ = false;
    std::string decoded_;  // a value with escapes, undone (reused)
};

}  // namespace

TMorkCount::TMorkCount() : s_(std::make_unique<State_>()) {}
TMorkCount::~TMorkCount() = default;

void TMorkCount::Reset() {
    s_->Clear();
    s_->held = -1;
    s_->status = Status::NoFile;
}

bool TMorkCount::Read(const std::string& path) {
    State_& s = *s_;
    const int before = Count();
    const Status statusBefore = s.status;
    s.lastBytes = 0;
    const plat::FileStamp stamp = plat::StampFile(path);
    if (!stamp.exists || stamp.directory) {
        s.Clear();
        s.held = -1;
        s.status = Status::NoFile;
        return before != Count() || statusBefore != s.status;
    }
    std::string bytes;
    bool fresh = stamp.fileId != s.fileId || stamp.size < s.offset;
    if (!fresh && s.offset > 0) {
        // The bytes before the complete point must be those read then: else the file was written anew.
        const std::uint64_t tailAt = s.offset - s.tail.size();
        if (!plat::ReadFileAt(path, 0, s.head.size(), bytes) || bytes != s.head ||
            !plat::ReadFileAt(path, tailAt, s.tail.size(), bytes) || bytes != s.tail)
            fresh = true;
        s.lastBytes += s.head.size() + s.tail.size();
    }
    if (fresh) {
        if (statusBefore == Status::Counted) s.held = before;
        s.Clear();
        s.fileId = stamp.fileId;
    }
    if (!s.magicChecked) {
        const std::size_t magic = std::char_traits<char>::length(kMagic);
        if (!plat::ReadFileAt(path, 0, magic, bytes)) {
            s.status = Status::Unreadable;
            return before != Count() || statusBefore != s.status;
        }
        if (bytes.size() == magic) {
            s.magicChecked = true;
            s.notMork = bytes != kMagic;
        }
    }
    s.names = std::make_unique<RecentNames>();
    for (int pass = 0; pass < 2 && !s.notMork && s.magicChecked; ++pass) {
        s.missedAtom = false;
        Stream in(&path, nullptr, s.offset, stamp.size);
        Parser parser(in, s);
        parser.mark = s.offset;
        parser.Run();
        s.lastBytes += in.BytesTaken();
        if (in.Failed()) {
            s.names.reset();
            s.status = Status::Unreadable;
            return before != Count() || statusBefore != s.status;
        }
        if (s.missedAtom && s.offset > 0) {  // a count by an atom no longer kept: read the file from its start
            const std::uint64_t id = s.fileId;
            s.Clear();
            s.fileId = id;
            s.magicChecked = true;
            continue;
        }
        if (parser.mark != s.offset) {
            s.offset = parser.mark;
            if (!plat::ReadFileAt(path, 0, kWindow, s.head)) s.head.clear();
            const std::uint64_t tailAt = s.offset > kWindow ? s.offset - kWindow : 0;
            if (!plat::ReadFileAt(path, tailAt, static_cast<std::size_t>(s.offset - tailAt), s.tail)) s.tail.clear();
        }
        break;
    }
    s.names.reset();
    if (s.atoms.KeepNewest(kKeptAtoms)) s.trimmed = true;
    s.status = s.magicChecked ? s.Judge() : Status::NoFolderInfo;
    if (s.status != Status::NoFolderInfo) s.held = -1;
    return before != Count() || statusBefore != s.status;
}

int TMorkCount::Count() const {
    const State_& s = *s_;
    if (s.status == Status::Counted) return static_cast<int>(s.committed.value);
    return s.status == Status::NoFolderInfo ? s.held : -1;
}
const std::string& TMorkCount::Mailbox() const { return s_->committed.mailbox; }
const std::string& TMorkCount::FolderName() const { return s_->committed.folderName; }
TMorkCount::Status TMorkCount::State() const { return s_->status; }
std::uint64_t TMorkCount::LastBytesRead() const { return s_->lastBytes; }
std::uint64_t TMorkCount::Committed() const { return s_->offset; }
std::size_t TMorkCount::AtomsKept() const { return s_->atoms.Size() + s_->pendingAtoms.Size(); }

int TMorkCount::CountOf(const std::string& bytes) {
    State_ s;
    s.names = std::make_unique<RecentNames>();
    if (bytes.compare(0, std::char_traits<char>::length(kMagic), kMagic) != 0) return -1;
    Stream in(nullptr, &bytes, 0, bytes.size());
    Parser parser(in, s);
    parser.Run();
    return s.Judge() == Status::Counted ? static_cast<int>(s.committed.value) : -1;
}
