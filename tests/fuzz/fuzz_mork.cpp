// Any summary-file bytes: a count or unknown, never a crash or a hang; reading a file in parts, each appended
// after the one before was read, gives what reading it whole gives, at several cuts of each input; and what
// the reader keeps between reads stays within its bound. The corpus starts from the files the real Thunderbird
// wrote (tests/fixtures/thunderbird, scripts/fuzz.sh copies them in): an input that starts as a summary file
// does is taken as it is, any other gets the header put before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakePlat.h"
#include "uMork.h"

namespace {

constexpr const char* kMagic = "// <!-- <mdb:mork:z v=\"1.4\"/> -->";

void Check(const std::string& whole, std::vector<std::size_t> cuts, int once) {
    std::sort(cuts.begin(), cuts.end());
    fake::Reset();
    const std::string path = "C:\\p\\INBOX.msf";
    fake::world().AddFile(path, whole.substr(0, cuts.empty() ? whole.size() : cuts[0]));
    TMorkCount reader;
    reader.Read(path);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1] : whole.size();
        fake::world().AppendFile(path, whole.substr(cuts[i], end - cuts[i]));
        reader.Read(path);
        if (reader.AtomsKept() > 512) std::abort();
    }
    if (reader.Count() != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string whole = input.compare(0, std::char_traits<char>::length(kMagic), kMagic) == 0
                                  ? input
                                  : std::string(kMagic) + "\n" + input;
    const int once = TMorkCount::CountOf(whole);
    if (once < -1) std::abort();
    // Cuts drawn from the bytes themselves (so the fuzzer can steer them), one at a time and two together.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : input) h = (h ^ c) * 16777619u;
    std::vector<std::size_t> cuts;
    for (int i = 0; i < 4; ++i) {
        h = h * 1103515245u + 12345u;
        cuts.push_back(h % (whole.size() + 1));
    }
    for (std::size_t cut : cuts) Check(whole, {cut}, once);
    Check(whole, {cuts[0], cuts[1]}, once);
    Check(whole, {whole.size() / 3, 2 * whole.size() / 3}, once);
    return 0;
}
