// Any list of file names: "English" comes first and no name keeps a dot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "uSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            names.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // The last name has no newline after it, so it is added here; empty input thus gives one empty
    // name.
    names.push_back(current);
    const auto languages = LanguageList(names);
    // Emptiness is tested first because front() on an empty vector is undefined.
    if (languages.empty() || languages.front() != "English") __builtin_trap();
    // Starts at 1, as entry 0 is already known to be "English".
    for (std::size_t i = 1; i < languages.size(); ++i)
        if (languages[i].find('.') != std::string::npos) __builtin_trap();
    return 0;
}
