/*
 * Answers the platform layer's file, profile, window and process calls from one in-memory world,
 * which tests fill first and inspect afterwards. A profile read goes from the lower-cased path to
 * the stored bytes, through DecodeFile to UTF-8 text and through Locate to the value; a profile
 * write takes the same way and then encodes the whole text back. Paths are map keys in lower case,
 * so a look-up has to pass through Lower first. StampFile, ReadFileAt and FindFiles run the test's
 * onFileCall hook and then hold the lock while they touch the world.
 */
#include "FakePlat.h"

#include "PlatText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

namespace fake {

namespace {

World g_world;

// Windows-1252's characters at 0x80 to 0x9F; the five it leaves undefined map to the same code, as Windows maps them.
constexpr char16_t k1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// One byte of the ANSI code page as a UTF-16 unit: 1252 (Western), 1251 (Cyrillic: the letters and Ё, ё;
// its other signs are not modelled), 65001 (UTF-8, decoded elsewhere); any other holds ASCII only.
char16_t AnsiChar(unsigned char c, int codePage) {
    if (c < 0x80) return c;
    // From 0xA0 up the code page and Unicode agree, so 0xE9 gives U+00E9; below that the table
    // decides, so 0x96 takes entry 22, U+2013.
    if (codePage == 1252) return c < 0xA0 ? k1252High[c - 0x80] : c;
    if (codePage == 1251) {
        // The 64 letters lie in the same order in both sets: 0xE0 gives U+0430. Ё and ё stand
        // outside that run and need lines of their own.
        if (c >= 0xC0) return static_cast<char16_t>(0x0410 + (c - 0xC0));
        if (c == 0xA8) return 0x0401;
        if (c == 0xB8) return 0x0451;
        if (c == 0xA0) return 0xA0;
    }
    return u'?';
}

// Gives UTF-8 whatever the code page is. Under 65001 the bytes pass through unchanged and
// unchecked.
std::string AnsiDecode(std::string_view bytes) {
    if (g_world.ansiCodePage == 65001) return std::string(bytes);
    std::u16string text;
    for (char c : bytes) text += AnsiChar(static_cast<unsigned char>(c), g_world.ansiCodePage);
    return plat::Utf16ToUtf8(text);
}

// UTF-8 into the code page; what it cannot hold becomes "?", as WideCharToMultiByte makes it. lost tells.
std::string AnsiEncode(std::string_view utf8, bool* lost = nullptr) {
    // Returns without touching lost, so under 65001 any text counts as one that fits.
    if (g_world.ansiCodePage == 65001) return std::string(utf8);
    std::string out;
    for (char16_t unit : plat::Utf8ToUtf16(utf8)) {
        char byte = '?';
        // A real question mark counts as found from the start; otherwise it would look like a
        // character that was lost.
        bool found = unit == u'?';
        // There is no reverse table: the 256 bytes are tried until one decodes to this unit. Under
        // 1252, U+20AC is met at c = 0x80.
        for (int c = 0; c < 256 && !found; ++c)
            if (AnsiChar(static_cast<unsigned char>(c), g_world.ansiCodePage) == unit && (c < 0x80 || unit != u'?')) {
                byte = static_cast<char>(c);
                found = true;
            }
        // The flag is set but not cleared here, so the caller has to start it at false.
        if (!found && lost) *lost = true;
        out += byte;
    }
    return out;
}

// How the platform's profile functions take a file: UTF-16 with its mark, else the ANSI code page. A UTF-8
// mark is no mark to them: its bytes become three characters in front of the first line.
struct Decoded {
    // Remembered from reading to writing, so that a rewritten file keeps the encoding it had.
    bool utf16 = false;
    std::string text;  // UTF-8
};

Decoded DecodeFile(const std::string& bytes) {
    Decoded d;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        d.utf16 = true;
        std::u16string wide;
        // Starts past the mark and takes the low byte first: 41 00 becomes U+0041. An odd byte at
        // the end is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        d.text = plat::Utf16ToUtf8(wide);
    } else {
        d.text = AnsiDecode(bytes);
    }
    return d;
}

// The reverse of DecodeFile; it puts back the mark that decoding removed. Under 1251 a byte that
// decoded to "?" is written back as a plain "?".
std::string EncodeFile(const Decoded& d) {
    if (!d.utf16) return AnsiEncode(d.text);
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : plat::Utf8ToUtf16(d.text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}


// Changes A to Z alone and leaves other bytes as they are, so UTF-8 sequences survive and the
// length stays the same. FindFiles relies on that when it cuts a spelling at an offset taken from
// a lowered path.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// CR and LF count as space because Locate hands over whole lines with their ends still on them.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result points into the caller's text, which has to outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Takes off one pair, and only if both ends carry the same quote: "a" becomes a, while a lone
// quote or a mixed pair stays as it is.
std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a key's line sits in a file, for reading and for rewriting it.
struct Located {
    bool sectionFound = false;
    std::size_t sectionEnd = 0;   // offset just past the section's last line
    // Set together, as offsets into the decoded text. The end lies past the line feed, so
    // replacing the range replaces the line ending too. Both stay empty if the key is absent, even
    // where the section was found.
    std::optional<std::size_t> lineStart, lineEnd;
    std::string value;
};

// Walks the text once, line by line. In "[A]\r\nx=1\r\n[B]\r\n", section a and key X give
// lineStart 5, lineEnd 10, sectionEnd 10 and the value 1; the walk ends at [B].
Located Locate(const std::string& content, std::string_view section, std::string_view key) {
    Located found;
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        // The end includes the line feed; a last line without one ends with the text.
        end = end == std::string::npos ? content.size() : end + 1;
        const std::string_view line = Trim(std::string_view(content).substr(pos, end - pos));
        if (!line.empty() && line.front() == '[') {
            if (inSection) return found;  // the first section of that name is the one used
            const auto close = line.find(']');
            // A header without its closing bracket takes the rest of the line as its name.
            const auto name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            inSection = Lower(name) == Lower(section);
            if (inSection) {
                found.sectionFound = true;
                found.sectionEnd = end;
            }
        } else if (inSection) {
            // Moves on with each line of the section, blank ones and comments too, so a new key
            // goes in directly before the next header.
            found.sectionEnd = end;
            // The first equals sign divides the line, so a=b=c gives key a and value b=c.
            const auto eq = line.find('=');
            // The first of several equal keys is kept, but the walk goes on, as sectionEnd still
            // has to reach the section's end.
            if (eq != std::string_view::npos && line.front() != ';' &&
                Lower(Trim(line.substr(0, eq))) == Lower(key) && !found.lineStart) {
                found.lineStart = pos;
                found.lineEnd = end;
                found.value = std::string(StripQuotes(Trim(line.substr(eq + 1))));
                found.value.resize(std::strlen(found.value.c_str()));  // texts end at a NUL, as C strings do
            }
        }
        pos = end;
    }
    return found;
}

// Empty when the file, the section or the key is missing. A line such as "key=" gives an empty
// string instead, and callers then use that rather than their default.
std::optional<std::string> ReadValue(const std::string& path, const char* section, const char* key) {
    const auto file = g_world.files.find(Lower(path));
    if (file == g_world.files.end()) return std::nullopt;
    Located found = Locate(DecodeFile(file->second).text, section, key);
    if (!found.lineStart) return std::nullopt;
    return found.value;
}

// Wildcards as the file search matches them: '*' any run, '?' one character, letter case ignored.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    // The star either stands for nothing, or swallows one character and is tried again. For
    // "*.ini" and "a.ini" it swallows the a, and the rest matches character by character.
    if (pattern.front() == '*') return Matches(pattern.substr(1), name) || (!name.empty() && Matches(pattern, name.substr(1)));
    if (name.empty()) return false;
    if (pattern.front() != '?' && Lower(pattern.substr(0, 1)) != Lower(name.substr(0, 1))) return false;
    return Matches(pattern.substr(1), name.substr(1));
}

// The pointer leads into the world's window list, so it holds only until that list is changed.
const FakeWindow* FindWindowRecord(plat::Window window) {
    for (const auto& w : g_world.windows)
        if (w.handle == window) return &w;
    return nullptr;
}

// Cuts to count - 1 bytes, ends the text with a NUL and returns the length without it: "Notepad"
// with a count of 5 gives "Note" and 4. A count of zero or less leaves the buffer untouched.
int CopyOut(const std::string& text, char* buffer, int count) {
    if (count <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), count - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

}  // namespace

World& world() { return g_world; }
// Drops hooks, call lines and counters along with the contents. It takes no lock, so threads that
// still use the world have to be finished first.
void Reset() { g_world = World{}; }
std::recursive_mutex& Mutex() {
    // Recursive, because FindFiles already holds it when it calls Log, which takes it again. As a
    // local static it is built at its first use.
    static std::recursive_mutex mutex;
    return mutex;
}
void Log(const std::string& line) {
    const std::lock_guard<std::recursive_mutex> hold(Mutex());
    g_world.calls.push_back(line);
}

// Sets neither write time nor identity; StampFile then reports a time of 0 and an identity made
// from the path.
void World::AddFile(const std::string& path, const std::string& content) {
    files[Lower(path)] = content;
    spelling[Lower(path)] = path;
}
// The path should come without a trailing backslash: FindFiles passes over a name that still
// contains one. Parent folders are not added.
void World::AddFolder(const std::string& path) {
    folders[Lower(path)] = true;
    spelling[Lower(path)] = path;
}
void World::SetWriteTime(const std::string& path, std::uint64_t time) { writeTimes[Lower(path)] = time; }
std::string World::FileContent(const std::string& path) const {
    const auto it = files.find(Lower(path));
    // A missing file and an empty one look the same here.
    return it == files.end() ? std::string() : it->second;
}

// Creates the file if need be, but records no spelling, so the search then gives its name in lower
// case. The identity stays: a reader sees the same file grown.
void World::AppendFile(const std::string& path, const std::string& bytes) {
    files[Lower(path)] += bytes;
    writeTimes[Lower(path)] = ++clock;
}
// Moves the clock twice: on a fresh world the write time becomes 2 and the identity 3. The new
// identity tells a reader to start over even if the size is unchanged.
void World::ReplaceFile(const std::string& path, const std::string& content) {
    AddFile(path, content);
    writeTimes[Lower(path)] = ++clock;
    fileIds[Lower(path)] = ++clock;
}

plat::Window World::AddWindow(const std::string& className, const std::string& title, std::uint32_t processId) {
    // Computed from the list's length: 0x1000, 0x1010, 0x1020. The handles stay distinct as long
    // as windows are added and not removed.
    const plat::Window handle = 0x1000 + 0x10 * windows.size();
    windows.push_back({handle, className, title, processId});
    return handle;
}

}  // namespace fake

namespace plat {

using fake::g_world;

std::string ModuleFileName() { return g_world.moduleFileName; }

// A negative default comes back as its unsigned pattern: -1 gives 0xFFFFFFFF.
std::uint32_t SystemProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path) {
    fake::Log(std::string("ProfileInt ") + key);
    // emplace keeps an entry that is already there, so the first default stays. The section is not
    // part of the key: equal keys in two sections share one entry.
    g_world.profileDefaults.emplace(key, std::to_string(def));
    // The value is read as text into 30 characters first, as the platform does.
    const auto value = fake::ReadValue(path, section, key);
    // 29 characters, because the thirtieth place belongs to the terminating NUL.
    return value ? IniInteger(std::string_view(*value).substr(0, 29), def) : static_cast<std::uint32_t>(def);
}

std::string SystemProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                                std::size_t bufferSize) {
    fake::Log(std::string("ProfileString ") + key);
    g_world.profileDefaults.emplace(key, def);
    const auto value = fake::ReadValue(path, section, key);
    // The size counts the terminating NUL, so 256 leaves 255 units, and the default is cut like a
    // read value. The size must be at least 1, since 0 - 1 would wrap round to no limit.
    return CutToUtf16Units(value ? *value : def, bufferSize - 1);
}

bool SystemProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path) {
    fake::Log(std::string("ProfileWrite ") + key + "=" + value);
    // Attempts are counted only while a failure is planned. With failWriteAt at 2 the first write
    // succeeds and the second and later ones fail; their lines are in the call list all the same.
    if (g_world.failWriteAt > 0 && ++g_world.profileWrites >= g_world.failWriteAt) return false;
    if (std::find(g_world.readOnly.begin(), g_world.readOnly.end(), fake::Lower(path)) != g_world.readOnly.end())
        return false;
    // Creates a missing file as an empty one. This comes after the refusals, so a refused write
    // leaves no file behind.
    std::string& bytes = g_world.files[fake::Lower(path)];
    fake::Decoded file = fake::DecodeFile(bytes);
    std::string& content = file.text;
    const std::string line = std::string(key) + "=" + value + "\r\n";
    // The offsets belong to the decoded text, so the edit is made there and not in the stored
    // bytes.
    const fake::Located found = fake::Locate(content, section, key);
    if (found.lineStart) {
        // The whole line is new: the key takes the caller's spelling, and quotes round the old
        // value go.
        content.replace(*found.lineStart, *found.lineEnd - *found.lineStart, line);
    } else if (found.sectionFound) {
        content.insert(found.sectionEnd, line);
    } else {
        // Ends an unfinished last line first, or the new header would be glued to it and not be
        // found as one.
        if (!content.empty() && content.back() != '\n') content += "\r\n";
        content += "[" + std::string(section) + "]\r\n" + line;
    }
    // Write time and identity stay as they were, so StampFile shows this write only through a
    // changed size.
    bytes = fake::EncodeFile(file);
    return true;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    const auto file = g_world.files.find(fake::Lower(path));
    // On failure the caller's bytes keep what they held, unlike in ReadFileAt, which clears them
    // first.
    if (file == g_world.files.end()) return false;
    bytes = file->second;
    return true;
}

// Refused for a read-only path and for a path that is a folder. The read-only list is compared in
// lower case, so its entries have to be written that way.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    fake::Log("WriteFileBytes " + path);
    const std::string key = fake::Lower(path);
    if (std::find(g_world.readOnly.begin(), g_world.readOnly.end(), key) != g_world.readOnly.end() ||
        g_world.folders.count(key))
        return false;
    g_world.files[key] = bytes;
    return true;
}

FileStamp StampFile(const std::string& path) {
    // Runs before the lock is taken, so that a hook that blocks does not hold up other threads.
    if (g_world.onFileCall) g_world.onFileCall(path);
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    const std::string key = fake::Lower(path);
    FileStamp stamp;
    if (g_world.folders.count(key)) {
        stamp.exists = stamp.directory = true;
        return stamp;
    }
    const auto file = g_world.files.find(key);
    if (file == g_world.files.end()) return stamp;
    stamp.exists = true;
    stamp.size = file->second.size();
    const auto time = g_world.writeTimes.find(key);
    stamp.lastWrite = time == g_world.writeTimes.end() ? 0 : time->second;
    const auto id = g_world.fileIds.find(key);
    // The hash gives the same identity for the same path each time within a run, until ReplaceFile
    // assigns one from the clock.
    stamp.fileId = id == g_world.fileIds.end() ? std::hash<std::string>()(key) : id->second;
    return stamp;
}

bool ReadFileAt(const std::string& path, std::uint64_t offset, std::size_t maxBytes, std::string& bytes) {
    if (g_world.onFileCall) g_world.onFileCall(path);
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    bytes.clear();
    // Counted before the checks, so a read that fails is counted as well.
    ++g_world.readsOf[fake::Lower(path)];
    const std::string key = fake::Lower(path);
    const auto file = g_world.files.find(key);
    if (file == g_world.files.end() ||
        std::find(g_world.locked.begin(), g_world.locked.end(), key) != g_world.locked.end())
        return false;
    // Reading at or past the end succeeds with no bytes, which a caller can tell from a failure.
    // In a 10-byte file, offset 8 with a maximum of 100 gives 2 bytes.
    if (offset < file->second.size()) bytes = file->second.substr(static_cast<std::size_t>(offset), maxBytes);
    g_world.bytesRead += bytes.size();
    return true;
}

std::string RoamingAppData() { return g_world.appData; }
std::string LocalAppData() { return g_world.localAppData; }

bool IsNetworkPath(const std::string& path) {
    if (path.rfind("\\\\", 0) == 0) return true;
    // The letter is raised to upper case, as remoteDrives holds it: with "Z" listed, z:\logs is
    // remote.
    return path.size() >= 2 && path[1] == ':' &&
           g_world.remoteDrives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) != std::string::npos;
}

std::string AnsiToUtf8(const std::string& bytes) { return fake::AnsiDecode(bytes); }

bool FitsAnsi(const std::string& utf8) {
    bool lost = false;
    // The encoded text is thrown away; the flag alone is the answer.
    fake::AnsiEncode(utf8, &lost);
    return !lost;
}

std::vector<FoundFile> FindFiles(const std::string& pattern, std::size_t limit) {
    if (g_world.onFileCall) g_world.onFileCall(pattern);
    const std::lock_guard<std::recursive_mutex> hold(fake::Mutex());
    fake::Log("FindFiles " + pattern);
    const std::string lowered = fake::Lower(pattern);
    const auto slash = lowered.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : lowered.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? lowered : lowered.substr(slash + 1);
    std::vector<FoundFile> found;
    auto consider = [&](const std::string& path, bool directory) {
        // The limit covers files and folders together. Files are considered first, so folders take
        // what room is left.
        if (found.size() >= limit || path.compare(0, folder.size(), folder) != 0) return;
        const std::string name = path.substr(folder.size());
        // A name that still holds a backslash lies in a deeper folder, and the search does not
        // descend.
        if (name.find('\\') == std::string::npos && fake::Matches(namePattern, name)) {
            // The name as it was spelt when added: Windows keeps letter case and matches without it.
            const auto spelt = g_world.spelling.find(path);
            // The folder's length was measured on the lowered path, so it can cut the spelling
            // only if both are equally long.
            const bool same = spelt != g_world.spelling.end() && spelt->second.size() == path.size();
            found.push_back({same ? spelt->second.substr(folder.size()) : name, directory});
        }
    };
    for (const auto& [path, content] : g_world.files) consider(path, false);
    for (const auto& [path, present] : g_world.folders) consider(path, true);
    return found;
}

int CompareLocale(const char* a, const char* b) {
    // Compares bytes, so "B" comes before "a". The results 1, 2 and 3 are CompareString's less,
    // equal and greater.
    const int order = std::strcmp(a, b);
    return order < 0 ? 1 : order == 0 ? 2 : 3;
}

bool HighContrastOn() {
    fake::Log("HighContrastOn");
    return g_world.highContrast;
}

void EnumTopWindows(WindowVisitor visit, void* context) {
    fake::Log("EnumTopWindows");
    // Walks a copy, so a visitor may add or remove windows without upsetting the loop.
    for (const auto& w : std::vector<fake::FakeWindow>(g_world.windows))
        if (!visit(w.handle, context)) break;
}

int ReadClassName(Window window, char* buffer, int count) {
    fake::Log("ReadClassName " + std::to_string(window));
    const auto* w = fake::FindWindowRecord(window);
    return w ? fake::CopyOut(w->className, buffer, count) : 0;
}

void ReadWindowTitle(Window window, WindowTitle& title) {
    fake::Log("ReadWindowTitle " + std::to_string(window));
    const auto* w = fake::FindWindowRecord(window);
    title.utf8 = w ? w->title : std::string();
    title.ansi.clear();
    // UTF-8 decoded one character at a time and mapped into the code page.
    const std::string& text = title.utf8;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. For E2 80 93 the code grows from 2 to 0x80 to 0x2013, which becomes 0x96 under
        // 1252.
        std::uint32_t code = size == 1 ? lead : lead & (0x3Fu >> (size - 1));
        for (std::size_t k = 1; k < size && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += size;
        char out = '?';
        if (code < 0x80) out = static_cast<char>(code);
        else if (g_world.ansiCodePage == 1252 && code == 0x2013) out = '\x96';
        else if (g_world.ansiCodePage == 1252 && code == 0x2014) out = '\x97';
        else if (g_world.ansiCodePage == 1252 && code >= 0xA0 && code <= 0xFF) out = static_cast<char>(code);
        title.ansi += out;
    }
}

std::uint32_t WindowProcessId(Window window) {
    const auto* w = fake::FindWindowRecord(window);
    return w ? w->processId : 0;
}

Window FindClassWindow(const char* className, Window after) {
    fake::Log(std::string("FindClassWindow ") + className + " " + std::to_string(after));
    // Runs before the list is looked at, so a window the hook adds or removes already counts in
    // this answer.
    if (g_world.beforeClassFind) g_world.beforeClassFind();
    const auto& windows = g_world.windows;
    std::size_t from = 0;
    if (after != NoWindow) {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const fake::FakeWindow& w) { return w.handle == after; });
        // If the window to go on from has vanished, the search ends as though nothing were left. A
        // caller cannot tell the two apart.
        if (it == windows.end()) return NoWindow;
        from = static_cast<std::size_t>(it - windows.begin()) + 1;
    }
    const std::string wanted = fake::Lower(className);
    for (std::size_t i = from; i < windows.size(); ++i)
        if (fake::Lower(windows[i].className) == wanted) return windows[i].handle;
    return NoWindow;
}

bool WindowExists(Window window) {
    fake::Log("WindowExists " + std::to_string(window));
    return fake::FindWindowRecord(window) != nullptr;
}

// Balances TakeProcessSnapshot: a count back at 0 shows that the snapshots taken were closed.
void SnapshotTraits::Close(Handle) noexcept { --g_world.snapshotsOpen; }

ProcessSnapshot TakeProcessSnapshot() {
    fake::Log("TakeProcessSnapshot");
    if (!g_world.toolHelp) return {};
    ++g_world.snapshotsTaken;
    ++g_world.snapshotsOpen;
    // The world's address serves as a handle that is not null; nothing is copied, so a walk sees
    // later changes to the process list.
    return ProcessSnapshot(&g_world);
}

namespace {
// The walk position lives in the entry's slot index; the snapshot is the whole process list.
bool Fill(ProcessEntry& entry, std::size_t index) {
    if (index >= g_world.processes.size()) return false;
    const auto& p = g_world.processes[index];
    entry.processId = p.processId;
    entry.ownSession = !p.otherSession;
    // Cleared first, so that a short name is not followed by the tail of a longer one from the
    // entry's last use.
    std::memset(entry.exeFile, 0, sizeof entry.exeFile);
    std::memcpy(entry.exeFile, p.exeFile.data(), std::min(p.exeFile.size(), sizeof entry.exeFile));
    return true;
}
// One position shared by all snapshots: FirstProcess rewinds it and NextProcess moves it on, so
// two walks cannot be interleaved.
std::size_t g_walk = 0;
}  // namespace

std::string ProcessImagePath(std::uint32_t processId) {
    for (const auto& p : g_world.processes)
        if (p.processId == processId) return p.imagePath;
    return {};
}

bool FirstProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    if (!snapshot) return false;
    g_walk = 0;
    return Fill(entry, g_walk);
}

bool NextProcess(const ProcessSnapshot& snapshot, ProcessEntry& entry) {
    if (!snapshot) return false;
    return Fill(entry, ++g_walk);
}

}  // namespace plat
