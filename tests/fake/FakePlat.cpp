#include "FakePlat.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace fake {

namespace {

World g_world;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a key's line sits in a file, for reading and for rewriting it.
struct Located {
    bool sectionFound = false;
    std::size_t sectionEnd = 0;   // offset just past the section's last line
    std::optional<std::size_t> lineStart, lineEnd;
    std::string value;
};

Located Locate(const std::string& content, std::string_view section, std::string_view key) {
    Located found;
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        end = end == std::string::npos ? content.size() : end + 1;
        const std::string_view line = Trim(std::string_view(content).substr(pos, end - pos));
        if (!line.empty() && line.front() == '[') {
            if (inSection) return found;  // the first section of that name is the one used
            const auto close = line.find(']');
            const auto name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            inSection = Lower(name) == Lower(section);
            if (inSection) {
                found.sectionFound = true;
                found.sectionEnd = end;
            }
        } else if (inSection) {
            found.sectionEnd = end;
            const auto eq = line.find('=');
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

std::optional<std::string> ReadValue(const std::string& path, const char* section, const char* key) {
    const auto file = g_world.files.find(Lower(path));
    if (file == g_world.files.end()) return std::nullopt;
    Located found = Locate(file->second, section, key);
    if (!found.lineStart) return std::nullopt;
    return found.value;
}

// Wildcards as the file search matches them: '*' any run, '?' one character, letter case ignored.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') return Matches(pattern.substr(1), name) || (!name.empty() && Matches(pattern, name.substr(1)));
    if (name.empty()) return false;
    if (pattern.front() != '?' && Lower(pattern.substr(0, 1)) != Lower(name.substr(0, 1))) return false;
    return Matches(pattern.substr(1), name.substr(1));
}

const FakeWindow* FindWindowRecord(plat::Window window) {
    for (const auto& w : g_world.windows)
        if (w.handle == window) return &w;
    return nullptr;
}

int CopyOut(const std::string& text, char* buffer, int count) {
    if (count <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), count - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

}  // namespace

World& world() { return g_world; }
void Reset() { g_world = World{}; }

void World::AddFile(const std::string& path, const std::string& content) { files[Lower(path)] = content; }
void World::AddFolder(const std::string& path) { folders[Lower(path)] = true; }
std::string World::FileContent(const std::string& path) const {
    const auto it = files.find(Lower(path));
    return it == files.end() ? std::string() : it->second;
}

plat::Window World::AddWindow(const std::string& className, const std::string& title, std::uint32_t processId) {
    const plat::Window handle = 0x1000 + 0x10 * windows.size();
    windows.push_back({handle, className, title, processId});
    return handle;
}

}  // namespace fake

namespace plat {

using fake::g_world;

std::string ModuleFileName() { return g_world.moduleFileName; }

std::uint32_t ProfileInt(const char* section, const char* key, std::int32_t def, const std::string& path) {
    g_world.calls.push_back(std::string("ProfileInt ") + key);
    // The value is read as text into 30 characters first, as the platform does.
    const auto value = fake::ReadValue(path, section, key);
    if (!value || value->empty()) return static_cast<std::uint32_t>(def);
    std::string_view text = std::string_view(*value).substr(0, 29);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    bool minus = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        minus = text.front() == '-';
        text.remove_prefix(1);
    }
    // A "0b", "0o" or "0x" prefix (lower case only) picks the base; digits run until one does not fit it.
    std::uint32_t base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'o' || text[1] == 'x')) {
        base = text[1] == 'b' ? 2 : text[1] == 'o' ? 8 : 16;
        text.remove_prefix(2);
    }
    std::uint32_t total = 0;
    for (char c : text) {
        const std::uint32_t digit = c >= '0' && c <= '9'   ? static_cast<std::uint32_t>(c - '0')
                                    : c >= 'A' && c <= 'Z' ? static_cast<std::uint32_t>(c - 'A' + 10)
                                    : c >= 'a' && c <= 'z' ? static_cast<std::uint32_t>(c - 'a' + 10)
                                                           : 99;
        if (digit >= base) break;
        total = total * base + digit;
    }
    return minus ? 0u - total : total;
}

std::string ProfileString(const char* section, const char* key, const std::string& def, const std::string& path,
                          std::size_t bufferSize) {
    g_world.calls.push_back(std::string("ProfileString ") + key);
    const auto value = fake::ReadValue(path, section, key);
    const std::string& text = value ? *value : def;
    return text.substr(0, std::min(text.size(), bufferSize - 1));
}

bool ProfileWrite(const char* section, const char* key, const std::string& value, const std::string& path) {
    g_world.calls.push_back(std::string("ProfileWrite ") + key + "=" + value);
    if (g_world.failWriteAt > 0 && ++g_world.profileWrites >= g_world.failWriteAt) return false;
    if (std::find(g_world.readOnly.begin(), g_world.readOnly.end(), fake::Lower(path)) != g_world.readOnly.end())
        return false;
    std::string& content = g_world.files[fake::Lower(path)];
    const std::string line = std::string(key) + "=" + value + "\r\n";
    const fake::Located found = fake::Locate(content, section, key);
    if (found.lineStart) {
        content.replace(*found.lineStart, *found.lineEnd - *found.lineStart, line);
    } else if (found.sectionFound) {
        content.insert(found.sectionEnd, line);
    } else {
        if (!content.empty() && content.back() != '\n') content += "\r\n";
        content += "[" + std::string(section) + "]\r\n" + line;
    }
    return true;
}

std::vector<FoundFile> FindFiles(const std::string& pattern, std::size_t limit) {
    g_world.calls.push_back("FindFiles " + pattern);
    const std::string lowered = fake::Lower(pattern);
    const auto slash = lowered.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : lowered.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? lowered : lowered.substr(slash + 1);
    std::vector<FoundFile> found;
    auto consider = [&](const std::string& path, bool directory) {
        if (found.size() >= limit || path.compare(0, folder.size(), folder) != 0) return;
        const std::string name = path.substr(folder.size());
        if (name.find('\\') == std::string::npos && fake::Matches(namePattern, name)) found.push_back({name, directory});
    };
    for (const auto& [path, content] : g_world.files) consider(path, false);
    for (const auto& [path, present] : g_world.folders) consider(path, true);
    return found;
}

int CompareLocale(const char* a, const char* b) {
    const int order = std::strcmp(a, b);
    return order < 0 ? 1 : order == 0 ? 2 : 3;
}

std::string AnsiToUtf8(const std::string& ansi) {
    // Code page 1252 as far as the tests use it: the two dashes and Latin-1; any other code page holds ASCII.
    std::string out;
    for (const char ch : ansi) {
        const auto c = static_cast<unsigned char>(ch);
        std::uint32_t code = c;
        if (c >= 0x80 && g_world.ansiCodePage != 1252) code = '?';
        else if (c == 0x96) code = 0x2013;
        else if (c == 0x97) code = 0x2014;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool HighContrastOn() {
    g_world.calls.push_back("HighContrastOn");
    return g_world.highContrast;
}

void EnumTopWindows(WindowVisitor visit, void* context) {
    g_world.calls.push_back("EnumTopWindows");
    for (const auto& w : std::vector<fake::FakeWindow>(g_world.windows))
        if (!visit(w.handle, context)) break;
}

int ReadClassName(Window window, char* buffer, int count) {
    g_world.calls.push_back("ReadClassName " + std::to_string(window));
    const auto* w = fake::FindWindowRecord(window);
    return w ? fake::CopyOut(w->className, buffer, count) : 0;
}

void ReadWindowTitle(Window window, WindowTitle& title) {
    g_world.calls.push_back("ReadWindowTitle " + std::to_string(window));
    const auto* w = fake::FindWindowRecord(window);
    title.utf8 = w ? w->title : std::string();
    title.ansi.clear();
    // UTF-8 decoded one character at a time and mapped into the code page.
    const std::string& text = title.utf8;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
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
    g_world.calls.push_back(std::string("FindClassWindow ") + className + " " + std::to_string(after));
    if (g_world.beforeClassFind) g_world.beforeClassFind();
    const auto& windows = g_world.windows;
    std::size_t from = 0;
    if (after != NoWindow) {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const fake::FakeWindow& w) { return w.handle == after; });
        if (it == windows.end()) return NoWindow;
        from = static_cast<std::size_t>(it - windows.begin()) + 1;
    }
    const std::string wanted = fake::Lower(className);
    for (std::size_t i = from; i < windows.size(); ++i)
        if (fake::Lower(windows[i].className) == wanted) return windows[i].handle;
    return NoWindow;
}

bool WindowExists(Window window) {
    g_world.calls.push_back("WindowExists " + std::to_string(window));
    return fake::FindWindowRecord(window) != nullptr;
}

void SnapshotTraits::Close(Handle) noexcept { --g_world.snapshotsOpen; }

ProcessSnapshot TakeProcessSnapshot() {
    g_world.calls.push_back("TakeProcessSnapshot");
    if (!g_world.toolHelp) return {};
    ++g_world.snapshotsTaken;
    ++g_world.snapshotsOpen;
    return ProcessSnapshot(&g_world);
}

namespace {
// The walk position lives in the entry's slot index; the snapshot is the whole process list.
bool Fill(ProcessEntry& entry, std::size_t index) {
    if (index >= g_world.processes.size()) return false;
    const auto& p = g_world.processes[index];
    entry.processId = p.processId;
    std::memset(entry.exeFile, 0, sizeof entry.exeFile);
    std::memcpy(entry.exeFile, p.exeFile.data(), std::min(p.exeFile.size(), sizeof entry.exeFile));
    return true;
}
std::size_t g_walk = 0;
}  // namespace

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
