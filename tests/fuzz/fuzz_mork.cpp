// Any summary-file bytes: a count or unknown, never a crash or a hang; and reading a file in two parts, the
// second appended after the first was read, gives what reading it whole gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FakePlat.h"
#include "uMork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string whole = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n" +
                              std::string(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t cut = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % (whole.size() + 1);
    const int once = TMorkCount::CountOf(whole);
    if (once < -1) std::abort();

    fake::Reset();
    const std::string path = "C:\\p\\INBOX.msf";
    fake::world().AddFile(path, whole.substr(0, cut));
    TMorkCount reader;
    reader.Read(path);
    fake::world().AppendFile(path, whole.substr(cut));
    reader.Read(path);
    if (reader.Count() != once) std::abort();
    return 0;
}
