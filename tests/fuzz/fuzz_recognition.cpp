// Any class, title, owner and settings: the rule decides without crashing and never accepts a foreign class.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakePlat.h"
#include "uParams.h"
#include "uRecognition.h"
#include "uThunderbird.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    // Fields separated by NUL bytes: class, title, exe name, TBExe, AddTitle.
    std::string fields[5];
    std::size_t f = 0;
    for (char c : input) {
        if (c == '\0' && f < 4) ++f;
        else fields[f] += c;
    }
    fake::Reset();
    auto& w = fake::world();
    w.toolHelp = (data[1] & 1) != 0;
    w.processes = {{7, fields[2]}};
    const plat::Window window = w.AddWindow(fields[0], fields[1], 7);
    TParams p;
    p.ExeCheck = (data[0] & 1) != 0;
    p.TBExe = fields[3];
    p.AddTitle = fields[4];
    // The class name as the search reads it (126 characters at most), the title whole in both its forms.
    const std::string className = fields[0].substr(0, 126);
    plat::WindowTitle title;
    plat::ReadWindowTitle(window, title);
    const bool accepted = IsMailClientWindow(className, title, window, RecognitionRule(p));
    if (accepted && className != "MozillaWindowClass" && className != "MozillaUIWindowClass") __builtin_trap();
    TThunderbird tb(p);
    tb.Search();
    if ((tb.Window != plat::NoWindow) != accepted || w.snapshotsOpen != 0) __builtin_trap();
    return 0;
}
