#include "uUnread.h"

struct TUnreadSource::State {
    std::string profile;
    TProfileWhy why = TProfileWhy::NoProfilesIni;
    std::vector<TUnreadFolder> folders;
};

TUnreadSource::TUnreadSource() : s_(std::make_unique<State>()) {}
TUnreadSource::~TUnreadSource() = default;
void TUnreadSource::Configure(const TUnreadSettings&) {}
bool TUnreadSource::Refresh() { return false; }
int TUnreadSource::Total() const { return -1; }
std::vector<TAccountCount> TUnreadSource::Accounts() const { return {}; }
std::vector<std::string> TUnreadSource::WatchFolders() const { return {}; }
bool TUnreadSource::NeedsSlowLook() const { return false; }
const std::string& TUnreadSource::ProfileFolder() const { return s_->profile; }
TProfileWhy TUnreadSource::ProfileWhy() const { return s_->why; }
const std::vector<TUnreadFolder>& TUnreadSource::Folders() const { return s_->folders; }
std::vector<std::string> TUnreadSource::ReportLines() const { return {}; }
std::vector<TFolderChoice> ListFolders(const TUnreadSettings&) { return {}; }
