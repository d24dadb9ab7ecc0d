#include "uMork.h"

struct TMorkCount::State_ {};
TMorkCount::TMorkCount() : s_(std::make_unique<State_>()) {}
TMorkCount::~TMorkCount() = default;
bool TMorkCount::Read(const std::string&) { return false; }
int TMorkCount::Count() const { return -1; }
TMorkCount::Status TMorkCount::State() const { return Status::NoFile; }
std::uint64_t TMorkCount::LastBytesRead() const { return 0; }
std::uint64_t TMorkCount::Committed() const { return 0; }
void TMorkCount::Reset() {}
int TMorkCount::CountOf(const std::string&) { return -1; }
