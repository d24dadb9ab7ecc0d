// The agent and the dialog read MPerch.ini by one set of rules: a value edited by hand must mean to the dialog
// what it means to the agent, or opening and saving the dialog would change what the agent does.
#include <string>
#include <vector>

#include "Fixture.h"
#include "PlatText.h"
#include "uMainLogic.h"
#include "uParams.h"
#include "uSettingsContract.h"

namespace {

using ContractTest = FakeTest;
const std::vector<std::string> kContractLanguages = {"English", "Deutsch", "Pt"};

// What the agent took from the file for a key, as text.
std::string AgentValue(const TParams& p, SettingKey key) {
    const auto flag = [](bool b) { return std::string(b ? "yes" : "no"); };
    switch (key) {
        case SettingKey::AlwaysMax: return flag(p.AlwaysMax);
        case SettingKey::ExeCheck: return flag(p.ExeCheck);
        case SettingKey::Hotkey: return flag(p.Hotkey);
        case SettingKey::HotkeyMod: return std::to_string(p.HotkeyMod);
        case SettingKey::HotkeyKey: return std::to_string(p.HotkeyKey);
        case SettingKey::Language: return p.Language;
        case SettingKey::OnStart: return std::to_string(p.OnStart);
        case SettingKey::OnTBClose: return std::to_string(p.OnTBClose);
        case SettingKey::OnMPClose: return std::to_string(p.OnMPClose);
        case SettingKey::NoIconShow: return flag(p.NoIconShow);
        case SettingKey::SingeClick: return flag(p.SingeClick);
        case SettingKey::TBExe: return p.TBExe;
        case SettingKey::MenuWriteMail: return flag(p.MenuWriteMail);
        case SettingKey::MenuAddressBook: return flag(p.MenuAddressBook);
        // The agent makes a program folder of it.
        case SettingKey::ThunderbirdPath:
            return p.ThunderbirdPath.empty() ? p.ThunderbirdPath : p.ThunderbirdPath.substr(0, p.ThunderbirdPath.size() - 1);
        case SettingKey::ProfileName: return p.ProfileName;
        case SettingKey::TBStartDelay: return std::to_string(p.TBStartDelay);
        case SettingKey::UnreadShow: return flag(p.UnreadShow);
        case SettingKey::UnreadFolders: return p.UnreadFolders;
        case SettingKey::ProfilePath: return p.ProfilePath;
        default: return "?";
    }
}

// What the dialog shows for a binding, in the agent's terms: the value a save of it gives the agent.
std::string DialogValue(const TFormValues& values, const TBinding& b) {
    const TControlValue& v = values.at(b.control);
    const auto items = ListItems(b.control, kContractLanguages);
    const auto item = [&] { return v.index >= 0 ? items.at(static_cast<std::size_t>(v.index)) : std::string("none"); };
    switch (b.kind) {
        case BindKind::Flag: return v.checked ? "yes" : "no";
        case BindKind::Index: return v.index >= 0 ? std::to_string(v.index) : "none";
        case BindKind::TbExit: return std::to_string(TbExitStoredFromIndex(v.index));
        case BindKind::Modifier: return std::to_string(ParseModifier(item()));
        case BindKind::Key: return std::to_string(ParseKey(static_cast<unsigned char>(item().front())));
        case BindKind::Pick: return item();
        default: return v.text;
    }
}

// Hand-edited values, each read by the agent (TParams::Load) and by the dialog (LoadForm): both must give the
// same answer for every key. Before the two read through one unit, the dialog read yes/no with all 32 bits
// ("AlwaysMax=256"), small numbers whole ("OnStart=258"), texts untrimmed and cut at 259 characters, and the
// hotkey's key without trimming (" t") or the agent's fallback ("!").
TEST_F(ContractTest, HandEditedValuesMeanTheSameToBothPrograms) {
    const std::string longList = [] {
        std::string list;
        for (int i = 0; i < 40; ++i) list += (i ? "|" : "") + std::string("ImapMail/mail.example.org:Folder") + std::to_string(i);
        return list;
    }();
    const std::vector<std::string> bodies = {
        "",
        "AlwaysMax=256\r\nExeCheck=258\r\nHotkey=0x100\r\nMenuWriteMail=0\r\nUnreadShow=512\r\n",
        "OnStart=258\r\nOnMPClose=257\r\nOnTBClose=259\r\n",
        "OnStart=-1\r\nOnMPClose=7\r\nOnTBClose=garbage\r\n",
        "TBStartDelay=70000\r\n",
        "TBStartDelay=-1\r\n",
        "HotkeyMod=\" ctrl \"\r\nHotkeyKey=\" t\"\r\n",
        "HotkeyMod=Shift\r\nHotkeyKey=!\r\n",
        "HotkeyMod=altgr\r\nHotkeyKey=m \r\n",
        "HotkeyMod=\r\nHotkeyKey=7x\r\n",
        "TBExe=\" tb.exe \"\r\nProfileName=" + std::string(300, 'p') + "\r\nUnreadFolders=" + longList + "\r\n",
        "ThunderbirdPath=\"  D:\\TB  \"\r\nProfilePath=\"\tE:\\Profile \"\r\nLanguage=deutsch\r\n",
    };
    for (const auto& body : bodies) {
        fake::Reset();
        Settings(body);
        TParams agent;
        agent.Load();
        const TFormValues dialog = LoadForm(kContractLanguages, false);
        for (const TBinding& b : kBindings) {
            if (b.kind == BindKind::Shortcut) continue;
            SCOPED_TRACE(std::string(b.key()) + " in: " + body);
            const std::string agentValue = AgentValue(agent, b.setting);
            const std::string dialogValue = DialogValue(dialog, b);
            if (b.kind == BindKind::Pick)
                EXPECT_TRUE(plat::EqualNoCase(agentValue, dialogValue)) << agentValue << " / " << dialogValue;
            else if (b.kind == BindKind::Index && dialogValue == "none")
                EXPECT_GE(std::stoi(agentValue), static_cast<int>(ListItems(b.control, kContractLanguages).size()));
            else if (b.kind == BindKind::TbExit && dialogValue == "0")
                EXPECT_TRUE(agentValue == "0" || std::stoi(agentValue) > 3) << agentValue;
            else
                EXPECT_EQ(agentValue, dialogValue);
        }
        // The dialog's "held by the running M-Perch" verdict reads the saved hotkey as the agent registered it.
        if (agent.Hotkey) {
            EXPECT_TRUE(HeldByOwnAgent(true, TSettingsReader(std::string(kFolder) + kSettingsFile).Hotkey(),
                                       agent.HotkeyMod, agent.HotkeyKey))
                << body;
        }
    }
}

TEST_F(ContractTest, EveryKeyOfTheDialogIsOneTheAgentReadsWithItsDefault) {
    TParams params;
    params.Load();  // no settings file: every read falls back to the agent's default
    const auto& agent = fake::world().profileDefaults;
    for (const TBinding& binding : kBindings) {
        if (!binding.key()) continue;  // the Startup shortcut, not a key
        SCOPED_TRACE(binding.key());
        const TSettingDef& def = Setting(binding.setting);
        const std::string dialog = def.kind == SettingKind::Text ? def.text : std::to_string(def.number);
        const auto read = agent.find(binding.key());
        ASSERT_NE(read, agent.end()) << "the agent never reads this key";
        EXPECT_EQ(read->second, dialog);
    }
}

TEST(HotkeyAnswer, PacksStateModifiersAndKey) {
    const THotkeyAnswer answer{HotkeyState::Refused, kModWin | kModShift, 'T'};
    const std::uintptr_t packed = PackHotkeyAnswer(answer);
    EXPECT_EQ(packed, 2u | (12u << 8) | (0x54u << 16));
    const THotkeyAnswer back = UnpackHotkeyAnswer(packed);
    EXPECT_EQ(back.state, HotkeyState::Refused);
    EXPECT_EQ(back.modifiers, kModWin | kModShift);
    EXPECT_EQ(back.key, 0x54u);
    EXPECT_EQ(UnpackHotkeyAnswer(0).state, HotkeyState::Off);
    EXPECT_EQ(UnpackHotkeyAnswer(0x1 | (1u << 8) | ('A' << 16)).state, HotkeyState::Held);
}

TEST(SplitList, TrimsEntriesAndDropsEmptyOnes) {
    EXPECT_EQ(SplitList(""), std::vector<std::string>{});
    EXPECT_EQ(SplitList(" a |\tb||  | c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(JoinList({"a", "b"}), "a|b");
}

}  // namespace
