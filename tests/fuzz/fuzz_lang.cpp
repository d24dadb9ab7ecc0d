// Any language name and language file content: the record is filled, falling back as it must.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakePlat.h"
#include "uLang.h"
#include "uParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    TParams params;
    params.Language = input.substr(0, cut);
    fake::Reset();
    if (cut != std::string::npos)
        fake::world().AddFile("C:\\MPerch\\MPerch-lang\\" + params.Language + ".ini", input.substr(cut + 1));
    TLang lang;
    lang.Load(params);
    if (lang.Language.empty() || lang.StartTB.size() > 259 || lang.TranslatedBy.size() > 259) __builtin_trap();
    return 0;
}
