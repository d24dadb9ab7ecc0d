#include "uMork.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "Plat.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kMaxValue = 256;      // longer values are read past, not kept
constexpr std::size_t kMaxAtoms = 1u << 18;  // short hex atoms kept (about 10 MB at most)
constexpr std::size_t kWindow = 64;          // bytes compared to tell a rewritten file
constexpr const char* kMagic = "// <!-- <mdb:mork";
constexpr const char* kCountColumn = "numNewMsgs";
constexpr const char* kFolderInfoScope = "ns:msg:db:row:scope:dbfolderinfo:all";
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The bytes come from a file through the platform layer in chunks, or from memory (the fuzz target).
class Stream {
public:
    Stream(const std::string* path, const std::string* memory, std::uint64_t from, std::uint64_t limit)
        : path_(path), memory_(memory), pos_(from), limit_(limit) {}

    int Peek() {
        if (pos_ >= limit_) return -1;
        if (pos_ < bufStart_ || pos_ >= bufStart_ + buf_.size()) {
            if (!Fill()) return -1;
        }
        return static_cast<unsigned char>(buf_[static_cast<std::size_t>(pos_ - bufStart_)]);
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
    std::uint64_t Pos() const { return pos_; }
    std::uint64_t BytesTaken() const { return taken_; }
    bool Failed() const { return failed_; }

private:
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
        return !buf_.empty();
    }

    const std::string* path_;
    const std::string* memory_;
    std::uint64_t pos_, limit_;
    std::uint64_t bufStart_ = 0;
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

std::optional<std::uint32_t> ParseHex(const std::string& text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        const int d = HexDigit(static_cast<unsigned char>(c));
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// What the reader knows; one copy holds the state at the last complete point, one the state being read.
struct Model {
    std::uint32_t countColumn = kNone;
    std::uint32_t scopeColumn = kNone;
    bool rowSeen = false;
    enum : std::uint8_t { Absent, Value, Bad } cell = Absent;
    std::uint32_t value = 0;
    bool operator==(const Model& o) const {
        return countColumn == o.countColumn && scopeColumn == o.scopeColumn && rowSeen == o.rowSeen &&
               cell == o.cell && value == o.value;
    }
};

}  // namespace

struct TMorkCount::State_ {
    Model committed, pending;
    std::unordered_map<std::uint32_t, std::uint32_t> atoms, pendingAtoms;
    std::uint64_t offset = 0;  // the last complete point
    std::uint64_t fileId = 0;
    std::string head, tail;  // the first bytes, the bytes before offset
    bool magicChecked = false;
    bool notMork = false;
    Status status = Status::NoFile;
    std::uint64_t lastBytes = 0;

    void Clear() {
        committed = pending = Model{};
        atoms.clear();
        pendingAtoms.clear();
        offset = fileId = 0;
        head.clear();
        tail.clear();
        magicChecked = notMork = false;
    }

    void Commit() {
        committed = pending;
        if (atoms.empty()) {
            atoms.swap(pendingAtoms);
            return;
        }
        if (atoms.size() + pendingAtoms.size() > kMaxAtoms) atoms.clear();  // the newest atoms matter most
        for (const auto& [id, v] : pendingAtoms) atoms[id] = v;
        pendingAtoms.clear();
    }
    void Rollback() {
        pending = committed;
        pendingAtoms.clear();
    }

    std::optional<std::uint32_t> Atom(std::uint32_t id) const {
        if (auto p = pendingAtoms.find(id); p != pendingAtoms.end()) return p->second;
        if (auto a = atoms.find(id); a != atoms.end()) return a->second;
        return std::nullopt;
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
        bool inGroup = false;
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
            if (!ok || cut || id > 0xFFFFFFFEu) continue;
            const auto id32 = static_cast<std::uint32_t>(id);
            Model& m = s_.pending;
            if (columns) {
                // An id given a new name no longer stands for the old one.
                if (value == kCountColumn) m.countColumn = id32;
                else if (m.countColumn == id32) m.countColumn = kNone;
                if (value == kFolderInfoScope) m.scopeColumn = id32;
                else if (m.scopeColumn == id32) m.scopeColumn = kNone;
            } else if (const auto hex = ParseHex(value)) {
                if (s_.pendingAtoms.size() < kMaxAtoms) s_.pendingAtoms[id32] = *hex;
            } else {
                s_.pendingAtoms.erase(id32);
            }
        }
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
            if (cutRow) m.cell = Model::Absent, m.value = 0;  // the row is cut: its cells go, new ones may follow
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
};

}  // namespace

TMorkCount::TMorkCount() : s_(std::make_unique<State_>()) {}
TMorkCount::~TMorkCount() = default;

void TMorkCount::Reset() {
    s_->Clear();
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
    if (!s.notMork && s.magicChecked) {
        Stream in(&path, nullptr, s.offset, stamp.size);
        Parser parser(in, s);
        parser.mark = s.offset;
        parser.Run();
        s.lastBytes += in.BytesTaken();
        if (in.Failed()) {
            s.status = Status::Unreadable;
            return before != Count() || statusBefore != s.status;
        }
        if (parser.mark != s.offset) {
            s.offset = parser.mark;
            if (!plat::ReadFileAt(path, 0, kWindow, s.head)) s.head.clear();
            const std::uint64_t tailAt = s.offset > kWindow ? s.offset - kWindow : 0;
            if (!plat::ReadFileAt(path, tailAt, static_cast<std::size_t>(s.offset - tailAt), s.tail)) s.tail.clear();
        }
    }
    s.status = s.magicChecked ? s.Judge() : Status::NoFolderInfo;
    return before != Count() || statusBefore != s.status;
}

int TMorkCount::Count() const {
    return s_->status == Status::Counted ? static_cast<int>(s_->committed.value) : -1;
}
TMorkCount::Status TMorkCount::State() const { return s_->status; }
std::uint64_t TMorkCount::LastBytesRead() const { return s_->lastBytes; }
std::uint64_t TMorkCount::Committed() const { return s_->offset; }

int TMorkCount::CountOf(const std::string& bytes) {
    State_ s;
    if (bytes.compare(0, std::char_traits<char>::length(kMagic), kMagic) != 0) return -1;
    Stream in(nullptr, &bytes, 0, bytes.size());
    Parser parser(in, s);
    parser.Run();
    return s.Judge() == Status::Counted ? static_cast<int>(s.committed.value) : -1;
}
